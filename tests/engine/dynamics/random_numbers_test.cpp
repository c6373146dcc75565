/*
 * Checks the engine's random numbers on two levels. Uniform draws must equal, bit for bit, those
 * of a reference generator written independently with 64-bit arithmetic, which also shows which
 * seed was chosen and whether a restart continued its sequence. Normal deviates, unit vectors and
 * Maxwell speeds are compared with the known moments of their distributions, within five standard
 * errors. The generator seeds itself on the first draw, so key lines, switches and restart flags
 * must be in place before it. Seeds are fixed except in the clock test, so the statistical checks
 * give the same result on each run.
 */
#include "engine/dynamics/random_numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/setup/engine_context.h"
#include "engine/setup/versioned_names.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Vector3;

// The combined generator written out from its definition with 64-bit
// products instead of Schrage's decomposition.
class ReferenceGenerator {
 public:
  // The seed must be at least 1: from 0 the multiplications would stay at 0 for good. Both streams
  // start from the same seed, but only the first is warmed up.
  explicit ReferenceGenerator(std::int64_t seed) : seed2_(seed) {
    seed_ = seed;
    // The first 8 of the 40 steps are thrown away; the remaining 32 fill the table from the top
    // down, so slot 0 holds the newest value. The products stay below 1e14 and cannot overflow 64
    // bits.
    for (int j = 40; j >= 1; --j) {
      seed_ = seed_ * 40014 % 2147483563;
      if (j <= 32) table_[static_cast<std::size_t>(j - 1)] = seed_;
    }
    last_ = table_[0];
  }

  double next() {
    seed_ = seed_ * 40014 % 2147483563;
    seed2_ = seed2_ * 40692 % 2147483399;
    // The previous output picks the slot. It is at most 2147483562, and divided by 67108862 that
    // gives 31, so the index stays within the 32 entries.
    const auto j = static_cast<std::size_t>(last_ / 67108862);
    // The slot must be read before the next line refills it with the new value of the first
    // stream.
    last_ = table_[j] - seed2_;
    table_[j] = seed_;
    // The difference can be zero or negative; adding 2147483562 brings it back to 1 or more. A
    // difference of 0 becomes 2147483562, the largest value possible.
    if (last_ < 1) last_ += 2147483562;
    // The factor is 1 / 2147483563, one more than the largest value, so the result lies strictly
    // between 0 and 1.
    return static_cast<double>(last_) * 4.656613057391769e-10;
  }

 private:
  std::int64_t seed_ = 0;
  std::int64_t seed2_ = 0;
  std::int64_t last_ = 0;
  std::array<std::int64_t, 32> table_{};
};

class RandomNumbersTest : public vlt_test::EngineFixture {
 protected:
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  void freshEngine(const std::vector<std::string>& lines) {
    // A new engine has not drawn yet, so its next draw seeds the generator again from these lines.
    engine_ = vlt::engine::makeEngine(host_);
    keys(lines);
  }
  double uniform() { return vlt::engine::random(e()); }
};

TEST_F(RandomNumbersTest, SequenceFollowsTheShuffledGeneratorBitForBitAndRepeatsAcrossRuns) {
  std::vector<double> first_run;
  for (int run = 0; run < 2; ++run) {
    freshEngine({"RANDOMSEED 12345"});
    ReferenceGenerator reference(12345);
    std::vector<double> values;
    for (int i = 0; i < 5000; ++i) {
      const double value = uniform();
      // The comparison is exact, so a single rounding difference in the scaling would fail. It
      // stops at the first mismatch because later draws would differ as well.
      ASSERT_EQ(value, reference.next()) << "draw " << i;
      ASSERT_GT(value, 0.0);
      ASSERT_LT(value, 1.0);
      values.push_back(value);
    }
    EXPECT_EQ(e().random_state.starting_seed, 12345);
    if (run == 0) {
      first_run = values;
    } else {
      EXPECT_EQ(values, first_run);
    }
  }
}

TEST_F(RandomNumbersTest, RandomseedLinesChooseTheSeed) {
  struct Case {
    std::vector<std::string> lines;
    int seed;
  };
  // Values below 1 are raised to 1, the keyword is matched in any letter case and as a whole word,
  // and a line without a readable number keeps the seed found before it.
  const std::vector<Case> cases = {
      {{"RANDOMSEED 0"}, 1},
      {{"RANDOMSEED -5"}, 1},
      {{"randomseed 4242"}, 4242},
      {{"RANDOMSEED 77", "TAU-TEMPERATURE 0.5", "RANDOMSEED 9"}, 9},  // the last line wins
      {{"RANDOMSEED 77", "RANDOMSEED abc"}, 77},                      // an unreadable value changes nothing
      {{"RANDOMSEED 77", "RANDOMSEED"}, 77},
      {{"RANDOMSEEDS 5", "RANDOMSEED 31"}, 31},
  };
  for (const Case& c : cases) {
    freshEngine(c.lines);
    ReferenceGenerator reference(c.seed);
    EXPECT_EQ(uniform(), reference.next()) << c.lines.back();
    EXPECT_EQ(uniform(), reference.next()) << c.lines.back();
    EXPECT_EQ(e().random_state.starting_seed, c.seed) << c.lines.back();
  }
}

TEST_F(RandomNumbersTest, WithoutRandomseedTheSeedComesFromTheClock) {
  const auto clock_seed = [] {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    vlt::engine::calendar(year, month, day, hour, minute, second);
    // Months count as 31 days and years as 12 such months, so different dates within a decade give
    // different sums. With year digit 9 at the end of December the total is about 463 million,
    // which fits an int.
    return 141803398 + 32140800 * (year % 10) + 2678400 * (month - 1) + 86400 * (day - 1) + 3600 * hour +
           60 * minute + second;
  };
  // A longer word that only begins like the keyword must not count as a seed line, so the clock is
  // used.
  keys({"RANDOMSEEDS 5"});
  // The clock is read on both sides of the first draw because the second may turn over in between;
  // the seed has to match one of the two readings.
  const int before = clock_seed();
  uniform();
  const int after = clock_seed();
  const int seed = e().random_state.starting_seed;
  EXPECT_TRUE(seed == before || seed == after) << seed << " not " << before << " or " << after;
}

TEST_F(RandomNumbersTest, VerboseModeLogsTheSeedOnce) {
  keys({"RANDOMSEED 12345"});
  openLog();
  e().output_switches.verbose = 1;
  uniform();
  uniform();
  EXPECT_EQ(log(), "\n RANDOM  --  Initialized with SEED of       12345\n");
}

TEST_F(RandomNumbersTest, ARestartWithSavedStateContinuesItsSequence) {
  // The state a run left behind after 100 draws from seed 99.
  keys({"RANDOMSEED 99"});
  for (int i = 0; i < 100; ++i) uniform();
  // A copy, taken before the next ten draws move the engine's state on; those ten are what a
  // continued run must produce.
  const vlt::engine::RandomState saved = e().random_state;
  std::vector<double> continuation;
  for (int i = 0; i < 10; ++i) continuation.push_back(uniform());

  struct Case {
    int restarted, extend, no_extend_data;
    bool continues;
  };
  // The sequence continues only when the run is restarted and extended and its saved data are not
  // declared missing. In the other rows the saved state is ignored, and seed 99 gives its first
  // draw again instead of the 101st.
  for (const Case c :
       {Case{1, 1, 0, true}, Case{1, 1, 1, false}, Case{0, 1, 0, false}, Case{1, 0, 0, false}}) {
    freshEngine({"RANDOMSEED 99"});
    // The state goes in after the fresh engine is made, which would otherwise discard it.
    e().random_state = saved;
    e().md_run_state.restarted = c.restarted;
    e().md_run_state.extend = c.extend;
    e().md_run_state.no_extend_data = c.no_extend_data;
    ReferenceGenerator reseeded(99);
    const std::vector<double> expected = c.continues ? continuation : std::vector<double>{reseeded.next()};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(uniform(), expected[i]) << c.restarted << c.extend << c.no_extend_data << " draw " << i;
    }
  }
}

TEST_F(RandomNumbersTest, NormalDeviatesHaveMeanZeroAndVarianceOne) {
  keys({"RANDOMSEED 2024"});
  constexpr int kCount = 200000;
  double sum = 0.0, squares = 0.0, fourth = 0.0;
  int within_one = 0;
  for (int i = 0; i < kCount; ++i) {
    const double x = vlt::engine::random_normal(e());
    sum += x;
    squares += x * x;
    fourth += x * x * x * x;
    if (std::fabs(x) < 1.0) ++within_one;
  }
  const double mean = sum / kCount;
  const double variance = squares / kCount - mean * mean;
  // Bounds of five standard errors.
  EXPECT_NEAR(mean, 0.0, 5.0 / std::sqrt(kCount));
  // A standard error is the root of the variance over the count: x squared has variance 2, its
  // square 105 - 9 = 96, and the share within one has p(1 - p) = 0.2166. For 200000 draws the
  // bound here is about 0.016.
  EXPECT_NEAR(variance, 1.0, 5.0 * std::sqrt(2.0 / kCount));
  EXPECT_NEAR(fourth / kCount, 3.0, 5.0 * std::sqrt(96.0 / kCount));
  EXPECT_NEAR(static_cast<double>(within_one) / kCount, 0.682689492, 5.0 * std::sqrt(0.2166 / kCount));
}

TEST_F(RandomNumbersTest, NormalDeviatesComeInPairsFromOneAcceptedPoint) {
  keys({"RANDOMSEED 7"});
  ReferenceGenerator reference(7);
  for (int pair = 0; pair < 50; ++pair) {
    double x = 0.0, y = 0.0, q = 0.0;
    do {
      x = 2.0 * reference.next() - 1.0;
      y = 2.0 * reference.next() - 1.0;
      q = x * x + y * y;
    } while (q >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(q) / q);
    // The deviate from y comes first and the one from x is kept for the next call. The reference
    // has to draw x before y and repeat the same rejections to stay in step.
    EXPECT_DOUBLE_EQ(vlt::engine::random_normal(e()), y * f) << pair;
    EXPECT_DOUBLE_EQ(vlt::engine::random_normal(e()), x * f) << pair;
  }
  // The second deviate of each pair took no uniform number of its own.
  EXPECT_EQ(uniform(), reference.next());
}

TEST_F(RandomNumbersTest, UnitVectorsHaveLengthOneAndNoPreferredDirection) {
  keys({"RANDOMSEED 31337"});
  constexpr int kCount = 100000;
  Vector3 mean{}, mean_square{};
  for (int i = 0; i < kCount; ++i) {
    Vector3 v{};
    vlt::engine::random_unit_vector(e(), v);
    ASSERT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0, 1e-14);
    for (std::size_t k = 0; k < 3; ++k) {
      mean[k] += v[k] / kCount;
      mean_square[k] += v[k] * v[k] / kCount;
    }
  }
  // On the sphere each component has mean 0, variance 1/3 and fourth moment 1/5.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(mean[k], 0.0, 5.0 * std::sqrt(1.0 / 3.0 / kCount)) << k;
    // The variance of a squared component is its fourth moment less the squared mean, 1/5 - 1/9,
    // which gives a bound of about 0.0047.
    EXPECT_NEAR(mean_square[k], 1.0 / 3.0, 5.0 * std::sqrt((0.2 - 1.0 / 9.0) / kCount)) << k;
  }
}

TEST_F(RandomNumbersTest, MaxwellSpeedsCarryThreeHalvesKTOnAverage) {
  constexpr double kBoltzmann = 8.314462618 / 4184.0;  // kcal/mol/K
  constexpr double kToKcal = 10.0 / 4184.0;            // amu Angstrom^2/ps^2 in kcal/mol
  constexpr double kPi = 3.14159265358979323846;
  constexpr int kCount = 100000;
  struct Case {
    double mass, temperature;
  };
  keys({"RANDOMSEED 555"});
  for (const Case c : {Case{1.008, 300.0}, Case{15.999, 300.0}, Case{39.948, 87.3}}) {
    double energy = 0.0, speed = 0.0;
    for (int i = 0; i < kCount; ++i) {
      const double v = vlt::engine::maxwell(e(), c.mass, c.temperature);
      ASSERT_GE(v, 0.0);
      // Speeds are in Angstrom per picosecond, and the factor turns the energy into kcal/mol. At
      // 300 K the mean should be 1.5 kT, about 0.894, whatever the mass.
      energy += 0.5 * c.mass * v * v * kToKcal / kCount;
      speed += v / kCount;
    }
    const double kt = kBoltzmann * c.temperature;
    // The kinetic energy of three degrees of freedom has standard deviation sqrt(3/2) kT.
    EXPECT_NEAR(energy, 1.5 * kt, 5.0 * std::sqrt(1.5) * kt / std::sqrt(kCount)) << c.mass;
    const double mean_speed = std::sqrt(8.0 * kt / kToKcal / (kPi * c.mass));
    // 0.4220 is the standard deviation of a Maxwell speed relative to its mean, sqrt(3 pi / 8 -
    // 1). Checking the mean speed as well as the energy tests the shape of the distribution and
    // not just its width.
    EXPECT_NEAR(speed, mean_speed, 5.0 * 0.4220 * mean_speed / std::sqrt(kCount)) << c.mass;
  }
}

}  // namespace
