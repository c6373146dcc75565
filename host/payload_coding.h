#pragma once
// bzip2 coding of whole payloads through the runtime's stream coders.

#include <cstdint>
#include <span>
#include <vector>

namespace vlt {

// Decodes one bzip2 stream. The output may not pass limit bytes (a larger
// output fails before it is copied); destination may be the input itself.
int DecompressBuffer(const void* data, std::uint64_t length, void* destination,
                     std::uint64_t* length_out, std::uint64_t limit);

// The same decoding into output, which grows only with the bytes the stream
// really gives, so a caller need not reserve limit bytes up front.
int DecompressToVector(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& output,
                       std::uint64_t limit);

// Encodes data as one bzip2 stream of the given block size into destination,
// which holds capacity bytes; fails when the stream does not fit.
int CompressBuffer(const void* data, std::uint64_t length, void* destination,
                   std::uint64_t* length_out, int block_size, std::uint64_t capacity);

}  // namespace vlt
