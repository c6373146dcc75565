/*
 * Checks version, freeunit and calendar against real files, open units and the system clock. The
 * version tests work inside a temporary directory made current, so the relative names that version
 * looks up are the files touch creates. The freeunit tests start from an engine whose log is open
 * on unit 6, then open and close further units to move the lowest free number. Running out of
 * units is seen as a FatalStop exception, a count in the recording host and a line in the log
 * file.
 */
#include "engine/setup/versioned_names.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/engine_context.h"
#include "engine/setup/record_files.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::FileStatus;
using vlt::engine::FixedText;
using vlt::engine::kFileNameLength;
using vlt_test::FatalStop;
using vlt_test::readFile;
using vlt_test::RecordingHost;
using vlt_test::TempDir;
using vlt_test::WorkingDirectory;
using vlt_test::writeFile;

using FileName = FixedText<kFileNameLength>;

class VersionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  void touch(const std::string& name) { writeFile(dir_ / name, ""); }
  // version rewrites the name in place, so this copies it into a fixed-width text first and
  // returns that text at full width.
  std::string versioned(std::string_view name, std::string_view status) {
    FileName text(name);
    vlt::engine::version(text, status);
    return std::string(text.view());
  }
  // Passes the expected name through the same fixed-width type, so that any fill compares equal on
  // both sides.
  static std::string padded(std::string_view name) { return std::string(FileName(name).view()); }

  TempDir dir_;
  // Built from dir_, so it must be declared after it; it is then also destroyed first, while the
  // directory still exists.
  WorkingDirectory here_{dir_.path()};
};

TEST_F(VersionTest, WithoutAFileTheNameStays) {
  EXPECT_EQ(versioned("run.log", "old"), padded("run.log"));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log"));
  EXPECT_EQ(versioned("", "new"), padded(""));
}

// The plain name counts as the first version, so the first numbered name is _2 and there is no _1.
TEST_F(VersionTest, OldIsTheLastVersionAndNewTheFirstFreeOne) {
  touch("run.log");
  EXPECT_EQ(versioned("run.log", "old"), padded("run.log"));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log_2"));
  touch("run.log_2");
  EXPECT_EQ(versioned("run.log", "old"), padded("run.log_2"));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log_3"));
}

// Versions are tried in sequence: with _2 missing, _3 is not reached, so old stays at the plain
// name and new fills the gap.
TEST_F(VersionTest, TheSearchStopsAtTheFirstGap) {
  touch("run.log");
  touch("run.log_3");
  EXPECT_EQ(versioned("run.log", "old"), padded("run.log"));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log_2"));
}

TEST_F(VersionTest, StatusIsLowerCasedInPlace) {
  touch("run.log");
  FileName name("run.log");
  FixedText<3> status("OLD");
  // Passes the writable characters of the status, which version changes to lower case for the
  // caller too.
  vlt::engine::version(name, status.chars);
  EXPECT_EQ(status, FixedText<3>("old"));
  EXPECT_EQ(name, FileName("run.log"));

  FixedText<3> new_status("NeW");
  // The name is still run.log here, because the old lookup found no later version.
  vlt::engine::version(name, new_status.chars);
  EXPECT_EQ(new_status, FixedText<3>("new"));
  EXPECT_EQ(name, FileName("run.log_2"));
}

TEST_F(VersionTest, AnyOtherStatusLeavesTheName) {
  // The file has to exist: a status wrongly taken as new would then give run.log_2.
  touch("run.log");
  EXPECT_EQ(versioned("run.log", "unk"), padded("run.log"));
  EXPECT_EQ(versioned("run.log", "ol"), padded("run.log"));
}

TEST_F(VersionTest, NumbersGrowWithoutLeadingZerosAndPastFourDigits) {
  touch("run.log");
  // Each loop goes on where the last one ended, since a gap in the numbers would end the search
  // early.
  for (int k = 2; k <= 10; ++k) touch("run.log_" + std::to_string(k));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log_11"));
  EXPECT_EQ(versioned("run.log", "old"), padded("run.log_10"));
  for (int k = 11; k <= 99; ++k) touch("run.log_" + std::to_string(k));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log_100"));
  for (int k = 100; k <= 9999; ++k) touch("run.log_" + std::to_string(k));
  EXPECT_EQ(versioned("run.log", "old"), padded("run.log_9999"));
  EXPECT_EQ(versioned("run.log", "new"), padded("run.log_10000"));
}

TEST_F(VersionTest, NamesWithDirectoriesAndPaddingAreVersionedWhole) {
  ASSERT_EQ(::mkdir((dir_ / "out.d").c_str(), 0700), 0);
  touch("out.d/a b.xyz");
  // Trailing blanks are dropped before the suffix is added, while the blank inside the name and
  // the dot in the directory stay.
  EXPECT_EQ(versioned("out.d/a b.xyz   ", "new"), padded("out.d/a b.xyz_2"));
}

class FreeunitTest : public ::testing::Test {
 protected:
  static constexpr int kLogUnit = 6;

  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    engine_->io_units.output = kLogUnit;
    ASSERT_TRUE(engine_->files.open(kLogUnit, dir_ / "engine.log", FileStatus::replace));
  }
  void openUnit(int unit) {
    ASSERT_TRUE(engine_->files.open(unit, dir_ / ("unit" + std::to_string(unit)), FileStatus::replace));
  }

  TempDir dir_;
  RecordingHost host_;
  // Made with host_, so it is declared after it and destroyed before it.
  std::unique_ptr<Engine> engine_ = vlt::engine::makeEngine(host_);
};

TEST_F(FreeunitTest, SkipsTheInputAndTheLogUnit) {
  EXPECT_EQ(vlt::engine::freeunit(*engine_), 1);
  for (int unit = 1; unit <= 4; ++unit) openUnit(unit);
  // Units 1 to 4 are open, 5 is skipped although nothing opened it, and 6 is the log, which leaves
  // 7.
  EXPECT_EQ(vlt::engine::freeunit(*engine_), 7);
  engine_->files.close(3);
  // The lowest free unit is returned, so closing 3 makes it the answer again although 7 is free
  // too.
  EXPECT_EQ(vlt::engine::freeunit(*engine_), 3);
}

// With no log unit set and 6 closed, 6 is handed out like any other unit; 5 is still skipped.
TEST_F(FreeunitTest, BeforeTheLogIsOpenEveryOtherUnitCounts) {
  engine_->files.close(kLogUnit);
  engine_->io_units.output = 0;
  for (int unit = 1; unit <= 4; ++unit) openUnit(unit);
  EXPECT_EQ(vlt::engine::freeunit(*engine_), 6);
}

TEST_F(FreeunitTest, NoFreeUnitStopsTheRun) {
  for (int unit = 1; unit <= 99; ++unit) {
    // Takes every unit from 1 to 99 but the reserved 5 and the log, which SetUp has already
    // opened.
    if (unit != 5 && unit != kLogUnit) openUnit(unit);
  }
  EXPECT_THROW(vlt::engine::freeunit(*engine_), FatalStop);
  EXPECT_EQ(host_.faulty_reports, 1);
  const std::string log = readFile(dir_ / "engine.log");
  // rfind from position 0 can match only at the start, so the message must be the first thing in
  // the log.
  EXPECT_EQ(log.rfind(" FREEUNIT  --  No Input/Output Unit is Available\n", 0), 0u) << log;
}

TEST(Calendar, GivesTheLocalDateAndTime) {
  const std::time_t before = std::time(nullptr);
  // No field can be -1 in a real date, so one that calendar leaves unset fails the match.
  int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  vlt::engine::calendar(year, month, day, hour, minute, second);
  const std::time_t after = std::time(nullptr);

  // Either end of the call's interval must match all six fields.
  bool matched = false;
  for (const std::time_t t : {before, after}) {
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, while calendar gives a two-digit year and months
    // from 1: a tm_year of 124 is 2024, hence 24.
    matched = matched || (year == (local.tm_year + 1900) % 100 && month == local.tm_mon + 1 && day == local.tm_mday &&
                          hour == local.tm_hour && minute == local.tm_min && second == local.tm_sec);
  }
  EXPECT_TRUE(matched) << year << "-" << month << "-" << day << " " << hour << ":" << minute << ":" << second;
  EXPECT_GE(year, 0);
  EXPECT_LT(year, 100);
}

}  // namespace
