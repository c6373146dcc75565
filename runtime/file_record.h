#pragma once
// Operations on a v3File record whose descriptor is valid, shared inside the
// file layer. They skip the null and state checks of the public entry points
// so that opening and deleting can use them before the record is marked open.

#include <cstdint>

#include "runtime/file_operations.h"

namespace v3file {

// Opens the record as v3FileOpen does, adding extra_system_flags to the
// system's open; the errno of a failed system open goes into system_error.
int openRecord(v3File& file, const char* path, std::uint32_t flags, std::uint32_t lock,
               int extra_system_flags, int& system_error);

int seekTo(v3File& file, std::uint64_t offset);
int writeAt(v3File& file, std::uint64_t& count, const void* data, std::uint64_t length);
int systemSize(const v3File& file, std::uint64_t& size);

// Overwrites everything from offset to the end with zero bytes; a file that
// is not a regular file is left alone.
int zeroFill(v3File& file, std::uint64_t offset);

// Zero fill from length, then the system's cut, then the position moves there.
int cutTo(v3File& file, std::uint64_t length);

inline int descriptor(const v3File& file) { return static_cast<int>(file.handle); }

inline constexpr std::uint64_t kTransferLimit = std::uint64_t{1} << 31;

}  // namespace v3file
