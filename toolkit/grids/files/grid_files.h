#pragma once
// Grid files of a plain grid: a binary form (nine little-endian header
// words, then the arrays its content kind names) that is written and read,
// and a text form for people and plotting tools that is only written.
//
// Binary layout: centre x, y, z, spacing, inverse spacing (f32), nx, ny, nz,
// content kind (i32); from byte 36 kind 1 N f32 values, kind 2 N i32
// integers, kind 3 N integers then N values; any other kind nothing.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

inline constexpr int kGridFileHeaderBytes = 36;
inline constexpr int kGridValuesKind = 1;
inline constexpr int kGridIntegersKind = 2;
inline constexpr int kGridBothKind = 3;

// Mode codes of write_grid_file.
inline constexpr int kGridBinaryMode = 1;
inline constexpr int kGridTextMode = 2;

// The byte length a binary grid file with these counts and kind must have;
// nothing when a count is negative or the arrays could not be held.
std::int64_t grid_file_length(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::int32_t kind);

}  // namespace vlt::toolkit

// Mode 1 writes the binary form with the last argument as content kind,
// mode 2 the text form in batches of the last argument; another mode writes
// nothing and gives 1. 1 when written; 0 after "Cannot open file %s\n" on
// standard output, or after a queued error for a grid that cannot be
// written (missing array, bad counts, batch below 1) - no file is left then.
int write_grid_file(int owner, plain_grid grid, int mode, const char* path, int kind_or_batch);

// Reads a binary grid file into the grid, each array a fresh named array
// "grid" of the owner's table; name is left as it was. 1; 0 with the grid
// unchanged after "Cannot open file %s\n" through vq_printf at the owner's
// verbosity, or after a queued error for a file whose header and length
// disagree (checked before anything is allocated).
int read_grid_file(int owner, plain_grid* grid, const char* path);
