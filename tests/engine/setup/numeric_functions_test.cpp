/*
 * Checks the machine limits found by precise, the error function with its complement, and the
 * inverse error function. The error functions are compared with tabulated values, with the
 * standard library and with their own symmetry. They take plain numbers, whereas erfinv also needs
 * an engine, because it reports an illegal argument in the log before stopping the run. Its tests
 * therefore use a fixture with a host and an open log.
 */
#include "engine/setup/numeric_functions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/setup/engine_context.h"
#include "engine/setup/record_files.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::FileStatus;
using vlt_test::FatalStop;
using vlt_test::readFile;
using vlt_test::RecordingHost;
using vlt_test::TempDir;

// One step down by a factor of 1.1. Where a result passes a test and the result times this factor
// fails it, the result lies within one such step of the limit.
constexpr double kShrink = 1.0 / 1.1;

// Mode 1 looks for the smallest usable number, mode 2 for the smallest that still changes 1.0 when
// added, and mode 3 for the largest that adding 1.0 still changes. The results are near the limits
// and not exactly on them, hence the ranges.
TEST(Precise, EachModeStopsJustBeforeItsTestFails) {
  const double tiny = vlt::engine::precise(1);
  EXPECT_GE(tiny, 2.4e-308);
  EXPECT_LT(tiny * kShrink, 2.4e-308);

  const double precision = vlt::engine::precise(2);
  EXPECT_NE(1.0 + precision, 1.0);
  EXPECT_EQ(1.0 + precision * kShrink, 1.0);
  // Adding exactly half of DBL_EPSILON to 1.0 is a tie that rounds back to 1.0, so the answer has
  // to be larger than that.
  EXPECT_GT(precision, DBL_EPSILON / 2);
  EXPECT_LT(precision, DBL_EPSILON * 1.1);

  const double huge = vlt::engine::precise(3);
  EXPECT_NE(huge + 1.0, huge);
  EXPECT_EQ(huge * 1.1 + 1.0, huge * 1.1);
  EXPECT_GT(huge, 1.0 / DBL_EPSILON / 1.1);

  for (int mode : {0, 4, -1}) EXPECT_EQ(vlt::engine::precise(mode), 1.0);
}

// Published values of erf and erfc (as in Abramowitz and Stegun, table 7.1,
// carried to 17 digits).
struct Tabulated {
  double x;
  double erf;
  double erfc;
};
const Tabulated kTable[] = {
    {0.1, 0.1124629160182849, 0.88753708398171516},
    {0.25, 0.27632639016823696, 0.7236736098317631},
    {0.46875, 0.49261347321793797, 0.50738652678206198},
    {0.5, 0.52049987781304652, 0.47950012218695348},
    {1.0, 0.84270079294971489, 0.15729920705028513},
    {1.5, 0.96610514647531076, 0.033894853524689274},
    {2.0, 0.99532226501895271, 0.0046777349810472662},
    {3.0, 0.99997790950300136, 2.2090496998585441e-05},
    {4.0, 0.99999998458274209, 1.541725790028002e-08},
    {5.0, 0.99999999999846256, 1.5374597944280349e-12},
    {10.0, 1.0, 2.0884875837625449e-45},
};

TEST(ErrorFunction, MatchesPublishedValues) {
  for (const Tabulated& t : kTable) {
    EXPECT_NEAR(vlt::engine::erf(t.x), t.erf, 2e-16) << t.x;
    // The tolerance scales with the value, since erfc falls to about 2e-45 at x = 10 and a fixed
    // one would accept zero there. For erf, which stays between -1 and 1, a fixed tolerance is
    // enough.
    EXPECT_NEAR(vlt::engine::erfc(t.x), t.erfc, std::fabs(t.erfc) * 4e-15) << t.x;
    EXPECT_NEAR(vlt::engine::erf(-t.x), -t.erf, 2e-16) << t.x;
    EXPECT_NEAR(vlt::engine::erfc(-t.x), 2.0 - t.erfc, 4e-16) << t.x;
  }
}

TEST(ErrorFunction, ZeroAndTheSmallestArguments) {
  EXPECT_EQ(vlt::engine::erf(0.0), 0.0);
  EXPECT_EQ(vlt::engine::erfc(0.0), 1.0);
  // Below 1.11e-16 the square is dropped: erf is x times 2/sqrt(pi).
  const double x = 1e-17;
  EXPECT_NEAR(vlt::engine::erf(x) / x, 1.1283791670955126, 1e-15);
  EXPECT_EQ(vlt::engine::erf(-x), -vlt::engine::erf(x));
}

TEST(ErrorFunction, SymmetryHoldsOverTheWholeRange) {
  for (double x = 0.0; x <= 30.0; x += 0.03125 * 0.77) {
    // Oddness has to hold to the last bit, but the subtraction from 2.0 rounds, so the complement
    // gets a tolerance.
    EXPECT_EQ(vlt::engine::erf(-x), -vlt::engine::erf(x)) << x;
    EXPECT_NEAR(vlt::engine::erfc(-x), 2.0 - vlt::engine::erfc(x), 4.5e-16) << x;
  }
}

TEST(ErrorFunction, AgreesWithTheMathLibraryAcrossTheRanges) {
  for (double x = -27.0; x <= 27.0; x += 0.0137) {
    EXPECT_NEAR(vlt::engine::erf(x), std::erf(x), 2.5e-16) << x;
    const double reference = std::erfc(x);
    // The added 1e-300 matters near x = 27, where the library still returns a tiny positive number
    // and this erfc already gives 0. A purely relative tolerance would reject that.
    EXPECT_NEAR(vlt::engine::erfc(x), reference, reference * 1e-14 + 1e-300) << x;
  }
}

TEST(ErrorFunction, RangeBoundariesAndTheTail) {
  for (double x : {0.46875, std::nextafter(0.46875, 1.0), 4.0, 4.0000001, 26.5}) {
    EXPECT_NEAR(vlt::engine::erfc(x), std::erfc(x), std::erfc(x) * 1e-14) << x;
  }
  EXPECT_GT(vlt::engine::erfc(26.5), 0.0);
  // The tail is cut to exactly zero by this point, although the true value is still slightly
  // positive; at 26.5 it must not be cut yet.
  EXPECT_EQ(vlt::engine::erfc(26.543), 0.0);
  EXPECT_EQ(vlt::engine::erf(30.0), 1.0);
  EXPECT_EQ(vlt::engine::erfc(30.0), 0.0);
  EXPECT_EQ(vlt::engine::erfc(-30.0), 2.0);
  EXPECT_EQ(vlt::engine::erf(-30.0), -1.0);
}

TEST(ErrorFunction, CoreKindsAreErfAndErfc) {
  for (double x : {-5.0, -0.3, 0.0, 0.2, 0.7, 3.9, 4.5}) {
    // A value that neither function can return, so a call that left the result untouched would be
    // noticed.
    double result = 42.0;
    vlt::engine::erf_core(x, result, 0);
    EXPECT_EQ(result, vlt::engine::erf(x));
    vlt::engine::erf_core(x, result, 1);
    EXPECT_EQ(result, vlt::engine::erfc(x));
  }
}

class InverseErrorFunction : public ::testing::Test {
 protected:
  static constexpr int kLogUnit = 6;

  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    engine_->io_units.output = kLogUnit;
    ASSERT_TRUE(engine_->files.open(kLogUnit, dir_ / "engine.log", FileStatus::replace));
  }

  // The order of these members matters. engine_ is built from host_, so host_ must be declared
  // before it. Destruction runs the other way, so the engine is gone before the host and the
  // directory that holds its log.
  TempDir dir_;
  RecordingHost host_;
  std::unique_ptr<Engine> engine_ = vlt::engine::makeEngine(host_);
};

TEST_F(InverseErrorFunction, InvertsErf) {
  EXPECT_EQ(vlt::engine::erfinv(*engine_, 0.0), 0.0);
  EXPECT_NEAR(vlt::engine::erfinv(*engine_, 0.5), 0.4769362762044699, 1e-15);
  EXPECT_NEAR(vlt::engine::erf(vlt::engine::erfinv(*engine_, 0.9)), 0.9, 2e-16);
  for (double y = -0.9995; y < 1.0; y += 0.0185) {
    const double x = vlt::engine::erfinv(*engine_, y);
    // The result is checked by putting it back through erf, which needs no table of inverse
    // values. The range starts at -0.9995 and stays inside the open interval, as both ends are
    // illegal.
    EXPECT_NEAR(vlt::engine::erf(x), y, 4e-16) << y;
    EXPECT_EQ(vlt::engine::erfinv(*engine_, -y), -x) << y;
  }
  for (double y : {0.7, std::nextafter(0.7, 1.0), 0.999999, -0.999999}) {
    EXPECT_NEAR(vlt::engine::erf(vlt::engine::erfinv(*engine_, y)), y, 4e-16) << y;
  }
}

TEST_F(InverseErrorFunction, ArgumentsOutsideTheOpenIntervalStopTheRun) {
  // NaN needs its own case: every ordered comparison with it is false, so a test that looked for
  // values of at least 1 would let it through.
  for (double x : {1.0, -1.0, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    // A new host for each argument keeps the count of reports at exactly one per stop.
    RecordingHost host;
    std::unique_ptr<Engine> engine = vlt::engine::makeEngine(host);
    engine->io_units.output = kLogUnit;
    const std::string path = dir_ / "stop.log";
    ASSERT_TRUE(engine->files.open(kLogUnit, path, FileStatus::replace));
    EXPECT_THROW(vlt::engine::erfinv(*engine, x), FatalStop) << x;
    EXPECT_EQ(host.faulty_reports, 1);
    const std::string log = readFile(path);
    // rfind with position 0 can match nowhere but at the start, so this asks whether the log
    // begins with the message.
    EXPECT_EQ(log.rfind("\n ERFINV  --  Illegal Argument to Inverse Error Function\n", 0), 0u) << log;
  }
}

}  // namespace
