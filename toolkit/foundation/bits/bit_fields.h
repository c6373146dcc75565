#pragma once
// Bit fields of up to 32 bits at any bit offset of an array of 32-bit words.
// Bit k lies in word k / 32 at bit k % 32, bit 0 being the least significant
// bit of word 0; a field may run over into the next word.
//
// Writing ORs into the first word but replaces the next one, so fields must
// be written in ascending offsets into zeroed words.

#include <cstdint>
#include <span>

#include "toolkit/foundation/bits/bit_words.h"

namespace vlt::toolkit {

// Width 0 selects all 32 bits, as width 32 does.
std::uint32_t fieldMask(int width);

// Both need the words up to and including the one holding bit offset + width - 1.
void writeField(std::uint32_t value, std::span<std::uint32_t> words, int offset, int width);
std::uint32_t readField(std::span<const std::uint32_t> words, int offset, int width);

}  // namespace vlt::toolkit

// Result 1, or 0 for a width above 32 (or a negative width or offset).
int write_bit_field(std::uint32_t value, std::uint32_t* words, int offset, int width);
int read_bit_field(std::uint32_t* value, const std::uint32_t* words, int offset, int width);
