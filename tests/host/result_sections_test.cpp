// The log section and the results header fields, in-process.

#include <gtest/gtest.h>

#include <string>

#include "host/host_state.h"
#include "host/result_sections.h"
#include "host/work_unit_header.h"
#include "tests/support/test_files.h"

namespace vlt_test {
namespace {

// Checks how the engine's log becomes a results section and how a work unit's header is turned
// into a results header. Both act on the one global vlt::Host(), so the fixture resets it before
// and after a test. The log tests write a file at base_ plus ".log", let collect() run the code
// and return what it printed, then compare the stored bytes and the header's length, which have to
// agree.
class ResultSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory_.ok());
    vlt::ResetHostState();
    // collect() sees only what reaches standard output, so echo has to be on before it runs.
    vlt::Host().echo = true;
  }
  void TearDown() override { vlt::ResetHostState(); }

  // What CollectLogSection logged.
  std::string collect(vlt::EmptyEngineLog empty) {
    testing::internal::CaptureStdout();
    vlt::CollectLogSection(base_, empty);
    return testing::internal::GetCapturedStdout();
  }

  std::string section() const {
    const auto& log = vlt::Host().results.log;
    return {log.begin(), log.end()};
  }
  std::uint32_t headerLength() const { return vlt::Host().header.fields.section_length[vlt::kSectionLog]; }

  TempDir directory_;
  std::string base_ = directory_ / "wudata_s";
};

// The period of 23 makes a section cut from the wrong end show: the last 20480 of 30000 bytes
// would start at offset 9520, a 'v' (9520 % 23 = 21) and not an 'a'.
std::string patterned(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

TEST_F(ResultSectionsTest, LogSectionIsTheStartOfTheEngineLog) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{20480}, std::size_t{20481},
                                 std::size_t{30000}}) {
    SCOPED_TRACE(size);
    const std::string log = patterned(size);
    writeFile(base_ + ".log", log);
    // A log of 20480 bytes is kept whole, while 20481 loses its last byte.
    const std::size_t kept = std::min<std::size_t>(size, 20480);
    for (const auto empty : {vlt::EmptyEngineLog::warn, vlt::EmptyEngineLog::accept}) {
      EXPECT_EQ(collect(empty), "logfile size: " + std::to_string(kept) + "\n");
      EXPECT_EQ(section(), log.substr(0, kept));
      EXPECT_EQ(headerLength(), kept);
    }
  }
}

TEST_F(ResultSectionsTest, MissingOrEmptyLogGivesAnEmptySection) {
  // The missing case has to run first, because the file written on the second pass stays in
  // directory_.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "empty log" : "missing log");
    if (present) writeFile(base_ + ".log", "");
    vlt::Host().results.log.assign(10, 'x');  // an earlier section must not survive
    vlt::Host().header.fields.section_length[vlt::kSectionLog] = 10;
    EXPECT_EQ(collect(vlt::EmptyEngineLog::warn), "logfile size: 0\nWarning: Core could not open logfile.\n");
    EXPECT_EQ(section(), "");
    EXPECT_EQ(headerLength(), 0u);

    vlt::Host().results.log.assign(10, 'x');
    EXPECT_EQ(collect(vlt::EmptyEngineLog::accept), "logfile size: 0\n");
    EXPECT_EQ(section(), "");
    EXPECT_EQ(headerLength(), 0u);
  }
}

TEST_F(ResultSectionsTest, ResultsHeaderDropsTheTextsAndKeepsTheResults) {
  for (const std::uint32_t kind : {vlt::kKindResults, vlt::kKindFaultyResults}) {
    SCOPED_TRACE(kind);
    vlt::WorkUnitFields& fields = vlt::Host().header.fields;
    fields.kind = vlt::kKindWorkUnit;
    fields.step_count = 375000;
    fields.reserved_74 = 7;
    fields.reserved_78 = 8;
    fields.reserved_98 = 9;
    for (std::size_t i = 0; i < fields.section_length.size(); ++i) fields.section_length[i] = 10 + i;

    vlt::PrepareResultsHeader(kind);
    EXPECT_EQ(fields.kind, kind);
    EXPECT_EQ(fields.step_count, 375000u);
    EXPECT_EQ(fields.reserved_74, 0u);
    EXPECT_EQ(fields.reserved_78, 0u);
    EXPECT_EQ(fields.reserved_98, 9u);
    // The lengths went in as 10 to 16, so 11, 15 and 16 are entries 1, 5 and 6: archive, log and
    // summary.
    const std::array<std::uint32_t, vlt::kSectionCount> expected{0, 11, 0, 0, 0, 15, 16};
    EXPECT_EQ(fields.section_length, expected);
  }
}

}  // namespace
}  // namespace vlt_test
