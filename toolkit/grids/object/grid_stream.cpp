// The grid object stream: per field its i32 set flag, then the value when
// the flag is set, every word little-endian. The reader stages the whole
// stream before it touches the object, so a short or inconsistent stream
// leaves the grid as it was; node arrays are read in bounded chunks, so a
// count the stream cannot back never sizes an allocation.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <vector>

#include "toolkit/foundation/streams/little_endian_words.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/file_io/binary_file_io.h"
#include "toolkit/molecules/file_io/little_endian_bytes.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// One chunk is 16384 words of 4 bytes, 65536 bytes.
constexpr std::size_t kChunkWords = 16384;

// The stream form of the record; the node count of the arrays as they are
// written.
bool stream_bytes(const grid_record& record, ByteSink& sink) {
  // The name has no length word: a set name takes kGridNameLength bytes, and stage_stream reads
  // back that same count.
  sink.put_i32(record.name_set);
  if (record.name_set != 0) sink.put_bytes(record.name, kGridNameLength);
  // The order of this table and of the counts below is the stream's layout. stage_stream reads the
  // fields in the same order, so a change here needs the same change there.
  const std::pair<float, std::int32_t> floats[] = {{record.x_midpoint, record.x_midpoint_set},
                                                   {record.y_midpoint, record.y_midpoint_set},
                                                   {record.z_midpoint, record.z_midpoint_set},
                                                   {record.spacing, record.spacing_set}};
  for (const auto& [value, set] : floats) {
    // An unset field takes one word in the stream, a set one two.
    sink.put_i32(set);
    if (set != 0) sink.put_f32(value);
  }
  const std::pair<std::int32_t, std::int32_t> counts[] = {{record.x_dimension, record.x_dimension_set},
                                                          {record.y_dimension, record.y_dimension_set},
                                                          {record.z_dimension, record.z_dimension_set}};
  for (const auto& [value, set] : counts) {
    sink.put_i32(set);
    if (set != 0) sink.put_i32(value);
  }
  // The stream carries no word for n. The reader works it out again with the same function from
  // the dimensions it has staged, which is why those come before the arrays.
  const std::int64_t n = grid_record_node_count(record);
  // A set array holds N elements; one that cannot is not written as set.
  const bool floats_held = record.floats_set == 0 || n == 0 || record.floats != nullptr;
  // With n at 0 a null pointer passes, because the loops below then touch no element.
  const bool integers_held = record.integers_set == 0 || n == 0 || record.integers != nullptr;
  // The same limit as in stage_stream, so an array written here is not turned away there for its
  // size. Without a set array n does not matter.
  const bool arrays_fit = (record.floats_set == 0 && record.integers_set == 0) || n <= kMaxGridNodes;
  // By now the sink already holds the name and the scalar fields, so after false the caller has to
  // drop its contents.
  if (!floats_held || !integers_held || !arrays_fit) return false;
  sink.put_i32(record.floats_set);
  if (record.floats_set != 0)
    for (std::int64_t i = 0; i < n; ++i) sink.put_f32(record.floats[i]);
  sink.put_i32(record.integers_set);
  if (record.integers_set != 0)
    for (std::int64_t i = 0; i < n; ++i) sink.put_i32(record.integers[i]);
  sink.put_i32(record.orientation_set);
  if (record.orientation_set != 0)
    for (const float value : record.orientation) sink.put_f32(value);
  return true;
}

// Reads the stream in units of one word and does not own or close it. The single-word readers
// assign their result only after a complete read.
class StreamWords {
 public:
  explicit StreamWords(std::FILE* stream) : stream_(stream) {}

  // Anything short of count bytes is a failure, though the bytes that did arrive are already in
  // out.
  bool bytes(void* out, std::size_t count) { return std::fread(out, 1, count, stream_) == count; }
  bool word(std::uint32_t& value) {
    unsigned char b[4];
    if (!bytes(b, 4)) return false;
    value = load_le32(b);
    return true;
  }
  bool i32(std::int32_t& value) {
    std::uint32_t bits = 0;
    if (!word(bits)) return false;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  // The word's bits become the float with no numeric conversion: 0x3F800000 gives 1.0.
  bool f32(float& value) {
    std::uint32_t bits = 0;
    if (!word(bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
  }
  // count words, read a chunk at a time so the vector grows only with data.
  bool words(std::int64_t count, std::vector<std::uint32_t>& out) {
    std::vector<unsigned char> chunk;
    // The size of out is the progress counter, so out has to come in empty. A count of 40000 is
    // read as 16384, 16384 and 7232 words; a count of 0 reads nothing and succeeds.
    while (static_cast<std::int64_t>(out.size()) < count) {
      const auto take = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(kChunkWords), count - static_cast<std::int64_t>(out.size())));
      chunk.resize(4 * take);
      if (!bytes(chunk.data(), chunk.size())) return false;
      ByteCursor cursor(chunk);
      for (std::size_t i = 0; i < take; ++i) {
        std::uint32_t value = 0;
        cursor.take_u32(value);
        out.push_back(value);
      }
    }
    return true;
  }

 private:
  std::FILE* stream_;
};

// Node words stay raw 32-bit patterns here until fresh_array turns them into the element type.
// Nothing in it belongs to the grid object yet, so dropping it undoes a failed read.
struct StagedGrid {
  grid_record record{};
  std::vector<std::uint32_t> floats;
  std::vector<std::uint32_t> integers;
};

template <class T>
bool flagged(StreamWords& in, std::int32_t& flag, T& value) {
  // With a zero flag no value word follows, and value keeps what it held before the call.
  if (!in.i32(flag)) return false;
  if (flag == 0) return true;
  if constexpr (std::is_same_v<T, float>)
    return in.f32(value);
  else
    return in.i32(value);
}

// The reason the stream is refused, or nothing when it is read in full.
std::optional<const char*> stage_stream(StreamWords& in, StagedGrid& staged) {
  constexpr const char* kShort = "the stream ends before the grid is complete";
  grid_record& r = staged.record;
  if (!in.i32(r.name_set) || (r.name_set != 0 && !in.bytes(r.name, kGridNameLength))) return kShort;
  // The chain is evaluated left to right and stops at the first failure, so the order of its terms
  // is the order in which words leave the stream.
  if (!flagged(in, r.x_midpoint_set, r.x_midpoint) || !flagged(in, r.y_midpoint_set, r.y_midpoint) ||
      !flagged(in, r.z_midpoint_set, r.z_midpoint) || !flagged(in, r.spacing_set, r.spacing) ||
      !flagged(in, r.x_dimension_set, r.x_dimension) || !flagged(in, r.y_dimension_set, r.y_dimension) ||
      !flagged(in, r.z_dimension_set, r.z_dimension))
    return kShort;
  const std::int64_t n = grid_record_node_count(r);
  if (!in.i32(r.floats_set)) return kShort;
  // Tested before any node is read. It also keeps the word count small enough for the int casts in
  // fresh_array.
  if (r.floats_set != 0 && n > kMaxGridNodes) return "the grid has too many nodes";
  if (r.floats_set != 0 && !in.words(n, staged.floats)) return kShort;
  if (!in.i32(r.integers_set)) return kShort;
  if (r.integers_set != 0 && n > kMaxGridNodes) return "the grid has too many nodes";
  if (r.integers_set != 0 && !in.words(n, staged.integers)) return kShort;
  if (!in.i32(r.orientation_set)) return kShort;
  // The flag sits in the loop condition: an unset orientation reads nothing and keeps its earlier
  // elements.
  for (int i = 0; r.orientation_set != 0 && i < 9; ++i)
    if (!in.f32(r.orientation[i])) return kShort;
  return std::nullopt;
}

// A fresh named array of the read words; the old one stays in the table.
template <class T>
T* fresh_array(int handle, const char* name, const std::vector<std::uint32_t>& words) {
  // A set array of a grid with no nodes gets a null pointer, the form stream_bytes accepts when n
  // is 0.
  if (words.empty()) return nullptr;
  auto* array = static_cast<T*>(
      malloc_Z_array(handle, static_cast<int>(words.size()), static_cast<int>(sizeof(T)), name, nullptr));
  if (array == nullptr) return nullptr;
  for (std::size_t i = 0; i < words.size(); ++i) array[i] = std::bit_cast<T>(words[i]);
  return array;
}

// Always 0, so a caller can queue the reason and return in one statement; -1 is kept for a bad
// handle.
int refuse_stream(const char* routine, const char* reason) {
  refuse_grid_call(routine, reason);
  return 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The record is turned into bytes in full before the stream is touched, so a missing array writes
// nothing. A short fwrite can still leave part of the grid in the stream.
int write_grid_record(std::FILE* stream, int handle) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (stream == nullptr) return tk::refuse_stream("write_grid_record", "no stream");
  tk::ByteSink sink;
  if (!tk::stream_bytes(*record, sink)) return tk::refuse_stream("write_grid_record", "a set array is missing");
  const std::vector<unsigned char>& bytes = sink.bytes();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
    return tk::refuse_stream("write_grid_record", "the stream refused the grid");
  return 1;
}

int read_grid_record(std::FILE* stream, int handle) {
  if (tk::checked_grid(handle) == nullptr) return -1;
  if (stream == nullptr) return tk::refuse_stream("read_grid_record", "no stream");
  tk::StagedGrid staged;
  // Staging starts from a copy of the present record, so a field the stream marks as unset keeps
  // its old value or pointer and only its flag changes.
  staged.record = *tk::grid_record_of(handle);
  tk::StreamWords in(stream);
  if (const auto reason = tk::stage_stream(in, staged)) return tk::refuse_stream("read_grid_record", *reason);
  // The arrays are made only once the whole stream has been accepted. The record is looked up
  // again for the final store, so no record pointer is held across these allocations.
  if (staged.record.floats_set != 0) staged.record.floats = tk::fresh_array<float>(handle, "floats", staged.floats);
  if (staged.record.integers_set != 0)
    staged.record.integers = tk::fresh_array<std::int32_t>(handle, "integers", staged.integers);
  *tk::grid_record_of(handle) = staged.record;
  return 1;
}

// A refused stream leaves no grid behind: the handle is 0 again.
int vq_read_grid_stream(std::FILE* stream, int* handle) {
  const int grid = vq_make_grid();
  const int result = read_grid_record(stream, grid);
  if (result != 1) vq_delete_grid(grid);
  if (handle != nullptr) *handle = result == 1 ? grid : 0;
  return result;
}

int vq_write_grid_stream(std::FILE* stream, int handle) { return write_grid_record(stream, handle); }

// A refused file leaves no grid behind: the handle is 0 again.
int vq_read_grid_file(const char* path, int* handle) {
  // Both pointers are needed here, whereas vq_read_grid_stream accepts a null handle.
  if (path == nullptr || handle == nullptr) return 0;
  tk::RegisteredFile file(path, "rb");
  if (!file) {
    std::printf("Cannot open file %s\n", path);
    return 0;
  }
  *handle = vq_make_grid();
  int result = read_grid_record(file.get(), *handle);
  // read_grid_record takes exactly the grid's bytes, so the next read must meet the end of the
  // file. The stream version has no such test, and grids can follow one another in a stream.
  if (result == 1 && std::fgetc(file.get()) != EOF)
    result = tk::refuse_stream("vq_read_grid_file", "the file holds more than one grid");
  if (result != 1) {
    // When trailing bytes are the reason, the object has already been filled, so it is deleted as
    // a whole.
    vq_delete_grid(*handle);
    *handle = 0;
  }
  return result;
}

int vq_write_grid_file(const char* path, int handle) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (path == nullptr) return 0;
  tk::ByteSink sink;
  // The bytes are complete before the path is opened, so a grid that cannot be written leaves an
  // existing file alone.
  if (!tk::stream_bytes(*record, sink)) return tk::refuse_stream("vq_write_grid_file", "a set array is missing");
  switch (tk::write_binary_file(path, sink.bytes())) {
    case tk::WriteOutcome::written:
      return 1;
    case tk::WriteOutcome::not_opened:
      std::printf("Cannot open file %s\n", path);
      return 0;
    case tk::WriteOutcome::failed:
      return 0;
  }
  // The switch has no default; this covers a value outside the three outcomes, which would
  // otherwise run off the end of the function.
  return 0;
}
