#pragma once
// The text grid file writer behind write_grid_file's text mode.

#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

// Batches above this are refused: the blank line alone would be 13 bytes
// per value of the batch.
inline constexpr int kMaxGridTextBatch = 1 << 20;

// 1 when written; 0 after a queued error (batch below 1 or above the cap,
// bad counts, missing values) or "Cannot open file %s\n" on standard output.
int write_text_grid(const plain_grid& grid, const char* path, int batch);

}  // namespace vlt::toolkit
