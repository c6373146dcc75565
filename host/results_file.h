#pragma once
// The signed results file.

#include <cstdint>

namespace vlt {

int WriteWorkResults(const char* path);

// Every `every`-th frame of the archive into buffer (room for limit plus one
// line); the bytes kept, or -1 when the archive cannot be opened.
long ReadArcFrames(const char* path, char* buffer, std::uint64_t limit, int every);

}  // namespace vlt
