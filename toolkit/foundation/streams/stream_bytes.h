#pragma once
// How much of an object stream is left to read, so that a reader can check
// a count against it before it allocates or reads.

#include <cstdint>
#include <cstdio>

namespace vlt::toolkit {

// Bytes from the stream's position to its end; the largest count when the
// stream cannot say (a pipe), so that the check then passes to the reads.
std::int64_t stream_bytes_remaining(std::FILE* stream);

}  // namespace vlt::toolkit
