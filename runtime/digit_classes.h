#pragma once
// One classifier for the number readers: every character is either a digit
// value (0 to 94: decimal digits 0-9, letters 10 upward in alphabet order,
// in Latin and in many other scripts) or one of the negative classes below.

#include <cstdint>

inline constexpr std::int8_t kV3CharSign = -1;        // '+' or '-'
inline constexpr std::int8_t kV3CharNone = -2;        // no digit and no class
inline constexpr std::int8_t kV3CharSpace = -3;       // white space
inline constexpr std::int8_t kV3CharPoint = -4;       // decimal point '.'

// width 1 reads the character as 8-bit text (its low 8 bits); any other
// width reads it as 16-bit text.
std::int8_t v3CharDigit(std::uint32_t character, int width);
