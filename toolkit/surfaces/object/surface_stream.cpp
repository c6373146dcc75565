// The surface object stream: object number 5, the 56 record words
// (little-endian, each pointer as a 32-bit slot of no meaning), then the
// surface's memory table. The reader trusts no count, flag or index it reads:
// counts are checked against the bytes that remain, every set field against
// the array the table read holds, and every vertex, triangle and edge number
// against the counts; a refused stream leaves no surface behind.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "toolkit/foundation/streams/little_endian_words.h"
#include "toolkit/foundation/streams/memory_table_stream.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/streams/stream_bytes.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

using R = surface_record;
using Word = std::int32_t R::*;

// 56 words of 4 bytes make 224 bytes. The size is fixed by the stream form and not taken from
// sizeof, since real pointers may be wider than a 32-bit slot.
constexpr std::size_t kRecordBytes = 4 * kSurfaceRecordWords;
constexpr std::size_t kResolutionWord = 32;

// The record's integer words in stream order; nullptr marks a pointer slot,
// the resolution (word 32) and the reserved words, all handled apart.
// clang-format off
constexpr std::array<Word, kSurfaceRecordWords> kWords = {
    nullptr,                &R::name_set,                     // 0, 1
    &R::vertex_count,       &R::vertex_count_set,             // 2, 3
    nullptr,                &R::vertices_set,                 // 4, 5
    &R::triangle_count,     &R::triangle_count_set,           // 6, 7
    nullptr,                &R::triangles_set,                // 8, 9
    nullptr,                &R::normals_set,                  // 10, 11
    nullptr,                &R::face_normals_set,             // 12, 13
    nullptr,                &R::potential_set,                // 14, 15
    nullptr,                &R::distance_set,                 // 16, 17
    nullptr,                &R::curvature_set,                // 18, 19
    nullptr,                &R::atoms_set,                    // 20, 21
    nullptr,                &R::color_set,                    // 22, 23
    nullptr,                &R::vertex_flood_set,             // 24, 25
    nullptr,                &R::triangle_flood_set,           // 26, 27
    nullptr,                &R::vertex_clique_total,          // 28, 29
    nullptr,                &R::triangle_clique_total,        // 30, 31
    nullptr,                &R::resolution_set,               // 32, 33
    &R::molecule,           &R::molecule_set,                 // 34, 35
    nullptr,                &R::triangle_triangles_set,       // 36, 37
    nullptr,                &R::vertex_triangles_set,         // 38, 39
    nullptr,                &R::vertex_triangles_index_set,   // 40, 41
    nullptr,                &R::vertex_vertices_count,        // 42, 43
    nullptr,                &R::vertex_vertices_index_count,  // 44, 45
    nullptr,                nullptr,                          // 46, 47
    nullptr,                nullptr,                          // 48, 49
    nullptr,                &R::triangle_edges_set,           // 50, 51
    nullptr,                &R::edge_count,                   // 52, 53
    nullptr,                nullptr,                          // 54, 55
};
// clang-format on

constexpr std::array<Word, 20> kFlags = {
    &R::name_set,           &R::vertex_count_set,      &R::vertices_set,         &R::triangle_count_set,
    &R::triangles_set,      &R::normals_set,           &R::face_normals_set,     &R::potential_set,
    &R::distance_set,       &R::curvature_set,         &R::atoms_set,            &R::color_set,
    &R::vertex_flood_set,   &R::triangle_flood_set,    &R::resolution_set,       &R::molecule_set,
    &R::triangle_triangles_set, &R::vertex_triangles_set, &R::vertex_triangles_index_set, &R::triangle_edges_set};

// The numbers an array's values must lie in; kAny for values that name
// nothing of the surface.
enum class Range { kAny, kText, kVertex, kTriangle, kTriangleOrNone, kEdgeOrNone, kEdges, kGroupStarts };

// Ties an array's tag to the word that says it is set, the length the counts demand and the limits
// on its values. record_agrees and arrays_agree both walk this table, so an array missing from it
// would be read without any check.
struct ArrayRule {
  const char* tag;
  Word flag;  // a set flag, total or count; non-zero means set
  std::int64_t (*values)(const R&);  // 32-bit values (bytes for the name) the counts ask for
  Range range;
};

// Widens the count before the rules multiply it, so that 3V for V = 1,000,000,000 is 3,000,000,000
// and does not overflow.
std::int64_t v_of(const R& r) { return r.vertex_count; }
std::int64_t t_of(const R& r) { return r.triangle_count; }

// clang-format off
constexpr std::array<ArrayRule, 21> kArrays = {{
    {"name", &R::name_set, [](const R&) -> std::int64_t { return 1; }, Range::kText},
    {"vertices", &R::vertices_set, [](const R& r) { return 3 * v_of(r); }, Range::kAny},
    {"triangles", &R::triangles_set, [](const R& r) { return 3 * t_of(r); }, Range::kVertex},
    {"normals", &R::normals_set, [](const R& r) { return 3 * v_of(r); }, Range::kAny},
    {"face_normals", &R::face_normals_set, [](const R& r) { return 3 * t_of(r); }, Range::kAny},
    {"potential", &R::potential_set, v_of, Range::kAny},
    {"distance", &R::distance_set, v_of, Range::kAny},
    {"curvature", &R::curvature_set, v_of, Range::kAny},
    {"atoms", &R::atoms_set, v_of, Range::kAny},
    {"color", &R::color_set, v_of, Range::kAny},
    {"vertex_flood", &R::vertex_flood_set, v_of, Range::kAny},
    {"vertex_clique", &R::vertex_clique_total, v_of, Range::kAny},
    {"triangle_flood", &R::triangle_flood_set, t_of, Range::kAny},
    {"triangle_clique", &R::triangle_clique_total, t_of, Range::kAny},
    {"vertex_triangles", &R::vertex_triangles_set, [](const R& r) { return 3 * t_of(r); }, Range::kTriangle},
    {"vertex_triangles_index", &R::vertex_triangles_index_set, [](const R& r) { return v_of(r) + 1; },
     Range::kGroupStarts},
    {"vertex_vertices", &R::vertex_vertices_count, [](const R& r) -> std::int64_t { return r.vertex_vertices_count; },
     Range::kVertex},
    {"vertex_vertices_index", &R::vertex_vertices_index_count, [](const R& r) { return v_of(r) + 1; },
     Range::kGroupStarts},
    {"triangle_triangles", &R::triangle_triangles_set, [](const R& r) { return 3 * t_of(r); },
     Range::kTriangleOrNone},
    {"triangle_edges", &R::triangle_edges_set, [](const R& r) { return 3 * t_of(r); }, Range::kEdgeOrNone},
    {"edge_list", &R::edge_count, [](const R& r) { return 4 * std::int64_t{r.edge_count}; }, Range::kEdges},
}};
// clang-format on

std::int64_t array_bytes(const ArrayRule& rule, const R& r) {
  // The name is measured in bytes and the rest in 4-byte values: V = 10 asks for 120 bytes of
  // vertices, and 7 edges of four words ask for 112 bytes. The name's rule asks for 1 byte, room
  // for the NUL.
  return rule.range == Range::kText ? rule.values(r) : 4 * rule.values(r);
}

// Returns false so that a check can queue its message and fail in one statement.
bool refuse(const char* why) {
  error_printf("surface object stream refused: %s\n", why);
  return false;
}

bool refuse_array(const char* tag, const char* why) {
  error_printf("surface object stream refused: array %s %s\n", tag, why);
  return false;
}

// The counts and flags of a record read, before any surface is made.
bool record_agrees(const R& r, std::int64_t remaining) {
  // The plain flags must be exactly 0 or 1. Totals and counts that double as set tests may be
  // larger, so they are tested for sign below.
  for (const Word flag : kFlags)
    if (r.*flag != 0 && r.*flag != 1) return refuse("a set flag is neither 0 nor 1");
  // Negative counts are refused before array_bytes is used, so the lengths worked out from here on
  // are never negative.
  if (r.vertex_count < 0 || r.triangle_count < 0 || r.vertex_clique_total < 0 || r.triangle_clique_total < 0 ||
      r.vertex_vertices_count < 0 || r.vertex_vertices_index_count < 0 || r.edge_count < 0)
    return refuse("a count or total is negative");
  if (r.vertex_vertices_count != r.vertex_vertices_index_count)
    return refuse("the two vertex neighbour counts differ");
  // An early test against absurd counts, made before anything is allocated: with 1000 bytes left,
  // a set vertices array at V = 100 needs 1200 bytes and is refused. Each array is compared by
  // itself, not their sum; the exact lengths are tested in arrays_agree once the table has been
  // read.
  for (const ArrayRule& rule : kArrays)
    if (r.*rule.flag != 0 && array_bytes(rule, r) > remaining)
      return refuse_array(rule.tag, "is longer than the stream holds");
  return true;
}

// The range is half open: low is admitted and high is not. A low of -1 admits the mark for "none",
// and an empty span passes.
bool all_within(std::span<const std::int32_t> values, std::int64_t low, std::int64_t high) {
  for (const std::int32_t v : values)
    if (v < low || v >= high) return false;
  return true;
}

// Group starts rise from 0 and end within the array they index.
bool group_starts_agree(std::span<const std::int32_t> starts, std::int64_t end) {
  // For V = 3 and an end of 6, the starts 0, 2, 5, 6 agree, while 0, 5, 2, 6 fall back and are
  // refused. Equal neighbours are allowed and mean an empty group. The first being 0, the last at
  // most end and no step down together keep the starts in between in range too.
  if (starts.empty() || starts.front() != 0 || starts.back() > end) return false;
  for (std::size_t i = 1; i < starts.size(); ++i)
    if (starts[i] < starts[i - 1]) return false;
  return true;
}

// Each edge is four words: two vertices, a triangle, and a second triangle that may be -1.
bool edges_agree(std::span<const std::int32_t> words, const R& r) {
  // The bound e + 3 keeps the four reads inside the span, whatever its length.
  for (std::size_t e = 0; e + 3 < words.size(); e += 4) {
    if (!all_within(words.subspan(e, 2), 0, r.vertex_count)) return false;
    // The first triangle is required and the second is optional: with T = 8, the pair 5, -1 passes
    // and the pair -1, 5 is refused.
    if (words[e + 2] < 0 || words[e + 2] >= r.triangle_count) return false;
    if (words[e + 3] < -1 || words[e + 3] >= r.triangle_count) return false;
  }
  return true;
}

// Applies the limits of one rule, using the counts of the staged record.
bool range_agrees(const ArrayRule& rule, std::span<const std::int32_t> values, const R& r) {
  switch (rule.range) {
    case Range::kVertex: return all_within(values, 0, r.vertex_count);
    case Range::kTriangle: return all_within(values, 0, r.triangle_count);
    case Range::kTriangleOrNone: return all_within(values, -1, r.triangle_count);
    case Range::kEdgeOrNone: return all_within(values, -1, r.edge_count);
    case Range::kEdges: return edges_agree(values, r);
    case Range::kGroupStarts: {
      // Two index arrays share this range, and the tag tells which array the groups divide:
      // vertex_triangles with 3T values, so 12 for T = 4, or vertex_vertices with its own count.
      const bool of_triangles = std::strcmp(rule.tag, "vertex_triangles_index") == 0;
      return group_starts_agree(values, of_triangles ? 3 * t_of(r) : r.vertex_vertices_count);
    }
    // Arrays of kAny hold floats or numbers that refer to nothing in the surface, so their
    // contents are not examined. Text does not get this far, as arrays_agree deals with it first.
    default: return true;
  }
}

// Every set field has its array in the table read, as long as its counts ask
// and holding only numbers of things the surface has.
bool arrays_agree(const R& r, int handle) {
  for (const ArrayRule& rule : kArrays) {
    // A field that is not set needs no array, and one that is in the table all the same is not
    // examined.
    if (r.*rule.flag == 0) continue;
    const auto* data = static_cast<const unsigned char*>(get_named_array(rule.tag, handle));
    if (data == nullptr) return refuse_array(rule.tag, "is not in the memory table");
    const std::int64_t stored = array_used_bytes(handle, data);
    // An array longer than its counts ask is accepted; a shorter one would let later reads run
    // past its end.
    if (stored < array_bytes(rule, r)) return refuse_array(rule.tag, "is shorter than its count");
    if (rule.range == Range::kText) {
      // The search covers the bytes stored, not the 1 byte the rule asks for, so a name of any
      // length is accepted if it ends inside its array.
      if (std::memchr(data, '\0', static_cast<std::size_t>(stored)) == nullptr)
        return refuse_array(rule.tag, "has no end");
      continue;
    }
    // The span covers just the values the counts ask for, which the length test above has shown to
    // be present; spare values at the end are not looked at.
    const std::span<const std::int32_t> values(reinterpret_cast<const std::int32_t*>(data),
                                               static_cast<std::size_t>(rule.values(r)));
    if (!range_agrees(rule, values, r)) return refuse_array(rule.tag, "names a vertex, triangle or edge not there");
  }
  return true;
}

// Builds the record from the raw bytes without touching the object system. Word i starts at byte 4
// * i, so vertex_count, word 2, comes from bytes 8 to 11. The pointer slots and reserved words of
// the stream are ignored and stay null or 0.
R staged_record(const std::array<unsigned char, kRecordBytes>& bytes) {
  R record{};
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (kWords[i] != nullptr) record.*kWords[i] = static_cast<std::int32_t>(load_le32(bytes.data() + 4 * i));
  // The resolution is a float, so its 32 bits are carried over unchanged rather than converted as
  // an integer.
  record.resolution = std::bit_cast<float>(load_le32(bytes.data() + 4 * kResolutionWord));
  return record;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Returns 1 when everything was written, 0 for a null stream or a failed write, and -1 for a bad
// handle. A failure part way leaves the words already written in the stream.
int vq_write_surface(std::FILE* stream, int handle) {
  const tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  if (stream == nullptr) return 0;
  bool written = tk::write_le32(stream, tk::kSurfaceTag);
  for (std::size_t i = 0; i < tk::kWords.size(); ++i) {
    // Words without an entry are written as 0, so no memory address reaches the stream; the
    // resolution is among them and gets its bits on the next line.
    std::int32_t word = tk::kWords[i] == nullptr ? 0 : record->*tk::kWords[i];
    if (i == tk::kResolutionWord) word = std::bit_cast<std::int32_t>(record->resolution);
    // Once a write has failed, the && skips the later ones, and the memory table below is skipped
    // too.
    written = written && tk::write_le32(stream, word);
  }
  written = written && write_memory_table(stream, handle) == 1;
  return written ? 1 : 0;
}

// The caller has already read the object number. The record is staged in a local variable and
// checked, then the memory table is read into a new surface and checked against it, and only then
// does the staged record replace the empty one.
int vq_read_surface(std::FILE* stream) {
  if (stream == nullptr) return 0;
  std::array<unsigned char, tk::kRecordBytes> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    tk::refuse("the stream ends inside the surface record");
    return 0;
  }
  const tk::surface_record staged = tk::staged_record(bytes);
  // At this point no surface exists yet, so a refusal has nothing to undo.
  if (!tk::record_agrees(staged, tk::stream_bytes_remaining(stream))) return 0;

  const int handle = vq_make_surface();
  if (handle == 0) return 0;
  // The table is read into the surface's own memory table, so the surface has to exist first; from
  // here on, each refusal deletes it again.
  if (read_memory_table(stream, handle) != 1) {
    tk::refuse("its memory table could not be read");
    vq_delete_surface(handle);
    return 0;
  }
  // The staged record is passed because the one in the object system is still zeroed, and with its
  // flags at 0 every array would be skipped.
  if (!tk::arrays_agree(staged, handle)) {
    vq_delete_surface(handle);
    return 0;
  }
  *tk::surface_record_of(handle) = staged;
  // The staged pointers are null, so this must follow the assignment; done before it, the links
  // would be overwritten.
  relink_surface_arrays(handle);
  return handle;
}
