/*
 * Checks reading a file of fixed-size entries into a caller's buffer: the count or error code
 * returned, the bytes delivered and the line logged. One table covers requests that are carried
 * out or fail at the file, another those refused before any reading, and a test between them reads
 * a file of several megabytes. The buffers of both tables are filled with 0xEE beforehand, so that
 * a refused request can be shown to have written nothing.
 */
#include "host/file_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/host_files_fixture.h"

namespace vlt_test {
namespace {

class FileEntriesTest : public HostFilesTest {};

TEST_F(FileEntriesTest, ReadsWholeEntriesUpToTheCount) {
  const std::string twelve = "abcdefghijkl";
  // Long enough to push the path past the 63 characters that the log line shows.
  const std::string long_name = std::string(70, 'n');
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> content;  // none: no such file
    std::uint32_t entry_size;
    std::uint32_t count;
    std::size_t room;
    long result;
    std::string kept;        // the leading bytes that must be the file's
    std::string completion;  // what ends the log line
  };
  // The room is entry size times count in each row, 4 * 5 = 20 for the first, however short the
  // file is. Ten bytes hold two whole entries of 4 and half of a third, which makes the whole read
  // an error instead of a result of 2.
  const std::vector<Case> cases = {
      {"fewer entries than asked", "three", twelve, 4, 5, 20, 3, twelve, "Read 3\n"},
      {"more entries than asked", "three", twelve, 4, 2, 8, 2, twelve.substr(0, 8), "Read 2\n"},
      {"exactly as many", "three", twelve, 3, 4, 12, 4, twelve, "Read 4\n"},
      {"empty file", "empty", std::string(), 4, 3, 12, 0, "", "Read 0\n"},
      {"nothing asked", "three", twelve, 4, 0, 0, 0, "", "Read 0\n"},
      {"ends inside the third entry", "cut", twelve.substr(0, 10), 4, 5, 20, vlt::kEntriesUnreadable, "",
       "The file ends inside entry 3\n"},
      {"no such file", "absent", std::nullopt, 4, 5, 20, vlt::kEntriesUnopened, "", "Could not open the file\n"},
      {"name cut in the log", long_name, twelve, 6, 1, 6, 1, twelve.substr(0, 6), "Read 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path(c.name);
    if (c.content) writeFile(file, *c.content);
    std::vector<std::uint8_t> entries(c.room, 0xEE);
    EXPECT_EQ(vlt::ReadFileEntries(file.c_str(), entries, c.entry_size, c.count), c.result);
    // Only the leading bytes named by the row are compared; the failing rows name none and so
    // leave the buffer's content open.
    EXPECT_EQ(std::string(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(c.kept.size())), c.kept);
    const std::string line = "- Reading upto " + std::to_string(c.count) + " " + std::to_string(c.entry_size) +
                             "-byte entries from \"" + file.substr(0, 63) + "\": " + c.completion;
    EXPECT_NE(coreLog().find(line), std::string::npos) << coreLog();
    // Reading must leave the file as it was.
    if (c.content) {
      EXPECT_EQ(readFile(file), *c.content);
    }
  }
}

// A file larger than one transfer of the reading loop.
TEST_F(FileEntriesTest, ReadsAFileOfManyPieces) {
  const std::string content = randomBytes(36 * 90000);  // some three pieces
  const std::uint32_t count = static_cast<std::uint32_t>(content.size() / 36);
  writeFile(path("records"), content);
  // Room for one entry more than the file's 90000, and one more is asked for, so the end of the
  // file has to stop the loop and not the count.
  std::vector<std::uint8_t> entries(content.size() + 36);
  EXPECT_EQ(vlt::ReadFileEntries(path("records").c_str(), entries, 36, count + 1), static_cast<long>(count));
  EXPECT_EQ(std::string(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(content.size())), content);
}

TEST_F(FileEntriesTest, RefusesARequestItCannotMeet) {
  writeFile(path("three"), "abcdefghijkl");
  struct Case {
    const char* what;
    const char* file;
    std::uint32_t entry_size;
    std::uint32_t count;
    std::size_t room;
  };
  const std::string three = path("three");
  // Three entries of 4 bytes need 12, so 11 is the closest size that must be refused.
  const std::vector<Case> cases = {
      {"too little room", three.c_str(), 4, 3, 11},
      {"entries of no bytes", three.c_str(), 0, 3, 12},
      {"no path", nullptr, 4, 3, 12},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> entries(c.room, 0xEE);
    EXPECT_EQ(vlt::ReadFileEntries(c.file, entries, c.entry_size, c.count), vlt::kEntriesUnreadable) << c.what;
    // The whole buffer is compared, so even a partial read before the refusal would show.
    EXPECT_EQ(entries, std::vector<std::uint8_t>(c.room, 0xEE)) << c.what;
  }
  // A refusal comes before the usual log line, so that line must not appear for any of the three
  // rows.
  EXPECT_EQ(coreLog().find("- Reading upto"), std::string::npos);
  EXPECT_NE(coreLog().find("- Error: Cannot read 3 entries of 4 bytes into 11 bytes\n"), std::string::npos);
  EXPECT_NE(coreLog().find("- Error: Cannot read 3 entries of 0 bytes into 12 bytes\n"), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
