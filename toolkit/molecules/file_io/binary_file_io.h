#pragma once
// Whole binary files through the open-file registry: read in one piece so
// that every length a file claims can be checked against the bytes it has,
// and written in one piece so that a refused or failed write leaves no
// half-written file behind.

#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace vlt::toolkit {

// The bytes from the stream's position to its end; nullopt on a read error.
std::optional<std::vector<unsigned char>> read_to_end(std::FILE* stream);

enum class WriteOutcome { written, not_opened, failed };

// A path the caller has open in the registry is written to and left open;
// otherwise the file is created (truncated) and closed. On not_opened the
// caller reports the path its own way; on failed an error is queued and a
// regular file made here is removed again.
WriteOutcome write_binary_file(const char* path, std::span<const unsigned char> bytes);

}  // namespace vlt::toolkit
