/*
 * Picks the constants of a linear congruential generator, x -> (multiplier * x + increment) mod
 * modulus, for a requested range. The search walks candidate moduli upward from the range, factors
 * each one, multiplies the factors into a radical and tries multiples of that radical as
 * multiplier minus one. The first modulus whose best potency reaches 3 wins, and only then is an
 * increment chosen. The factoring and primality tests share a prime table built at compile time.
 */
#include "toolkit/foundation/random/generator_parameters.h"

#include <algorithm>
#include <limits>

namespace vlt::toolkit {

namespace {

// Entry 0 is 1, not a prime, so loops that divide by table entries must start at index 1 or later.
constexpr std::array<std::uint32_t, 256> make_prime_table() {
  std::array<std::uint32_t, 256> table{1};
  std::size_t count = 1;
  for (std::uint32_t candidate = 2; count < table.size(); ++candidate) {
    bool prime = true;
    for (std::size_t i = 1; i < count && table[i] * table[i] <= candidate; ++i) {
      if (candidate % table[i] == 0) prime = false;
    }
    if (prime) table[count++] = candidate;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kPrimes = make_prime_table();
static_assert(kPrimes[255] == kLargestTablePrime);

// Strips the shared factors of 2, then subtracts odd numbers. For 12 and 18 the shift is 1,
// leaving 6 and 9; these reduce to 3, and 3 << 1 gives 6.
std::uint32_t binary_gcd(std::uint32_t a, std::uint32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  int shift = 0;
  while (((a | b) & 1u) == 0) {
    a >>= 1;
    b >>= 1;
    ++shift;
  }
  while ((a & 1u) == 0) a >>= 1;
  while (b != 0) {
    while ((b & 1u) == 0) b >>= 1;
    // The swap keeps the subtraction from wrapping. The difference of two odd numbers is even, so
    // the next pass can halve it again.
    if (a > b) std::swap(a, b);
    b -= a;
  }
  return a << shift;
}

bool coprime_increment(std::uint32_t candidate, std::uint32_t modulus) {
  if (candidate % 2 == 0 && modulus % 2 == 0) return false;
  return binary_gcd(candidate, modulus) == 1;
}

// Powers b, b^2, ... modulo m until one vanishes, counted up to 50.
int potency(std::uint32_t b, std::uint32_t m) {
  int s = 1;
  std::uint32_t d = b;
  do {
    // The product of two 32-bit values needs 64 bits. For b = 3 and m = 27 the powers run 9, then
    // 0, so the potency is 3.
    d = mod64_by32(std::uint64_t{d} * b, m);
    ++s;
  } while (d != 0 && s != kMostPotency);
  return s;
}

// The multiple of the radical below m with the highest potency, the first
// one on a tie, scanning down from m - radical.
GeneratorParameters best_multiplier(std::uint32_t m, std::uint64_t radical) {
  GeneratorParameters best;
  best.modulus = m;
  // When the radical equals m, b starts at 0 and the loop does not run; the potency stays 0 and
  // the caller rejects m.
  for (std::uint64_t b = m - radical; b >= radical; b -= radical) {
    const int s = potency(static_cast<std::uint32_t>(b), m);
    if (s > best.potency) {
      best.potency = s;
      best.multiplier = static_cast<std::uint32_t>(b + 1);
    }
    if (s == kMostPotency) break;
  }
  return best;
}

std::uint64_t radical_of(std::uint32_t m, const std::vector<std::uint32_t>& factors) {
  std::uint64_t product = 1;
  // 2 counts as 4 when 4 divides m, the usual full-period condition on the multiplier. For m = 72
  // the radical is 4 * 3 = 12.
  for (std::uint32_t f : factors) product *= f == 2 && m % 4 == 0 ? 4 : f;
  return product;
}

}  // namespace

const std::array<std::uint32_t, 256>& prime_table() { return kPrimes; }

// Finds the root rounded down, one binary digit at a time, without division. For n = 10 the bits
// tried are 4 and 1, and the result is 3.
std::uint32_t integer_square_root(std::uint32_t n) {
  std::uint32_t root = 0;
  std::uint32_t bit = std::uint32_t{1} << 30;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

bool is_prime_number(std::uint32_t n) {
  if (n <= kLargestTablePrime) return n >= 2 && std::binary_search(kPrimes.begin() + 1, kPrimes.end(), n);
  if (n % 2 == 0) return false;
  const std::uint32_t r = integer_square_root(n);
  // Starts at 3, as even numbers are already out, and stops short of 1613, where the odd trial
  // divisors below begin.
  for (std::size_t i = 2; i + 1 < kPrimes.size(); ++i) {
    if (n % kPrimes[i] == 0) return false;
    if (kPrimes[i] >= r) return true;
  }
  for (std::uint32_t q = kLargestTablePrime; q <= r; q += 2) {
    if (n % q == 0) return false;
  }
  return true;
}

// A large prime factor is recorded only when it lies below the square root
// of what remains, and is not divided out: the generators rely on exactly
// this list.
std::vector<std::uint32_t> distinct_prime_factors(std::uint32_t n) {
  std::vector<std::uint32_t> factors;
  if (n == 0) return factors;
  for (std::size_t i = 1; i < kPrimes.size(); ++i) {
    const std::uint32_t p = kPrimes[i];
    if (n % p != 0) continue;
    factors.push_back(p);
    while (n % p == 0) {
      // Stops once the last factor is reached: 12 becomes 6, then 3, and returns 2 and 3.
      if (n == p) return factors;
      n /= p;
    }
  }
  const std::uint32_t r = integer_square_root(n);
  for (std::uint32_t q = kLargestTablePrime + 2; q <= r; q += 2) {
    if (n % q == 0 && is_prime_number(q)) factors.push_back(q);
  }
  return factors;
}

std::uint32_t choose_increment(std::uint32_t m) {
  const long double wide = m;
  const auto c1 = static_cast<std::uint32_t>(wide * static_cast<long double>(0.7886751345948) + 0.5L);
  const auto c2 = static_cast<std::uint32_t>(wide * static_cast<long double>(0.2113248654052) + 0.5L);
  if (coprime_increment(c1, m)) return c1;
  if (coprime_increment(c2, m)) return c2;
  // c - i wraps as an unsigned value; a coprime candidate turns up long
  // before i gets near c2.
  for (std::uint32_t i = 1; i < m / 2; ++i) {
    // Widens around both targets at once. For m = 27 the targets 21 and 6 share the factor 3 with
    // m, and the first try at i = 1 gives 22.
    for (std::uint32_t candidate : {c1 + i, c1 - i, c2 + i, c2 - i}) {
      if (coprime_increment(candidate, m)) return candidate;
    }
  }
  return 1;
}

std::optional<GeneratorParameters> choose_parameters(std::uint32_t range) {
  if (range == 0) return std::nullopt;
  // The 64-bit counter can pass the largest 32-bit value and end the loop; a 32-bit one would wrap
  // to 0.
  for (std::uint64_t wide = range; wide <= std::numeric_limits<std::uint32_t>::max(); ++wide) {
    const auto m = static_cast<std::uint32_t>(wide);
    const std::vector<std::uint32_t> factors = distinct_prime_factors(m);
    if (factors.empty()) continue;
    GeneratorParameters best = best_multiplier(m, radical_of(m, factors));
    // From range 25, modulus 25 reaches only potency 2 and 26 has none, so 27 is taken with
    // multiplier 25.
    if (best.potency < 3) continue;
    best.increment = choose_increment(m);
    return best;
  }
  return std::nullopt;
}

}  // namespace vlt::toolkit

int rng_choose_parameters(std::uint32_t range, std::uint32_t* modulus, std::uint32_t* multiplier,
                          std::uint32_t* increment) {
  const auto chosen = vlt::toolkit::choose_parameters(range);
  if (!chosen) return 0;
  *modulus = chosen->modulus;
  *multiplier = chosen->multiplier;
  *increment = chosen->increment;
  return chosen->potency;
}

std::uint32_t rng_choose_increment(std::uint32_t modulus) { return vlt::toolkit::choose_increment(modulus); }

int prime_factors(std::uint32_t n, std::uint32_t* factors) {
  const std::vector<std::uint32_t> found = vlt::toolkit::distinct_prime_factors(n);
  std::copy(found.begin(), found.end(), factors);
  return static_cast<int>(found.size());
}

int is_prime(std::uint32_t n) { return vlt::toolkit::is_prime_number(n) ? 1 : 0; }

std::uint32_t mod64_by32(std::uint64_t value, std::uint32_t divisor) {
  return divisor == 0 ? 0 : static_cast<std::uint32_t>(value % divisor);
}
