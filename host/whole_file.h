#pragma once
// Whole-file helpers of the host.

#include <cstdint>
#include <cstdio>

namespace vlt {

// Reads exactly length bytes in one read; 0, or -1 when the file cannot be
// opened or the read gives fewer bytes (so a length of 0 also fails).
int ReadWholeFile(void* buffer, std::uint64_t length, const char* path);
int WriteWholeFile(const void* data, std::uint64_t length, const char* path);
// The platform's buffered write result, or 1 when size or count is 0.
std::size_t WriteBlock(const void* data, std::size_t size, std::size_t count, std::FILE* stream);

// A file's size, or 0 when it cannot be had.
std::uint64_t FileSizeOrZero(const char* path);

}  // namespace vlt
