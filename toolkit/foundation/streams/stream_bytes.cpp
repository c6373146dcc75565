/*
 * Measures by seeking to the end and back: at position 30 of a 100-byte stream the result is 70,
 * and the position is restored.
 */
#include "toolkit/foundation/streams/stream_bytes.h"

#include <limits>

namespace vlt::toolkit {

std::int64_t stream_bytes_remaining(std::FILE* stream) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return std::numeric_limits<std::int64_t>::max();
  const long end = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0 || end < here) return std::numeric_limits<std::int64_t>::max();
  return end - here;
}

}  // namespace vlt::toolkit
