#pragma once
// The one conversion every path passes before the platform sees it: at most
// 255 characters, every '|' removed.

#include <cstdint>

inline constexpr std::uint64_t kV3PathSize = 256;  // buffer size, NUL included

// Writes the native form of path into native; 0, or -1 for a null or over-long path.
int v3PathConvert(const char* path, char (&native)[kV3PathSize]);
