/*
 * Checks saving and verifying a digest file for a list of work files, one 36-byte record per file
 * in list order. The fixture writes three files, and the expected records are built independently
 * with the test helpers. Each test then saves, disturbs something and verifies again, judging by
 * the return value, the log and what is left on disk. The frame constants must be loaded first,
 * since the digests depend on them.
 */
#include "host/work_file_checksums.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/host/host_files_fixture.h"
#include "tests/support/in_order.h"

namespace vlt_test {
namespace {

// save() and verify() read files_ and digests_ at the time of the call, so a test can point them
// elsewhere between two calls.
class WorkFileChecksumsTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    // A fatal failure inside a helper returns only from the helper; this macro makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(loadFrameConstants());
    // The sizes are 9, 70000 and 0. An empty file gets a record too, and 70000 needs more than two
    // bytes of the length field: it is stored as 70 11 01 00.
    contents_ = {"key text\n", randomBytes(70000), std::string()};
    files_ = {path("run.key"), path("run.xyz"), path("run.prm")};
    for (std::size_t k = 0; k < files_.size(); ++k) writeFile(files_[k], contents_[k]);
    digests_ = path("run.sum");
  }

  // One record per file: its length, least significant byte first, and its digest.
  std::string expectedRecords() const {
    std::string records;
    for (const std::string& content : contents_) {
      records += littleEndian32(static_cast<std::uint32_t>(content.size())) + frameDigest(content);
    }
    return records;
  }

  int save() { return vlt::SaveWorkFileChecksums(files_, digests_.c_str()); }
  int verify() { return vlt::VerifyWorkFileChecksums(files_, digests_.c_str()); }

  std::vector<std::string> contents_;
  std::vector<std::string> files_;
  std::string digests_;
};

TEST_F(WorkFileChecksumsTest, SavedDigestsVerifyFileByFile) {
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(readFile(digests_), expectedRecords());
  // The name with .tmp must be gone once the save has succeeded.
  EXPECT_FALSE(exists(digests_ + ".tmp"));
  EXPECT_EQ(verify(), 0);
  EXPECT_TRUE(appearInOrder(coreLog(), {"Verifying " + files_[0] + "\n", "Verifying " + files_[1] + "\n",
                                        "Verifying " + files_[2] + "\n"}));
  EXPECT_EQ(coreLog().find("- Error"), std::string::npos);
}

TEST_F(WorkFileChecksumsTest, AnyChangeFailsTheVerification) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string message;
  };
  // Three records make 108 bytes. Offset 36 is the lowest length byte of the second file, 72 bytes
  // are two whole records, and 100 bytes cut the third one short. A surplus record is blamed on
  // the digest file, as no work file belongs to it.
  const std::string records = expectedRecords();
  const std::vector<Case> cases = {
      {"a byte of a file changed", [&] { writeFile(files_[0], "kez text\n"); },
       "- Error: Checksums don't match (" + files_[0] + ")\n"},
      {"a file grown by one byte", [&] { writeFile(files_[2], "x"); },
       "- Error: Checksums don't match (" + files_[2] + ")\n"},
      {"a recorded length changed", [&] { writeFile(digests_, records.substr(0, 36) + "\x01" + records.substr(37)); },
       "- Error: Checksums don't match (" + files_[1] + ")\n"},
      {"a file gone", [&] { std::remove(files_[1].c_str()); }, "- Error: Could not calculate checksums\n"},
      {"no digest file", [&] { std::remove(digests_.c_str()); }, "- Couldn't open " + digests_ + "\n"},
      {"a record missing", [&] { writeFile(digests_, records.substr(0, 72)); },
       "- Could not read from checksum file\n"},
      {"the last record cut", [&] { writeFile(digests_, records.substr(0, 100)); },
       "- Could not read from checksum file\n"},
      {"a record more than files", [&] { writeFile(digests_, records + records.substr(0, 36)); },
       "- Error: Checksums don't match (" + digests_ + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases change or delete files, so all of them are written again and saved before the
    // next change.
    for (std::size_t k = 0; k < files_.size(); ++k) writeFile(files_[k], contents_[k]);
    ASSERT_EQ(save(), 0);
    c.change();
    EXPECT_EQ(verify(), -1);
    EXPECT_NE(coreLog().find(c.message), std::string::npos) << coreLog();
  }
}

// A digest file that cannot be made whole stays as it was.
TEST_F(WorkFileChecksumsTest, SavingFailuresKeepTheOldDigestFile) {
  // One missing work file must stop the save before the old digest file is touched.
  writeFile(digests_, "older digests");
  std::remove(files_[2].c_str());
  EXPECT_EQ(save(), -1);
  EXPECT_NE(coreLog().find("- Error: Could not calculate checksums\n"), std::string::npos);
  EXPECT_EQ(readFile(digests_), "older digests");

  // Puts the missing file back, so that the absent directory is the only reason left for the
  // second failure.
  writeFile(files_[2], contents_[2]);
  digests_ = path("no/such/run.sum");
  EXPECT_EQ(save(), -1);
  EXPECT_TRUE(
      appearInOrder(coreLog(), {"- Couldn't open " + digests_ + "\n", "- Error: Could not save checksum file\n"}));
  EXPECT_FALSE(exists(path("no")));
}

// With no files, an empty digest file would match trivially. Both calls must fail instead, so that
// a check of nothing does not count as a success.
TEST_F(WorkFileChecksumsTest, AnEmptyListIsRefused) {
  const std::vector<std::string> none;
  EXPECT_EQ(vlt::SaveWorkFileChecksums(none, digests_.c_str()), -1);
  EXPECT_FALSE(exists(digests_));
  writeFile(digests_, "");
  EXPECT_EQ(vlt::VerifyWorkFileChecksums(none, digests_.c_str()), -1);
  EXPECT_NE(coreLog().find("- Error: No work files to checksum\n"), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
