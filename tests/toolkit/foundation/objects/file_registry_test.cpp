/*
 * Exercises the file registry, which opens files by path, hands out one shared stream while a path
 * is open and notes when it was opened and closed. The tests open through registry_open, close by
 * stream, by path or all together, then compare return codes, the entries held in the foundation
 * state and the captured printer text. That state is shared by the whole process, so the fixture
 * resets it before and after every test.
 */
#include "toolkit/foundation/objects/file_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

using vlt::toolkit::foundation_state;

using vlt_test::printed;

// Refers to the live state, so a test sees later opens and closes without fetching the registry
// again.
const vlt::toolkit::FileRegistry& registry() { return foundation_state().files; }

// Whole seconds since the epoch, the unit of the entries' times, so a test can bracket opened_at
// between two readings.
std::int64_t seconds_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

class FileRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_foundation_state();
    // The registry prints through the printer at the level of its previous
    // call; force everything out so the lines can be checked.
    printer_force_standard();
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unusable
    // directory.
    ASSERT_TRUE(dir_.ok());
    first_ = dir_ / "first.txt";
    second_ = dir_ / "second.txt";
  }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  vlt_test::TempDir dir_;
  std::string first_;
  std::string second_;
};

TEST_F(FileRegistryTest, SamePathOpenedTwiceSharesOneStream) {
  const std::int64_t before = seconds_now();
  std::FILE* writer = registry_open(first_.c_str(), "w");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(registry_open(first_.c_str(), "r"), writer);  // the mode is not looked at
  ASSERT_EQ(registry().entries.size(), 1u);
  EXPECT_EQ(registry().open_count, 1);
  EXPECT_EQ(is_path_open(first_.c_str()), 1);
  EXPECT_EQ(is_stream_open(writer), 1);
  // This reference is read again after the closes below. Closing keeps the entry in the list, and
  // nothing further is opened, so the list doesn't grow meanwhile.
  const auto& entry = registry().entries[0];
  EXPECT_GE(entry.opened_at.seconds, before);
  EXPECT_LE(entry.opened_at.seconds, seconds_now());

  std::fputs("shared", writer);
  EXPECT_EQ(registry_close(writer), 1);
  EXPECT_EQ(registry_close(writer), 0);  // closed once for both callers
  EXPECT_EQ(is_path_open(first_.c_str()), 0);
  EXPECT_EQ(is_stream_open(writer), 0);
  EXPECT_EQ(entry.is_open, 0);
  EXPECT_EQ(registry().open_count, 0);
  EXPECT_GE(entry.closed_at.seconds, entry.opened_at.seconds);
  EXPECT_EQ(vlt_test::readFile(first_), "shared");
}

TEST_F(FileRegistryTest, StreamsFromOutsideAreLeftOpen) {
  std::FILE* outside = std::fopen(second_.c_str(), "w");
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(registry_close(outside), 0);  // before the registry exists
  EXPECT_EQ(close_registered_path(second_.c_str()), 0);
  ASSERT_NE(registry_open(first_.c_str(), "w"), nullptr);
  EXPECT_EQ(registry_close(outside), 0);
  EXPECT_EQ(registry_close(nullptr), 0);
  EXPECT_EQ(is_stream_open(outside), 0);
  EXPECT_GT(std::fputs("still open", outside), 0);
  EXPECT_EQ(std::fclose(outside), 0);
  EXPECT_EQ(vlt_test::readFile(second_), "still open");
}

TEST_F(FileRegistryTest, ReopeningAClosedPathAddsAnEntry) {
  ASSERT_NE(registry_open(first_.c_str(), "w"), nullptr);
  EXPECT_EQ(close_registered_path(first_.c_str()), 1);
  EXPECT_EQ(close_registered_path(first_.c_str()), 0);
  EXPECT_EQ(close_registered_path("standard out"), 0);
  ASSERT_NE(registry_open(first_.c_str(), "a"), nullptr);
  ASSERT_NE(registry_open(second_.c_str(), "w"), nullptr);
  // A closed entry stays as history and isn't revived: first_ closed, first_ opened again and
  // second_ make three.
  EXPECT_EQ(registry().entries.size(), 3u);
  EXPECT_NE(registry().entries[0].closed_at.seconds, 0);

  // The full listing includes the closed entry as "was opened", while list_open_files skips it.
  EXPECT_EQ(printed([] { EXPECT_EQ(list_registered_files(), 1); }),
            "file " + first_ + " was opened\nfile " + first_ + " is open\nfile " + second_ + " is open\n");
  EXPECT_EQ(printed([] { EXPECT_EQ(list_open_files(), 1); }),
            "file " + first_ + " is open\nfile " + second_ + " is open\n");
}

TEST_F(FileRegistryTest, CloseAllNamesEachFileAndCounts) {
  EXPECT_EQ(printed([] { EXPECT_EQ(close_all_registered(), 0); }), "");  // no registry yet

  ASSERT_NE(registry_open(first_.c_str(), "w"), nullptr);
  ASSERT_EQ(close_registered_path(first_.c_str()), 1);
  // Once a registry exists the call returns 1 even with nothing left to close, and it prints no
  // count.
  EXPECT_EQ(printed([] { EXPECT_EQ(close_all_registered(), 1); }), "");

  ASSERT_NE(registry_open(first_.c_str(), "w"), nullptr);
  EXPECT_EQ(printed([] { EXPECT_EQ(close_all_registered(), 1); }), "closing " + first_ + "\nclosed one file\n");

  ASSERT_NE(registry_open(first_.c_str(), "w"), nullptr);
  ASSERT_NE(registry_open(second_.c_str(), "w"), nullptr);
  // The two entries closed earlier are still in the list but are neither named nor counted.
  EXPECT_EQ(printed([] { EXPECT_EQ(close_all_registered(), 1); }),
            "closing " + first_ + "\nclosing " + second_ + "\nclosed 2 files\n");
  EXPECT_EQ(registry().open_count, 0);
  EXPECT_EQ(registry().entries.back().is_open, 0);
  EXPECT_EQ(registry().entries.back().closed_at.seconds, 0);  // the emergency close keeps no times
}

TEST_F(FileRegistryTest, FailedOpenPrintsAndEntersNothing) {
  const std::string missing = dir_ / "missing/file.txt";
  EXPECT_EQ(printed([&] { EXPECT_EQ(registry_open(missing.c_str(), "r"), nullptr); }),
            "Failed to open file " + missing + "\n");
  // A null mode is refused without creating first_, as the last check of this test confirms.
  EXPECT_EQ(printed([&] { EXPECT_EQ(registry_open(first_.c_str(), nullptr), nullptr); }),
            "Failed to open file " + first_ + "\n");
  EXPECT_EQ(printed([] { EXPECT_EQ(registry_open(nullptr, "r"), nullptr); }), "Failed to open file (null)\n");
  EXPECT_TRUE(registry().entries.empty());
  // The failed opens still set up the table with its first ten places, though no entry was made.
  EXPECT_EQ(registry().capacity, 10);
  EXPECT_FALSE(vlt_test::exists(first_));
}

TEST_F(FileRegistryTest, EntriesGrowByTen) {
  // Closing in every round forces a new entry, since an open path would just share its stream.
  // Rounds 0 to 9 fill the ten places, and round 10 needs an eleventh, which raises the capacity
  // to 20.
  for (int n = 0; n < 11; ++n) {
    ASSERT_NE(registry_open(first_.c_str(), "w"), nullptr);
    EXPECT_EQ(registry().capacity, n < 10 ? 10 : 20);
    ASSERT_EQ(close_registered_path(first_.c_str()), 1);
  }
  EXPECT_EQ(registry().entries.size(), 11u);
  EXPECT_EQ(registry().open_count, 0);
}

TEST_F(FileRegistryTest, ResetClosesWhatIsStillOpen) {
  std::FILE* stream = registry_open(first_.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  // The text may still sit in the stream's buffer, so it is sure to be in the file only once the
  // reset has closed the stream.
  std::fputs("flushed on close", stream);
  vlt::toolkit::reset_foundation_state();
  EXPECT_EQ(vlt_test::readFile(first_), "flushed on close");
}

TEST_F(FileRegistryTest, ClockMicrosecondsStayBelowOneSecond) {
  const int microseconds = clock_microseconds();
  EXPECT_GE(microseconds, 0);
  EXPECT_LE(microseconds, 999999);
}

}  // namespace
