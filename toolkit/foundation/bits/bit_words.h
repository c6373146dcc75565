#pragma once
// Single bits of one 32-bit word: tests, changes, counts and a printed form.
// Bit n is the bit of value 2^n. A bit number outside 0-31 (1-32 for the
// one-based call) names no bit: tests give 0 and changes leave the word alone.
// A count of bits is clamped to 0-32.

#include <cstdint>
#include <string>

namespace vlt::toolkit {

inline constexpr int kBitsPerWord = 32;

// The bits 0 to count - 1.
std::uint32_t lowBitsMask(int count);
int countLowSetBits(std::uint32_t word, int count);
// "1" or "0" per bit, lowest first.
std::string bitText(std::uint32_t word, int count);

}  // namespace vlt::toolkit

int test_bit(std::uint32_t word, int n);
int count_set_bits(std::uint32_t word, int count);
int count_set_bits2(std::uint32_t word, int count);
// Sets bit n - 1 and returns its mask.
std::uint32_t set_bit_one_based(std::uint32_t* word, int n);
// Flips bit n and returns the new word.
std::uint32_t toggle_bit(std::uint32_t* word, int n);
// Prints the bits and a newline on standard output.
void print_bits(std::uint32_t word, int count);
int count_differing_bits(std::uint32_t a, std::uint32_t b, int count);
