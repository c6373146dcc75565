/*
 * Checks random number generators that step a state x to (multiplier * x + increment) mod modulus,
 * are named by integer ids, and live in the shared foundation state. The parameters are derived
 * from the requested range through prime factors, a primality test and a 64-bit remainder, which
 * are tested on their own at the end. The tests between them pin exact draws, the period, the
 * reuse of ids and the results for unknown ids. Many compare two generators in step, which works
 * because equal parameters and equal states give equal draws.
 */
#include "toolkit/foundation/random/random_generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"

namespace {

class RandomGeneratorsTest : public testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }
};

// One expected choice of parameters. For range 101 the modulus is 108 and the multiplier 97: 96
// squared is not a multiple of 108 but 96 cubed is, hence potency 3.
struct ParameterCase {
  std::uint32_t range;
  std::uint32_t modulus;
  std::uint32_t multiplier;
  int potency;
};

TEST_F(RandomGeneratorsTest, ParametersChosenFromTheRange) {
  // The two ranges the toolkit's handles use, then ranges without a
  // repeated prime factor (101) or whose candidates reach only 2 (100).
  const ParameterCase cases[] = {
      {70092, 70092, 62305, 3}, {62569992, 62569992, 62569981, 50}, {101, 108, 97, 3},
      {100, 108, 97, 3},        {1000, 1000, 981, 3},
  };
  for (const auto& c : cases) {
    std::uint32_t modulus = 0, multiplier = 0, increment = 0;
    EXPECT_EQ(rng_choose_parameters(c.range, &modulus, &multiplier, &increment), c.potency) << c.range;
    EXPECT_EQ(modulus, c.modulus) << c.range;
    EXPECT_EQ(multiplier, c.multiplier) << c.range;
    // The increment depends on the chosen modulus, not on the range: for range 101 it is the one
    // for 108.
    EXPECT_EQ(increment, rng_choose_increment(c.modulus)) << c.range;
  }
}

TEST_F(RandomGeneratorsTest, IncrementsAvoidCommonFactors) {
  // 70092: c1 = 55280 and c2 = 14812 are even, 55281 shares the factor 3.
  EXPECT_EQ(rng_choose_increment(70092), 55279u);
  EXPECT_EQ(rng_choose_increment(62569992), 49347397u);
  // The smallest moduli still get a nonzero increment.
  EXPECT_EQ(rng_choose_increment(1), 1u);
  EXPECT_EQ(rng_choose_increment(2), 1u);
}

TEST_F(RandomGeneratorsTest, HandleGeneratorsGiveTheirFirstDraws) {
  const int objects = rng_create(70092, 0);
  const int tables = rng_create(62569992, 0);
  const auto* slot = vlt::toolkit::generator_of(objects);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->modulus, 70092u);
  EXPECT_EQ(slot->multiplier, 62305u);
  EXPECT_EQ(slot->increment, 55279u);
  slot = vlt::toolkit::generator_of(tables);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->modulus, 62569992u);
  EXPECT_EQ(slot->multiplier, 62569981u);
  EXPECT_EQ(slot->increment, 49347397u);

  // From state 0 the first draw is the increment itself. The next one for objects is 62305 * 55279
  // + 55279, which leaves 32678 modulo 70092. Drawing from the two in turn shows that their states
  // are separate.
  EXPECT_EQ(rng_next(objects), 55279u);
  EXPECT_EQ(rng_next(tables), 49347397u);
  EXPECT_EQ(rng_next(objects), 32678u);
  EXPECT_EQ(rng_next(tables), 7085966u);
}

// With 70092 draws, all below 70092 and none repeated, each value has come exactly once. The draw
// after that must be the first one again.
TEST_F(RandomGeneratorsTest, ObjectHandleGeneratorHasFullPeriod) {
  const int id = rng_create(70092, 0);
  std::vector<bool> seen(70092, false);
  for (int i = 0; i < 70092; ++i) {
    const std::uint32_t x = rng_next(id);
    ASSERT_LT(x, 70092u);
    ASSERT_FALSE(seen[x]) << "repeat after " << i << " draws";
    seen[x] = true;
  }
  EXPECT_EQ(rng_next(id), 55279u);
}

TEST_F(RandomGeneratorsTest, DrawsAboveTheRangeAreSkipped) {
  // Modulus 108 for range 101: every draw still lies below 101, and the 101
  // values each come once per period.
  const int id = rng_create_seed0(101);
  std::vector<int> counts(101, 0);
  // Of the 108 states, the 7 from 101 to 107 are passed over within a call, so 101 calls cover one
  // whole period.
  for (int i = 0; i < 101; ++i) {
    const std::uint32_t x = rng_next(id);
    ASSERT_LT(x, 101u);
    ++counts[x];
  }
  for (int c : counts) EXPECT_EQ(c, 1);
}

TEST_F(RandomGeneratorsTest, SeedIsTheFirstState) {
  // 55279 is the first draw of a default generator. Seeding with it puts a one step ahead, so the
  // first draw of a matches the second of b.
  const int a = rng_create(70092, 55279);
  const int b = rng_create_default();
  rng_next(b);
  EXPECT_EQ(rng_next(a), rng_next(b));
}

TEST_F(RandomGeneratorsTest, SetStateReducesOnlyValuesAboveTheRange) {
  // Modulus 108 above range 101 tells a reduced state from an unreduced one.
  const int id = rng_create(101, 0);
  const int reference = rng_create(101, 0);
  // 104 is above the range and is reduced to 104 - 101 = 3, the state given to the reference.
  EXPECT_EQ(rng_set_state(id, 101 + 3), 1);
  rng_set_state(reference, 3);
  EXPECT_EQ(rng_next(id), rng_next(reference));
  // The range itself is not above the range and stays as it is.
  rng_set_state(id, 101);
  // Were 101 reduced, it would equal this state 0. Unreduced it steps elsewhere, since 97 * 101
  // leaves 77 modulo 108.
  rng_set_state(reference, 0);
  EXPECT_NE(rng_next(id), rng_next(reference));
  // No generator has this id, so the call reports 0.
  EXPECT_EQ(rng_set_state(99, 1), 0);
}

TEST_F(RandomGeneratorsTest, FreedSlotsAreReusedLowestFirst) {
  std::vector<int> ids;
  for (int i = 0; i < 25; ++i) ids.push_back(rng_create_default());
  // Ids start at 1, which leaves 0 free to mean that no generator was made.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(ids[i], i + 1);
  EXPECT_EQ(rng_free(7), 1);
  EXPECT_EQ(rng_free(1), 1);
  // Freeing an id a second time is reported as 0, and the creations below show that it does not
  // offer the slot twice.
  EXPECT_EQ(rng_free(1), 0);
  EXPECT_EQ(rng_create_default(), 1);
  EXPECT_EQ(rng_create_default(), 7);
  EXPECT_EQ(rng_create_default(), 26);
  // A reused slot starts afresh.
  EXPECT_EQ(rng_next(7), 55279u);
  // Ids 1 to 26 are all in use at this point, so this result is not to be read as a new id.
  EXPECT_EQ(rng_alloc_slot(), 26);
}

TEST_F(RandomGeneratorsTest, UnknownIdsChangeNothing) {
  EXPECT_EQ(rng_next(0), 0u);
  EXPECT_EQ(rng_next(1), 0u);
  EXPECT_EQ(rng_free(-3), 0);
  // Without a generator the lower bound comes back, so the result is still a value of the range
  // asked for.
  EXPECT_EQ(rng_int_range(4, 10, 20), 10);
  EXPECT_EQ(rng_uniform(4), 0.0L);
  // An id that has been freed behaves just like one that never existed.
  const int id = rng_create_default();
  rng_free(id);
  EXPECT_EQ(rng_next(id), 0u);
}

TEST_F(RandomGeneratorsTest, RangeZeroIsRefused) {
  EXPECT_EQ(rng_create(0, 0), 0);
  std::uint32_t m = 5, a = 6, c = 7;
  EXPECT_EQ(rng_choose_parameters(0, &m, &a, &c), 0);
  // The outputs are written only on success; the caller's values survive a refusal.
  EXPECT_EQ(m, 5u);
  // The refused creation took no slot, so the first id is still free.
  EXPECT_EQ(rng_create_default(), 1);
}

TEST_F(RandomGeneratorsTest, IntRangeStaysInsideItsBounds) {
  const int id = rng_create_default();
  const int reference = rng_create_default();
  EXPECT_EQ(rng_int_range(id, 5, 5), 5);
  // Both generators started alike, so equal draws here prove that the call above did not advance
  // the state.
  EXPECT_EQ(rng_next(id), rng_next(reference)) << "an empty span draws nothing";

  std::vector<int> counts(10, 0);
  for (int i = 0; i < 10000; ++i) {
    const int v = rng_int_range(id, 10, 20);
    ASSERT_GE(v, 10);
    ASSERT_LT(v, 20);
    ++counts[v - 10];
  }
  // About 1000 hits are expected in each of the ten buckets. The generator starts from a fixed
  // state, so the counts are the same in every run.
  for (int c : counts) EXPECT_GT(c, 800);
  EXPECT_EQ(rng_int_range(id, -3, -2), -3);
  // Reversed bounds give the first argument, as an empty span does.
  EXPECT_EQ(rng_int_range(id, 20, 10), 20);
  EXPECT_EQ(rng_int_range(id, 0, 1000000), 0);
}

TEST_F(RandomGeneratorsTest, UniformValuesKeepTheirOpenEnds) {
  const int id = rng_create(1000, 0);
  // The starting values lie outside 0 to 1, so the first draw replaces them.
  long double lowest = 2, highest = -1, lowest_open = 2, highest_closed = -1;
  for (int i = 0; i < 1000; ++i) {
    const long double u = rng_uniform(id);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  for (int i = 0; i < 1000; ++i) lowest_open = std::min(lowest_open, rng_uniform_open_low(id));
  for (int i = 0; i < 1000; ++i) highest_closed = std::max(highest_closed, rng_uniform_closed(id));
  // Modulus 1000 gives a full period: every value comes once in 1000 draws.
  EXPECT_EQ(lowest, 0.0L);
  EXPECT_EQ(highest, 999.0L / 1000.0L);
  // The three forms differ in their ends: the plain one runs from 0 to 999/1000, the open-low one
  // starts at 1/1000, and the closed one reaches 1.
  EXPECT_EQ(lowest_open, 1.0L / 1000.0L);
  EXPECT_EQ(highest_closed, 1.0L);

  // Range 1 has the single value 0, and a scale that reaches 1 would have to divide by range - 1 =
  // 0; the expected result is 0.
  const int single = rng_create(1, 0);
  EXPECT_EQ(rng_uniform_closed(single), 0.0L);
}

TEST_F(RandomGeneratorsTest, PrimeTableAndFactors) {
  const auto& primes = vlt::toolkit::prime_table();
  // The table opens with 1, which is no prime, so that index k holds the k-th prime: 2 at index 1,
  // 3 at index 2.
  EXPECT_EQ(primes[0], 1u);
  EXPECT_EQ(primes[1], 2u);
  EXPECT_EQ(primes[2], 3u);
  EXPECT_EQ(primes[255], 1613u);

  // Repeated primes are listed once: 70092 is 2 * 2 * 3 * 3 * 3 * 11 * 59 and gives four factors.
  struct FactorCase {
    std::uint32_t n;
    std::vector<std::uint32_t> factors;
  };
  const FactorCase cases[] = {
      {70092, {2, 3, 11, 59}},
      // 2607083 is prime but above the square root of itself.
      {62569992, {2, 3}},
      {1613, {1613}},
      {1619u * 1621u, {1619}},
      {2u * 3u * 5u * 7u * 11u * 13u * 17u * 19u * 23u, {2, 3, 5, 7, 11, 13, 17, 19, 23}},
      {1, {}},
      {0, {}},
  };
  for (const auto& c : cases) {
    std::uint32_t out[kMostPrimeFactors + 1] = {};
    const int count = prime_factors(c.n, out);
    // Only the first count entries are compared. Nine is the most a 32-bit number can have, since
    // the product of the primes up to 23 times 29 no longer fits.
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + count), c.factors) << c.n;
  }
}

TEST_F(RandomGeneratorsTest, PrimalityOfOddNumbersAboveTheTable) {
  EXPECT_EQ(is_prime(1619), 1);
  EXPECT_EQ(is_prime(2607083), 1);
  EXPECT_EQ(is_prime(1617), 0);           // 3 x 7 x 7 x 11
  EXPECT_EQ(is_prime(1613u * 1613u), 0);  // a factor beyond the table's primes
  EXPECT_EQ(is_prime(1619u * 1621u), 0);
  EXPECT_EQ(is_prime(4294967291u), 1);  // the largest 32-bit prime
  // Beyond what the generators ask, the answer is still right.
  EXPECT_EQ(is_prime(2), 1);
  EXPECT_EQ(is_prime(3), 1);
  EXPECT_EQ(is_prime(1), 0);
  EXPECT_EQ(is_prime(1000), 0);
  EXPECT_EQ(is_prime(2u * 1619u), 0);
}

TEST_F(RandomGeneratorsTest, RemainderOfSixtyFourBitsByThirtyTwo) {
  // 62569980 is 12 less than the modulus, so its square leaves 12 * 12 = 144, although the product
  // needs far more than 32 bits.
  EXPECT_EQ(mod64_by32(std::uint64_t{62569980} * 62569980, 62569992), 144u);
  // The largest case whose quotient still fits 32 bits: quotient 0xffffffff, remainder one below
  // the divisor.
  EXPECT_EQ(mod64_by32(0xfffffffeffffffffull, 0xffffffffu), 0xfffffffeu);
  EXPECT_EQ(mod64_by32(12, 5), 2u);
  // A zero divisor gives 0 instead of a division fault.
  EXPECT_EQ(mod64_by32(12, 0), 0u);
}

}  // namespace
