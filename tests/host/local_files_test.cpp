/*
 * Checks writing a local file in new, overwrite or append mode, padding a string with blanks to a
 * fixed width, and cutting a coordinate text down to the display file. Results are read back from
 * the test's own directory, and the core log is searched for the wording of each outcome. The
 * display tests pair coordinate lines of known length with a key text that may limit the lines
 * shown, so expected sizes follow by arithmetic.
 */
#include "host/local_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_state.h"
#include "runtime/file_operations.h"
#include "tests/host/host_files_fixture.h"

namespace vlt_test {
namespace {

class LocalFilesTest : public HostFilesTest {
 protected:
  // Lines of exactly 20 bytes, the first the count and title record.
  static std::string coordinateLines(int lines) {
    std::string text;
    char line[32];
    for (int k = 0; k < lines; ++k) {
      // The fields add up as 6 + 2 + 2 + 9 + 1 = 20. Each line opens with lines - 1, but the
      // display rewrites that number on the first line only.
      std::snprintf(line, sizeof line, "%6d  ln%09d\n", lines - 1, k);
      text += line;
    }
    return text;
  }

  std::string display() const { return readFile(path("current.xyz")); }
};

TEST_F(LocalFilesTest, WriteModesCreateOverwriteAndAppend) {
  const std::string file = path("wudata_t.key");
  // The NUL is among the view's seven bytes but ends the text, so six bytes reach the file.
  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), std::string_view("first\n\0", 7), vlt::kWriteNew), 0);
  EXPECT_EQ(readFile(file), "first\n");
  EXPECT_NE(coreLog().find("- Writing \"" + file + "\": successful.\n"), std::string::npos);

  // An existing file gets its own result, -2, apart from the -1 of other failures, and keeps its
  // contents.
  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), "second\n", vlt::kWriteNew), -2);
  EXPECT_EQ(readFile(file), "first\n");
  EXPECT_NE(coreLog().find("- Writing \"" + file + "\": \tCannot write to file \"" + file +
                           "\"- file already exists.\n"),
            std::string::npos);

  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), "second\n", vlt::kWriteOverwrite), 0);
  EXPECT_EQ(readFile(file), "second\n");
  EXPECT_NE(coreLog().find("- Writing \"" + file + "\": (overwrite)successful.\n"), std::string::npos);

  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), "third\n", vlt::kWriteAppend), 0);
  EXPECT_EQ(readFile(file), "second\nthird\n");
  EXPECT_NE(coreLog().find("- Writing \"" + file + "\": (append)successful.\n"), std::string::npos);

  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), "fourth\n", 3), -1);
  EXPECT_EQ(readFile(file), "second\nthird\n");
}

TEST_F(LocalFilesTest, TextEndsAtItsNulOrItsLength) {
  const std::string file = path("wudata_t.xyz");
  const std::string buffer = "abcdefXYZ";
  // These six bytes hold no NUL, so the view's length must stop the writing before XYZ.
  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), std::string_view(buffer.data(), 6), vlt::kWriteOverwrite), 0);
  EXPECT_EQ(readFile(file), "abcdef");
  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), std::string_view("ab\0cd", 5), vlt::kWriteOverwrite), 0);
  EXPECT_EQ(readFile(file), "ab");
}

TEST_F(LocalFilesTest, UnopenableOrLockedFileFails) {
  const std::string missing_dir = path("no/such/file");
  EXPECT_EQ(vlt::WriteLocalFile(missing_dir.c_str(), "text", vlt::kWriteOverwrite), -1);
  EXPECT_NE(coreLog().find("Could not open \"" + missing_dir + "\" for writing!\n"), std::string::npos);

  const std::string file = path("wudata_t.prm");
  writeFile(file, "held\n");
  v3File holder{};
  // The exclusive lock is held through another handle, so even an append must fail. It is released
  // before the contents are read back.
  ASSERT_EQ(v3FileOpen(&holder, file.c_str(), kV3FileWrite, kV3LockExclusive), 0);
  EXPECT_EQ(vlt::WriteLocalFile(file.c_str(), "other\n", vlt::kWriteAppend), -1);
  v3FileClose(&holder);
  EXPECT_EQ(readFile(file), "held\n");
}

// A write that cannot be completed must not pass for a written input file.
TEST_F(LocalFilesTest, FailedWriteIsReported) {
  // On Linux, /dev/full opens normally but fails writes for lack of space, so this reaches the
  // step after a successful open.
  EXPECT_EQ(vlt::WriteLocalFile("/dev/full", "text that does not fit\n", vlt::kWriteAppend), -1);
  EXPECT_NE(coreLog().find("Could not write \"/dev/full\"!\n"), std::string::npos);
  EXPECT_EQ(coreLog().find("successful."), std::string::npos);
}

TEST_F(LocalFilesTest, PadStringFillsToTheWidth) {
  struct Case {
    std::string source;
    int result;
  };
  for (const Case& c : std::vector<Case>{{"", 0}, {"wudata_t", 0}, {std::string(60, 'n'), 0}, {std::string(61, 'n'), -1}}) {
    // Sixty characters, the NUL and one guard byte. The guard must survive a success, and a source
    // of 61 must leave the whole buffer untouched.
    std::vector<char> destination(62, '#');
    EXPECT_EQ(vlt::PadString(c.source.c_str(), destination.data(), 60), c.result) << c.source.size();
    if (c.result == 0) {
      EXPECT_EQ(std::string(destination.data()), c.source + std::string(60 - c.source.size(), ' '));
      EXPECT_EQ(destination[61], '#');
    } else {
      EXPECT_EQ(std::string(destination.begin(), destination.end()), std::string(62, '#'));
    }
  }
}

TEST_F(LocalFilesTest, PadStringWorksInPlace) {
  char text[65] = "1-2A-0-FFFFFFFF:";
  EXPECT_EQ(vlt::PadString(text, text, 64), 0);
  EXPECT_EQ(std::string(text), "1-2A-0-FFFFFFFF:" + std::string(48, ' '));

  // One character over the width. Source and destination are the same buffer, so a refusal after
  // partial writing would spoil the source.
  char long_text[66];
  std::memset(long_text, 'x', 65);
  long_text[65] = '\0';
  EXPECT_EQ(vlt::PadString(long_text, long_text, 64), -1);
  EXPECT_EQ(std::string(long_text), std::string(65, 'x'));
}

TEST_F(LocalFilesTest, DrawAtomLimitsTheDisplayedLines) {
  const std::string coordinates = coordinateLines(600) + '\0';
  vlt::WriteDisplayFromCoordinates(coordinates, std::string_view("verbose\nDRAW-ATOM 500\nTAU 0.1\n\0", 31));
  const std::string shown = display();
  // 500 lines of 20 bytes end at 10,000, and the display stops three bytes before that. The count
  // becomes 499 because the first line is the count and title record.
  ASSERT_EQ(shown.size(), 500u * 20 - 3);
  EXPECT_EQ(shown.substr(0, 6), "   499");
  EXPECT_EQ(shown.substr(6), coordinates.substr(6, 500 * 20 - 3 - 6));
}

TEST_F(LocalFilesTest, LineLimitFromTheKeyText) {
  struct Case {
    std::string keys;
    std::size_t lines;  // line feeds reached
  };
  const std::vector<Case> cases = {
      {"no limit here\n", 8},                // all 1 + 7 lines
      {"DRAW-ATOM 3\n", 3},
      {"DRAW-ATOM    4\n", 4},              // blanks skipped
      {"FAST-WATER 5\n", 5},
      {"FAST-WATER 5\nDRAW-ATOM 2\n", 2},   // DRAW-ATOM wins wherever it is
      {"DRAW-ATOM 99\n", 8},                // more than the text holds
  };
  const std::string coordinates = coordinateLines(8) + '\0';
  for (const Case& c : cases) {
    vlt::WriteDisplayFromCoordinates(coordinates, c.keys);
    // When all 8 lines are reached, the end lies after the NUL at 161 bytes and 158 are shown; a
    // limit of 3 gives 60 - 3 = 57. With a limit of 99 the count is still 7, taken from the lines
    // present.
    const std::size_t end = c.lines == 8 ? coordinates.size() : c.lines * 20;
    const std::string shown = display();
    ASSERT_EQ(shown.size(), end - 3) << c.keys;
    char count[8];
    std::snprintf(count, sizeof count, "%6zu", c.lines - 1);
    EXPECT_EQ(shown.substr(0, 6), count) << c.keys;
  }
}

TEST_F(LocalFilesTest, WholeTextShowsEveryAtomRecord) {
  // 1 + n lines and the work unit's NUL: the count is n.
  const std::string coordinates = "     4  water\n" + std::string("a\nb\nc\nd\n") + '\0';
  vlt::WriteDisplayFromCoordinates(coordinates, std::string_view("KEYS", 4));
  EXPECT_EQ(display(), "     4  water\na\nb\nc\n");
}

TEST_F(LocalFilesTest, KeyTextWithoutNulIsSearchedOnlyToItsLength) {
  const std::string keys = "DRAW-ATOM 2";
  const std::string coordinates = coordinateLines(8) + '\0';
  // Reading past the view would find the 2 and show lines; instead the display stays empty and a
  // warning is logged.
  vlt::WriteDisplayFromCoordinates(coordinates, std::string_view(keys.data(), 9));  // the number lies outside
  EXPECT_EQ(display(), "");
  EXPECT_NE(coreLog().find("Warning: Write error on current.xyz.\n"), std::string::npos);
}

TEST_F(LocalFilesTest, UnopenableDisplayOnlyWarns) {
  // A directory under the display's name makes opening it for writing fail, whatever the
  // permissions.
  ASSERT_EQ(::mkdir(path("current.xyz").c_str(), 0700), 0);
  vlt::WriteDisplayFromCoordinates("     1  x\nA\n", "");
  EXPECT_NE(coreLog().find("Warning: Could not open current.xyz for writing\n"), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
