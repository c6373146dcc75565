#pragma once
// Number theory behind the generators: the modulus is the range or the
// first number above it with a repeated prime factor, the multiplier one
// more than a multiple of its prime radical with the highest potency, and
// the increment a value coprime to the modulus near (3 +- sqrt 3) / 6 of it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vlt::toolkit {

struct GeneratorParameters {
  std::uint32_t modulus = 0;
  std::uint32_t multiplier = 0;
  std::uint32_t increment = 0;
  int potency = 0;
};

inline constexpr int kMostPotency = 50;
inline constexpr std::uint32_t kLargestTablePrime = 1613;

// 1, then the first 255 primes (2 to 1613).
const std::array<std::uint32_t, 256>& prime_table();

// None when no modulus from the range up to 2^32 - 1 qualifies.
std::optional<GeneratorParameters> choose_parameters(std::uint32_t range);
std::uint32_t choose_increment(std::uint32_t modulus);
std::vector<std::uint32_t> distinct_prime_factors(std::uint32_t n);
bool is_prime_number(std::uint32_t n);
std::uint32_t integer_square_root(std::uint32_t n);

}  // namespace vlt::toolkit

// The potency reached (3 to 50); 0, outputs untouched, when no modulus
// from the range up to 2^32 - 1 qualifies (range 0 among them).
int rng_choose_parameters(std::uint32_t range, std::uint32_t* modulus, std::uint32_t* multiplier,
                          std::uint32_t* increment);
std::uint32_t rng_choose_increment(std::uint32_t modulus);

// No 32-bit value has more distinct prime factors than this.
inline constexpr int kMostPrimeFactors = 9;
// Writes at most kMostPrimeFactors factors; the count written. Prime
// factors above 1613 are found only up to the square root of what the
// small primes leave; 0 gives no factors.
int prime_factors(std::uint32_t n, std::uint32_t* factors);
// 1 prime, 0 not; meant for odd n above 1613, right for every n.
int is_prime(std::uint32_t n);
// The remainder of value by divisor; 0 for divisor 0.
std::uint32_t mod64_by32(std::uint64_t value, std::uint32_t divisor);
