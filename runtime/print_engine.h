#pragma once
// The library's own printf engine. Its format language is not the platform's:
//   c u i X *   take a 32-bit integer      v j Y   a 64-bit integer
//   w k Z       a v3U128 / v3S128 by value  f F     a double (fixed / exponent)
//   s b p       a pointer (s and b print only with an explicit precision)
// It writes 8-bit or 16-bit characters into a buffer, a v3File or standard
// output, and stops after a given number of characters.

#include <cstdarg>
#include <cstdint>

#include "runtime/file_operations.h"

inline constexpr std::uint64_t kV3PrintNoLimit = ~std::uint64_t{0};

// width 1: 8-bit characters; any other value: 16-bit characters. The format
// has the same character width. Returns the number of characters produced.
std::uint64_t v3PrintEngine(v3File* file, void* buffer, std::uint32_t width, std::uint64_t maximum,
                            const void* format, va_list arguments);

std::uint64_t v3Print(const char* format, ...);
std::uint64_t v3PrintW(const char16_t* format, ...);
std::uint64_t v3PrintString(char* buffer, std::uint64_t size, const char* format, ...);
std::uint64_t v3PrintStringW(char16_t* buffer, std::uint64_t size, const char16_t* format, ...);
std::uint64_t v3PrintFile(v3File* file, const char* format, ...);
std::uint64_t v3PrintFileW(v3File* file, const char16_t* format, ...);
