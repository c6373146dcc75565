/*
 * Exercises RecordFiles, which ties unit numbers to text files and moves whole records: reads fill
 * a string of a requested width, writes add a line feed. A unit is opened with a status, then
 * read, skipped, written and rewound through one shared position, and finally closed. Most tests
 * work in a temporary directory and check the bytes on disk with helpers outside the class, so a
 * buffering mistake cannot hide behind the class's own reads.
 */
#include "engine/setup/record_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_files.h"

namespace {

using vlt::engine::FileStatus;
using vlt::engine::ReadResult;
using vlt::engine::RecordFiles;
using vlt_test::readFile;
using vlt_test::TempDir;
using vlt_test::writeFile;

constexpr int kUnit = 7;

class RecordFilesTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  std::string path(const std::string& name) const { return dir_ / name; }

  // Declared before files_ so that it is destroyed after it: open units are gone before the
  // directory is.
  TempDir dir_;
  RecordFiles files_;
};

TEST_F(RecordFilesTest, OpenStatusesDecideOnExistence) {
  const std::string name = path("run.xyz");
  // old_file needs an existing file, and a failed open leaves the unit closed.
  EXPECT_FALSE(files_.open(kUnit, name, FileStatus::old_file));
  EXPECT_FALSE(files_.isOpen(kUnit));

  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::new_file));
  EXPECT_TRUE(files_.isOpen(kUnit));
  files_.write(kUnit, "first");
  files_.close(kUnit);
  EXPECT_FALSE(files_.isOpen(kUnit));
  EXPECT_EQ(readFile(name), "first\n");

  // new_file refuses a name that exists and must not touch its content.
  EXPECT_FALSE(files_.open(kUnit, name, FileStatus::new_file));
  EXPECT_EQ(readFile(name), "first\n");

  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::old_file));
  std::string record;
  EXPECT_EQ(files_.read(kUnit, record, 5), ReadResult::ok);
  EXPECT_EQ(record, "first");
  files_.close(kUnit);

  // replace empties a file that exists and creates one that does not.
  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::replace));
  files_.close(kUnit);
  EXPECT_EQ(readFile(name), "");
  ASSERT_TRUE(files_.open(kUnit, path("fresh.log"), FileStatus::replace));
  files_.close(kUnit);
  EXPECT_TRUE(vlt_test::exists(path("fresh.log")));
}

TEST_F(RecordFilesTest, NamesMayCarryTrailingBlanks) {
  const std::string name = path("run.key");
  writeFile(name, "DIGITS 8\n");
  // Blanks at the end of a name are ignored, as in a fixed-width name field; a name of blanks
  // alone matches no file.
  EXPECT_TRUE(RecordFiles::exists(name + "      "));
  EXPECT_FALSE(RecordFiles::exists(path("missing.key") + "   "));
  EXPECT_FALSE(RecordFiles::exists("     "));
  ASSERT_TRUE(files_.open(kUnit, name + "   ", FileStatus::old_file));
  std::string record;
  EXPECT_EQ(files_.read(kUnit, record, 8), ReadResult::ok);
  EXPECT_EQ(record, "DIGITS 8");
}

TEST_F(RecordFilesTest, RecordsAreCutOrPaddedAndTheLastNeedsNoLineFeed) {
  const std::string name = path("records.txt");
  writeFile(name, "abc\nlonger line\n\nlast");
  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::old_file));
  std::string record;
  EXPECT_EQ(files_.read(kUnit, record, 5), ReadResult::ok);
  EXPECT_EQ(record, "abc  ");
  EXPECT_EQ(files_.read(kUnit, record, 5), ReadResult::ok);
  // The rest of a cut record is dropped: the next call moves on to the following record, not to "r
  // line".
  EXPECT_EQ(record, "longe");
  // Steps over the empty third record, which counts like any other.
  EXPECT_EQ(files_.skip(kUnit), ReadResult::ok);
  EXPECT_EQ(files_.read(kUnit, record, 6), ReadResult::ok);
  EXPECT_EQ(record, "last  ");
  EXPECT_EQ(files_.read(kUnit, record, 3), ReadResult::end_of_file);
  // At the end the string is still set to the requested width in blanks, so no old record lingers
  // in it.
  EXPECT_EQ(record, "   ");
  EXPECT_EQ(files_.skip(kUnit), ReadResult::end_of_file);

  // Rewinding also clears the end-of-file state.
  files_.rewind(kUnit);
  EXPECT_EQ(files_.read(kUnit, record, 3), ReadResult::ok);
  EXPECT_EQ(record, "abc");
}

TEST_F(RecordFilesTest, WritingAfterRewindEndsTheFileAtTheLastRecord) {
  const std::string name = path("run.dyn");
  // Longer than what gets written, so any leftover of the old text would show up behind the new
  // records.
  writeFile(name, "line one of a long old file\nline two\nline three\nDIGEST");
  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::old_file));
  std::string record;
  EXPECT_EQ(files_.read(kUnit, record, 4), ReadResult::ok);
  files_.rewind(kUnit);
  // The first write after the rewind discards all old records; the second one follows it instead
  // of starting over.
  files_.write(kUnit, "new one");
  files_.write(kUnit, "new two");
  files_.rewind(kUnit);
  EXPECT_EQ(files_.read(kUnit, record, 7), ReadResult::ok);
  EXPECT_EQ(record, "new one");
  EXPECT_EQ(files_.read(kUnit, record, 7), ReadResult::ok);
  EXPECT_EQ(record, "new two");
  EXPECT_EQ(files_.read(kUnit, record, 7), ReadResult::end_of_file);
  files_.close(kUnit);
  EXPECT_EQ(readFile(name), "new one\nnew two\n");
}

TEST_F(RecordFilesTest, WriteAfterReadingMakesTheLastRecord) {
  const std::string name = path("three.txt");
  writeFile(name, "a\nb\nc\n");
  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::old_file));
  EXPECT_EQ(files_.skip(kUnit), ReadResult::ok);
  // The skip left the position after "a", so this record takes the place of "b" and "c" is dropped
  // with it.
  files_.write(kUnit, "B");
  std::string record;
  // A write leaves the position at the end of the file.
  EXPECT_EQ(files_.read(kUnit, record, 1), ReadResult::end_of_file);
  files_.close(kUnit);
  EXPECT_EQ(readFile(name), "a\nB\n");
}

TEST_F(RecordFilesTest, UnitsThatAreNotOpenDropWritesAndFailReads) {
  // None of these calls has a file to work on, and none may fail loudly.
  files_.write(kUnit, "lost");
  files_.prompt(kUnit, "lost");
  files_.rewind(kUnit);
  files_.close(kUnit);
  std::string record = "old";
  EXPECT_EQ(files_.read(kUnit, record, 2), ReadResult::error);
  // Even on an error the string is resized and blanked: "old" comes back as two blanks.
  EXPECT_EQ(record, "  ");
  // 0 and 100 lie outside the accepted unit numbers, and the refusal comes before a file is
  // created.
  EXPECT_FALSE(files_.open(0, path("zero"), FileStatus::replace));
  EXPECT_FALSE(files_.open(100, path("hundred"), FileStatus::replace));
  EXPECT_FALSE(files_.isOpen(100));
  EXPECT_FALSE(vlt_test::exists(path("zero")));
}

TEST_F(RecordFilesTest, ReopeningAUnitClosesItsFormerFile) {
  ASSERT_TRUE(files_.open(kUnit, path("first.log"), FileStatus::replace));
  files_.write(kUnit, "kept");
  // No close in between: the second open has to write out the first file before the unit moves on.
  ASSERT_TRUE(files_.open(kUnit, path("second.log"), FileStatus::replace));
  EXPECT_EQ(readFile(path("first.log")), "kept\n");
}

TEST_F(RecordFilesTest, PromptHasNoRecordEndAndIsFlushed) {
  const std::string name = path("run.log");
  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::replace));
  files_.write(kUnit, "");
  files_.prompt(kUnit, " Enter Cartesian Coordinate File Name :  ");
  // Read while the unit is still open, so the text must already be on disk. The empty write gave
  // only the line feed.
  EXPECT_EQ(readFile(name), "\n Enter Cartesian Coordinate File Name :  ");
  files_.write(kUnit, "next");
  files_.close(kUnit);
  // The record after a prompt continues on the prompt's line.
  EXPECT_EQ(readFile(name), "\n Enter Cartesian Coordinate File Name :  next\n");
}

TEST_F(RecordFilesTest, InputUnitReadsTheInjectedStream) {
  std::istringstream input("water.xyz\na line longer than ten\nno line feed");
  // Only a pointer is handed over, so the stream must live as long as the unit is read. The unit
  // counts as open without a call to open.
  files_.setInput(&input);
  EXPECT_TRUE(files_.isOpen(vlt::engine::kInputUnit));
  std::string record;
  EXPECT_EQ(files_.read(vlt::engine::kInputUnit, record, 12), ReadResult::ok);
  EXPECT_EQ(record, "water.xyz   ");
  EXPECT_EQ(files_.read(vlt::engine::kInputUnit, record, 10), ReadResult::ok);
  // Cutting and padding work as for files, including a last line without a line feed.
  EXPECT_EQ(record, "a line lon");
  EXPECT_EQ(files_.read(vlt::engine::kInputUnit, record, 12), ReadResult::ok);
  EXPECT_EQ(record, "no line feed");
  EXPECT_EQ(files_.read(vlt::engine::kInputUnit, record, 12), ReadResult::end_of_file);
  // The input unit cannot be tied to a file.
  EXPECT_FALSE(files_.open(vlt::engine::kInputUnit, path("input"), FileStatus::replace));
}

TEST_F(RecordFilesTest, ManyRecordsRoundTrip) {
  const std::string name = path("frame.xyz");
  ASSERT_TRUE(files_.open(kUnit, name, FileStatus::new_file));
  std::string expected;
  // Comes to 288894 bytes, enough to fill the write buffer more than once, so a record lost or
  // split between two fills would show.
  for (int i = 1; i <= 30000; ++i) {
    const std::string line = std::to_string(i) + "  Ow";
    files_.write(kUnit, line);
    expected += line + "\n";
  }
  files_.close(kUnit);
  EXPECT_EQ(readFile(name), expected);
}

TEST_F(RecordFilesTest, ReadErrorIsNotEndOfFile) {
  // Reading a process's own memory at address 0 fails with an I/O error.
  if (!files_.open(kUnit, "/proc/self/mem", FileStatus::old_file)) GTEST_SKIP() << "no /proc/self/mem";
  std::string record;
  // A failed read must stay distinct from end_of_file, or a broken file would pass for a short
  // one.
  EXPECT_EQ(files_.read(kUnit, record, 4), ReadResult::error);
}

}  // namespace

namespace {

// A file whose records did not all reach the disk must not pass as written.
TEST(RecordFilesClose, ReportsWritesThatFailed) {
  vlt::engine::RecordFiles files;
  // On Linux this device takes an open but fails every write for lack of space. It already exists,
  // hence old_file.
  ASSERT_TRUE(files.open(7, "/dev/full", vlt::engine::FileStatus::old_file));
  files.write(7, std::string(100000, 'x'));  // more than the buffer holds
  // Close is where the caller learns of the loss, including data that was still buffered.
  EXPECT_FALSE(files.close(7));
  EXPECT_TRUE(files.close(7));  // nothing open any more: nothing lost
}

}  // namespace
