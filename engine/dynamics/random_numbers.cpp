/*
 * Produces uniform numbers from two combined generators and a shuffle table, and builds the other
 * distributions on them. Every draw goes through random, which seeds the state on its first call
 * unless a restart brought it along. The state lives in the engine and changes with each call, so
 * the order of calls decides the sequence and callers must not draw from one engine at the same
 * time.
 */
#include "engine/dynamics/random_numbers.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/numeric_functions.h"
#include "engine/setup/record_format.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

// L'Ecuyer's two multiplicative generators, stepped by Schrage's method so
// that no product leaves 32 bits.
struct Lcg {
  // modulus = multiplier * quotient + remainder must hold for step to be exact: 40014 * 53668 +
  // 12211 = 2147483563.
  int modulus, multiplier, quotient, remainder;

  // Gives multiplier * seed mod modulus for a seed from 1 to modulus - 1; a seed of 0 would stay
  // 0. With kFirst, seed 53669 gives k = 1 and 40014 * 1 - 12211 = 27803.
  int step(int seed) const {
    const int k = seed / quotient;
    int next = multiplier * (seed - k * quotient) - k * remainder;
    if (next < 0) next += modulus;
    return next;
  }
};

constexpr Lcg kFirst{2147483563, 40014, 53668, 12211};
constexpr Lcg kSecond{2147483399, 40692, 52774, 3791};
constexpr int kShuffleDivisor = 67108862;  // (modulus - 1) / table size
constexpr int kWarmUp = 40;
constexpr double kScale = 4.656613057391769e-10;  // 1 / 2147483563
constexpr double kTwoGasConstant = 1.6628687;     // amu Angstrom^2 / ps^2 / K

// Counts seconds in a year of 12 months of 31 days, with only the last digit of the year, so the
// sum stays near 463 million at most and fits an int. Two runs started within the same second get
// the same seed.
int clockSeed() {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  calendar(year, month, day, hour, minute, second);
  return 141803398 + 32140800 * (year % 10) + 2678400 * (month - 1) + 86400 * (day - 1) + 3600 * hour +
         60 * minute + second;
}

// The last readable RANDOMSEED line wins, a line without a readable number is passed over, and a
// value below 1 becomes 1.
int keySeed(const Engine& e, int seed) {
  for (int i = 1; i <= e.key_lines.count; ++i) {
    const KeywordLine keyword(e.key_lines.lines[static_cast<std::size_t>(i)]);
    if (!keyword.is("RANDOMSEED ")) continue;
    FreeFormat input(keyword.rest);
    int value = 0;
    if (!input.present() || !input.read(value)) continue;
    seed = value < 1 ? 1 : value;
  }
  return seed;
}

void seedGenerator(Engine& e) {
  RandomState& s = e.random_state;
  int seed = keySeed(e, clockSeed());
  s.starting_seed = seed;
  if (e.output_switches.verbose != 0) {
    e.files.write(e.io_units.output, "");
    e.files.write(e.io_units.output, Record().a(" RANDOM  --  Initialized with SEED of").i(seed, 12).str());
  }
  // The second generator starts from the raw seed, before the warm-up steps change it.
  s.seed2 = seed;
  for (int j = kWarmUp; j >= 1; --j) {
    seed = kFirst.step(seed);
    // The table fills from its top down with the last steps, so table[0] equals the final seed.
    if (j <= kShuffleTableSize) s.table[static_cast<std::size_t>(j - 1)] = seed;
  }
  s.seed = seed;
  s.last_output = s.table[0];
}

// A restart that carried the generator's state continues its sequence.
bool keepsRestoredState(const Engine& e) {
  const MdRunState& run = e.md_run_state;
  return run.restarted != 0 && run.extend != 0 && run.no_extend_data == 0;
}

// A point drawn uniformly inside the unit disc.
double discPoint(Engine& e, double& x, double& y) {
  // Points outside the disc are redrawn, so the number of uniform draws used varies. The squared
  // radius is returned for the callers to reuse.
  double q = 0.0;
  do {
    x = 2.0 * random(e) - 1.0;
    y = 2.0 * random(e) - 1.0;
    q = x * x + y * y;
  } while (q >= 1.0);
  return q;
}

}  // namespace

double random(Engine& e) {
  if (e.random_stream.first_call != 0) {
    e.random_stream.first_call = 0;
    if (!keepsRestoredState(e)) seedGenerator(e);
  }
  RandomState& s = e.random_state;
  s.seed = kFirst.step(s.seed);
  s.seed2 = kSecond.step(s.seed2);
  // The previous output picks the entry: the largest, 2147483562, gives index 31.
  const auto j = static_cast<std::size_t>(s.last_output / kShuffleDivisor);
  s.last_output = s.table[j] - s.seed2;
  s.table[j] = s.seed;
  // The difference can be zero or negative; -5 becomes 2147483557. The output thus stays between 1
  // and 2147483562, and the scaled result strictly between 0 and 1.
  if (s.last_output < 1) s.last_output += kFirst.modulus - 1;
  return s.last_output * kScale;
}

// The polar method yields two independent deviates per disc point. The second is kept for the next
// call, which then draws nothing.
double random_normal(Engine& e) {
  RandomStream& stream = e.random_stream;
  if (stream.normal_pending != 0) {
    stream.normal_pending = 0;
    return stream.normal_next;
  }
  double x = 0.0, y = 0.0;
  const double q = discPoint(e, x, y);
  const double f = std::sqrt(-2.0 * std::log(q) / q);
  stream.normal_next = x * f;
  stream.normal_pending = 1;
  return y * f;
}

// The length is 1 because 4q(1 - q) + (1 - 2q)^2 = 1, and q being uniform makes the z component
// uniform.
void random_unit_vector(Engine& e, Vector3& v) {
  double x = 0.0, y = 0.0;
  const double q = discPoint(e, x, y);
  const double r = std::sqrt(1.0 - q);
  v = {2.0 * x * r, 2.0 * y * r, 1.0 - 2.0 * q};
}

// Each pass draws the size of one velocity component, with variance kTwoGasConstant * temperature
// / (2 * mass). The signs are not needed, as only squares are summed. Mass and temperature must be
// positive.
double maxwell(Engine& e, double mass, double temperature) {
  const double beta = std::sqrt(mass / (kTwoGasConstant * temperature));
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double u = erfinv(e, random(e)) / beta;
    sum += u * u;
  }
  return std::sqrt(sum);
}

}  // namespace vlt::engine
