// The binary grid file: nine little-endian header words, then the arrays the
// content kind names, written and read field by field. The reader checks
// the header's counts and the file's length against each other before it
// allocates any array, and refuses a file of any other length.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/files/grid_files.h"
#include "toolkit/grids/files/grid_text_file.h"
#include "toolkit/molecules/file_io/binary_file_io.h"
#include "toolkit/molecules/file_io/little_endian_bytes.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// A kind for which both tests are false names no array; its file is the header alone.
bool kind_has_values(std::int32_t kind) { return kind == kGridValuesKind || kind == kGridBothKind; }
bool kind_has_integers(std::int32_t kind) { return kind == kGridIntegersKind || kind == kGridBothKind; }

struct FileHeader {
  float centre[3] = {0.0F, 0.0F, 0.0F};
  float spacing = 0.0F;
  float inverse_spacing = 0.0F;
  std::int32_t counts[3] = {0, 0, 0};
  std::int32_t kind = 0;
};

// The order of the takes is the file's layout and must match the puts in write_binary. After the
// first failed take the rest are skipped and nothing is returned.
std::optional<FileHeader> take_header(ByteCursor& cursor) {
  FileHeader header;
  bool ok = true;
  for (float& value : header.centre) ok = ok && cursor.take_f32(value);
  ok = ok && cursor.take_f32(header.spacing) && cursor.take_f32(header.inverse_spacing);
  for (std::int32_t& value : header.counts) ok = ok && cursor.take_i32(value);
  ok = ok && cursor.take_i32(header.kind);
  if (!ok) return std::nullopt;
  return header;
}

std::int64_t header_node_count(const FileHeader& header) {
  plain_grid counts{};
  counts.nx = header.counts[0];
  counts.ny = header.counts[1];
  counts.nz = header.counts[2];
  // Capped because grid_file_length does not look at the node count when the kind names no array,
  // so such a header can still carry counts beyond the limit.
  return std::min<std::int64_t>(grid_node_count(counts), kMaxGridNodes);
}

// The bytes from the stream's position to its end, when the stream can tell.
std::optional<std::int64_t> bytes_left(std::FILE* stream) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return std::nullopt;
  const long end = std::ftell(stream);
  // The seek back matters: the caller goes on to read the data from the position it had.
  if (end < 0 || std::fseek(stream, here, SEEK_SET) != 0) return std::nullopt;
  return end - here;
}

// Exactly count bytes, read in bounded chunks so that the buffer grows only
// with data the stream holds; nothing when it holds fewer or more.
std::optional<std::vector<unsigned char>> read_exactly(std::FILE* stream, std::int64_t count) {
  constexpr std::int64_t kChunk = 1 << 16;
  std::vector<unsigned char> bytes;
  while (static_cast<std::int64_t>(bytes.size()) < count) {
    const std::size_t start = bytes.size();
    // For 150000 bytes the chunks are 65536, 65536 and 18928.
    const auto take = static_cast<std::size_t>(std::min(kChunk, count - static_cast<std::int64_t>(start)));
    bytes.resize(start + take);
    if (std::fread(bytes.data() + start, 1, take, stream) != take) return std::nullopt;
  }
  // A byte after the expected end means that the file is longer than its header says. This also
  // catches it on streams where bytes_left could not tell.
  if (std::fgetc(stream) != EOF) return std::nullopt;
  return bytes;
}

// Creates the array under owner and fills it from the cursor, which moves on by 4 bytes per
// element. Arrays must therefore be taken in the order they lie in the file. The takes go
// unchecked because the caller sized the data from the same header.
template <class T>
T* take_array(int owner, ByteCursor& cursor, int count) {
  auto* array = static_cast<T*>(malloc_Z_array(owner, count, static_cast<int>(sizeof(T)), "grid", nullptr));
  for (int i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>)
      cursor.take_f32(array[i]);
    else
      cursor.take_i32(array[i]);
  }
  return array;
}

// Returns the 0 that read_grid_file gives on failure, so a refusal there is a single return
// statement.
int refuse_file(const char* reason) {
  refuse_grid_call("read_grid_file", reason);
  return 0;
}

// Both refusals come before write_binary_file is called, so a grid that is refused leaves the path
// untouched.
int write_binary(const plain_grid& grid, const char* path, std::int32_t kind) {
  std::printf("writing BINARY grid file\n");
  const std::int64_t length = grid_file_length(grid.nx, grid.ny, grid.nz, kind);
  const std::int64_t n = grid_node_count(grid);
  if (length < 0) {
    refuse_grid_call("write_grid_file", "the grid's node counts cannot be written");
    return 0;
  }
  // A grid of no nodes may have null arrays, as no element of them is read.
  if (n > 0 && ((kind_has_values(kind) && grid.values == nullptr) ||
                (kind_has_integers(kind) && grid.integers == nullptr))) {
    refuse_grid_call("write_grid_file", "the grid lacks an array its content kind names");
    return 0;
  }
  // The whole file is gathered in memory and handed over in one call.
  ByteSink sink;
  for (const float value : grid.centre) sink.put_f32(value);
  sink.put_f32(grid.spacing);
  sink.put_f32(grid.inverse_spacing);
  sink.put_i32(grid.nx);
  sink.put_i32(grid.ny);
  sink.put_i32(grid.nz);
  sink.put_i32(kind);
  // With both arrays the integers come first; read_grid_file takes them in the same order.
  if (kind_has_integers(kind))
    for (std::int64_t i = 0; i < n; ++i) sink.put_i32(grid.integers[i]);
  if (kind_has_values(kind))
    for (std::int64_t i = 0; i < n; ++i) sink.put_f32(grid.values[i]);
  switch (write_binary_file(path, sink.bytes())) {
    case WriteOutcome::written:
      return 1;
    case WriteOutcome::not_opened:
      std::printf("Cannot open file %s\n", path);
      return 0;
    case WriteOutcome::failed:
      return 0;
  }
  return 0;
}

}  // namespace

// A zero count is a grid of no nodes, which can be written; a negative one,
// or arrays that a named array could not hold, cannot.
std::int64_t grid_file_length(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::int32_t kind) {
  if (nx < 0 || ny < 0 || nz < 0) return -1;
  const int arrays = (kind_has_values(kind) ? 1 : 0) + (kind_has_integers(kind) ? 1 : 0);
  // An unfamiliar kind is not an error here: it counts as a header without arrays, whatever the
  // node counts.
  if (arrays == 0) return kGridFileHeaderBytes;
  plain_grid counts{};
  counts.nx = nx;
  counts.ny = ny;
  counts.nz = nz;
  // The count saturates rather than overflows, and is bounded here.
  const std::int64_t n = grid_node_count(counts);
  if (n > kMaxGridNodes) return -1;
  // Both element types take 4 bytes, so 24 nodes with both arrays add 4 * 24 * 2 = 192 bytes to
  // the header.
  return kGridFileHeaderBytes + 4 * n * arrays;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_grid_file(int /*owner*/, plain_grid grid, int mode, const char* path, int kind_or_batch) {
  // An unknown mode writes nothing and still reports success, even when the path is null.
  if (mode != tk::kGridBinaryMode && mode != tk::kGridTextMode) return 1;
  if (path == nullptr) {
    tk::refuse_grid_call("write_grid_file", "no path");
    return 0;
  }
  // In binary mode the last argument is the content kind; in text mode it goes to the text writer
  // as it is.
  if (mode == tk::kGridBinaryMode) return tk::write_binary(grid, path, kind_or_batch);
  return tk::write_text_grid(grid, path, kind_or_batch);
}

// The grid is filled only after every check has passed, so a call that returns 0 leaves it as it
// was. The new arrays belong to owner's memory table.
int read_grid_file(int owner, plain_grid* grid, const char* path) {
  if (grid == nullptr || path == nullptr) return 0;
  tk::RegisteredFile file(path, "rb");
  if (!file) {
    vq_printf(owner, "Cannot open file %s\n", path);
    return 0;
  }
  unsigned char head[tk::kGridFileHeaderBytes];
  if (std::fread(head, 1, sizeof(head), file.get()) != sizeof(head))
    return tk::refuse_file("the file is shorter than its header");
  tk::ByteCursor head_cursor(head);
  const std::optional<tk::FileHeader> header = tk::take_header(head_cursor);
  const std::int64_t length = tk::grid_file_length(header->counts[0], header->counts[1], header->counts[2],
                                                   header->kind);
  if (length < 0) return tk::refuse_file("the header's node counts name no grid that can be read");
  const std::int64_t data_bytes = length - tk::kGridFileHeaderBytes;
  const std::optional<std::int64_t> left = tk::bytes_left(file.get());
  // Where the length can be told, a mismatch is refused before any data is read; otherwise
  // read_exactly finds it while reading.
  if (left && *left != data_bytes) return tk::refuse_file("the file's length does not match its header");
  const std::optional<std::vector<unsigned char>> data = tk::read_exactly(file.get(), data_bytes);
  if (!data) return tk::refuse_file("the file's length does not match its header");
  file.close();

  // The length check bounded the count of any array the kind names.
  const int n = static_cast<int>(tk::header_node_count(*header));
  tk::ByteCursor cursor(*data);
  std::int32_t* integers = nullptr;
  float* values = nullptr;
  // Integers before values, as the one cursor runs through the data in file order. An array that
  // the kind does not name, or that would have no nodes, stays null.
  if (n > 0 && tk::kind_has_integers(header->kind)) integers = tk::take_array<std::int32_t>(owner, cursor, n);
  if (n > 0 && tk::kind_has_values(header->kind)) values = tk::take_array<float>(owner, cursor, n);
  for (int axis = 0; axis < 3; ++axis) grid->centre[axis] = header->centre[axis];
  grid->spacing = header->spacing;
  grid->inverse_spacing = header->inverse_spacing;
  grid->nx = header->counts[0];
  grid->ny = header->counts[1];
  grid->nz = header->counts[2];
  // The previous pointers are overwritten, not released; arrays the grid held before remain the
  // caller's concern. The kind is not stored, so null pointers are what shows which arrays the
  // file had.
  grid->values = values;
  grid->integers = integers;
  return 1;
}
