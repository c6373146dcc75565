// The text grid file: a header of geometry lines, then the float values in
// node order, B per line, each as "%12.5e " (13 characters). The whole text
// is built first and written in one piece, so a refusal leaves no file.

#include "toolkit/grids/files/grid_text_file.h"

#include <cstdio>
#include <string>

#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/molecules/file_io/text_file_output.h"

namespace vlt::toolkit {

namespace {

constexpr int kValueWidth = 13;

// What snprintf put in the buffer; a line is never longer than the buffer.
void append_formatted(std::string& text, const char* buffer, int length) {
  if (length > 0) text.append(buffer, static_cast<std::size_t>(length));
}

std::string text_header(const plain_grid& grid, int batch) {
  std::string text = "Ascii Grid file\n\n";
  char line[160];
  append_formatted(text, line,
                   std::snprintf(line, sizeof(line), "Grid spacing = %10.5f\n", static_cast<double>(grid.spacing)));
  append_formatted(text, line,
                   std::snprintf(line, sizeof(line), "Grid center  = %10.5f %10.5f %10.5f\n",
                                 static_cast<double>(grid.centre[0]), static_cast<double>(grid.centre[1]),
                                 static_cast<double>(grid.centre[2])));
  append_formatted(text, line,
                   std::snprintf(line, sizeof(line), "Grid size    = %d %d %d\n", grid.nx, grid.ny, grid.nz));
  text += "\n";
  append_formatted(text, line, std::snprintf(line, sizeof(line), "Grid values in batches of %d\n", batch));
  return text;
}

bool refuse_text(const char* reason) {
  refuse_grid_call("write_grid_file", reason);
  return false;
}

bool text_grid_writable(const plain_grid& grid, int batch) {
  if (batch < 1) return refuse_text("the batch size must be at least 1");
  if (batch > kMaxGridTextBatch) return refuse_text("the batch size is too large");
  if (grid.nx < 0 || grid.ny < 0 || grid.nz < 0) return refuse_text("the grid's node counts cannot be written");
  const std::int64_t n = grid_node_count(grid);
  if (n > kMaxGridNodes) return refuse_text("the grid has too many nodes");
  if (n > 0 && grid.values == nullptr) return refuse_text("the grid has no values");
  return true;
}

}  // namespace

int write_text_grid(const plain_grid& grid, const char* path, int batch) {
  if (!text_grid_writable(grid, batch)) return 0;
  std::string text = text_header(grid, batch);
  // The first pending line is the blank one of the table.
  text.append(static_cast<std::size_t>(kValueWidth) * static_cast<std::size_t>(batch) + 2, ' ');
  const std::int64_t n = grid_node_count(grid);
  char value[64];
  for (std::int64_t node = 0; node < n; ++node) {
    if (node % batch == 0) text += "\n";
    append_formatted(text, value,
                     std::snprintf(value, sizeof(value), "%12.5e ", static_cast<double>(grid.values[node])));
  }
  text += "\n";
  return write_text_file(path, text);
}

}  // namespace vlt::toolkit
