// The molecule object stream: tag 3, the 38 record words (little-endian,
// each pointer as a 32-bit slot of no meaning), then the molecule's memory
// table. The reader trusts no count, flag or byte total it reads: each is
// checked against the bytes that remain and against the arrays of the table
// read, and a refused stream leaves no molecule behind.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "toolkit/foundation/streams/little_endian_words.h"
#include "toolkit/foundation/streams/memory_table_stream.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/streams/stream_bytes.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

namespace {

using R = molecule_record;
using Word = std::int32_t R::*;

// 38 words of 4 bytes make 152 bytes, whatever the size of the record in memory, where pointers
// may be wider than a stream slot.
constexpr std::size_t kRecordBytes = 4 * kMoleculeRecordWords;

// The record's words in stream order; nullptr marks a pointer slot.
// clang-format off
constexpr std::array<Word, kMoleculeRecordWords> kWords = {
    nullptr,                &R::name_set,                                 // 0, 1
    nullptr,                &R::file_name_set,                            // 2, 3
    &R::spare_int,          &R::spare_int_set,                            // 4, 5
    &R::atom_number,        &R::atom_number_set,                          // 6, 7
    &R::bond_number,        &R::bond_number_set,                          // 8, 9
    &R::conformation_count, &R::current_conformation,                     // 10, 11
    nullptr,                &R::coordinates_set,                          // 12, 13
    nullptr,                &R::bonds_set,                                // 14, 15
    nullptr,                &R::atom_names_bytes,                         // 16, 17
    nullptr,                &R::residue_names_bytes,                      // 18, 19
    nullptr,                &R::chain_names_bytes,                        // 20, 21
    nullptr,                &R::residue_number_set,                       // 22, 23
    nullptr,                &R::sequence_number_set,                      // 24, 25
    nullptr,                &R::atom_type_set,                            // 26, 27
    nullptr,                &R::atom_mask_set,                            // 28, 29
    nullptr,                &R::element_set,                              // 30, 31
    nullptr,                &R::radii_set,                                // 32, 33
    nullptr,                &R::charges_set,                              // 34, 35
    nullptr,                &R::transform_set,                            // 36, 37
};
// clang-format on

constexpr std::array<Word, 15> kFlags = {
    &R::name_set,        &R::file_name_set, &R::spare_int_set,      &R::atom_number_set,     &R::bond_number_set,
    &R::coordinates_set, &R::bonds_set,     &R::residue_number_set, &R::sequence_number_set, &R::atom_type_set,
    &R::atom_mask_set,   &R::element_set,   &R::radii_set,          &R::charges_set,         &R::transform_set};

// How a set field's array must look: at least the bytes its counts ask for,
// and for a text or packed names a NUL that ends them inside the array.
// Longer is fine: an array keeps its length when the atom count is lowered.
enum class Shape { kText, kPackedNames, kPlain };

// Ties a field to the array it needs. One table drives both checks of a stream: first against the
// bytes left, then against the arrays really read.
struct ArrayRule {
  const char* array_name;
  Word flag;  // a set flag, or the byte total of packed names
  Shape shape;
  // The least number of bytes the array must have, worked out from the record's own counts.
  std::int64_t (*bytes)(const R&);
};

// Widens the atom count so that the per-atom sizes are worked out in 64 bits: 600000000 atoms at 4
// bytes need 2400000000, more than an int32 holds.
std::int64_t n_of(const R& r) { return r.atom_number; }

// A text asks for 1 byte, its NUL, as the record holds no length for it. Coordinates take 3 floats
// per atom and set, so 10 atoms in 2 sets need 12 * 2 * 10 = 240 bytes; a transform is 7 floats,
// 28 bytes.
constexpr std::array<ArrayRule, 15> kArrays = {{
    {"name", &R::name_set, Shape::kText, [](const R&) -> std::int64_t { return 1; }},
    {"file_name", &R::file_name_set, Shape::kText, [](const R&) -> std::int64_t { return 1; }},
    {"coordinates", &R::coordinates_set, Shape::kPlain,
     [](const R& r) { return std::int64_t{12} * r.conformation_count * n_of(r); }},
    {"bonds", &R::bonds_set, Shape::kPlain, [](const R& r) { return std::int64_t{12} * r.bond_number; }},
    {"atom_names", &R::atom_names_bytes, Shape::kPackedNames,
     [](const R& r) -> std::int64_t { return r.atom_names_bytes; }},
    {"residue_names", &R::residue_names_bytes, Shape::kPackedNames,
     [](const R& r) -> std::int64_t { return r.residue_names_bytes; }},
    {"chain_names", &R::chain_names_bytes, Shape::kPackedNames,
     [](const R& r) -> std::int64_t { return r.chain_names_bytes; }},
    {"residue_number", &R::residue_number_set, Shape::kPlain, [](const R& r) { return 4 * n_of(r); }},
    {"sequence_number", &R::sequence_number_set, Shape::kPlain, [](const R& r) { return 4 * n_of(r); }},
    {"atom_type", &R::atom_type_set, Shape::kPlain, [](const R& r) { return 4 * n_of(r); }},
    {"atom_mask", &R::atom_mask_set, Shape::kPlain, [](const R& r) { return 4 * n_of(r); }},
    {"element", &R::element_set, Shape::kPlain, [](const R& r) { return n_of(r); }},
    {"radii", &R::radii_set, Shape::kPlain, [](const R& r) { return 4 * n_of(r); }},
    {"charges", &R::charges_set, Shape::kPlain, [](const R& r) { return 4 * n_of(r); }},
    {"transform", &R::transform_set, Shape::kPlain, [](const R&) -> std::int64_t { return 28; }},
}};

bool put_word(std::FILE* stream, std::int32_t value) { return write_le32(stream, value); }

// Word 6, the atom count, is taken from bytes 24 to 27. The word must be below 38 to stay inside
// the buffer.
std::int32_t word_at(const std::array<unsigned char, kRecordBytes>& bytes, std::size_t word) {
  return static_cast<std::int32_t>(load_le32(bytes.data() + 4 * word));
}

// Always returns false, so a check can report its reason and fail in one return statement.
bool refuse(const char* why) {
  error_printf("molecule object stream refused: %s\n", why);
  return false;
}

bool refuse_array(const char* array_name, const char* why) {
  error_printf("molecule object stream refused: array %s %s\n", array_name, why);
  return false;
}

bool is_set(const R& record, const ArrayRule& rule) { return record.*rule.flag != 0; }

// The counts and flags of a record read, before any molecule is made.
bool record_agrees(const R& record, std::int64_t remaining) {
  // The three byte totals are not in kFlags, as they may hold values well above 1; their sign is
  // checked below.
  for (const Word flag : kFlags)
    if (record.*flag != 0 && record.*flag != 1) return refuse("a set flag is neither 0 nor 1");
  // Negative values have to go before the size rules run, since a negative size would pass the
  // comparison with the bytes that remain.
  if (record.atom_number < 0 || record.bond_number < 0 || record.atom_names_bytes < 0 ||
      record.residue_names_bytes < 0 || record.chain_names_bytes < 0)
    return refuse("a count or byte total is negative");
  // At least one coordinate set must exist, and the current one is counted from 1: with 3 sets, 1
  // to 3 are accepted.
  if (record.conformation_count < 1 || record.current_conformation < 1 ||
      record.current_conformation > record.conformation_count)
    return refuse("the coordinate sets do not agree");
  // A cheap early test that stops absurd counts before a molecule is made. With 1000 bytes left,
  // one set of 100 atoms is refused because it needs 1200. Arrays are tested one at a time, not as
  // a sum; arrays_agree later looks at what was really read.
  for (const ArrayRule& rule : kArrays)
    if (is_set(record, rule) && rule.bytes(record) > remaining)
      return refuse_array(rule.array_name, "is longer than the stream holds");
  return true;
}

// Every set field has its array in the table read, as long as its count asks.
bool arrays_agree(const R& record, int handle) {
  // Relies on record_agrees having passed, so counts and totals are not negative here.
  for (const ArrayRule& rule : kArrays) {
    if (!is_set(record, rule)) continue;
    const auto* data = static_cast<const char*>(get_named_array(rule.array_name, handle));
    if (data == nullptr) return refuse_array(rule.array_name, "is not in the memory table");
    // An element size of 1 makes the stored length a byte count, comparable with the rule's bytes.
    const std::int64_t stored = stored_elements(handle, data, 1);
    const std::int64_t wanted = rule.bytes(record);
    if (stored < wanted) return refuse_array(rule.array_name, "is shorter than its count");
    // The NUL may stand anywhere in the stored array, so the whole of it is searched and not just
    // the 1 byte the rule asks for.
    if (rule.shape == Shape::kText && std::memchr(data, '\0', static_cast<std::size_t>(stored)) == nullptr)
      return refuse_array(rule.array_name, "has no end");
    // wanted is at least 1 here, because the field is set and its total is not negative, and the
    // length test above keeps the index inside the array. The number of texts is not compared with
    // the atom count.
    if (rule.shape == Shape::kPackedNames && data[wanted - 1] != '\0')
      return refuse_array(rule.array_name, "has no end");
  }
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Returns -1 for a bad handle, 0 for a null stream or a failed write, and 1 when everything went
// out. A failure may leave part of the object in the stream.
int vq_write_molecule(std::FILE* stream, int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (stream == nullptr) return 0;
  bool written = tk::put_word(stream, tk::kMoleculeTag);
  // Pointer slots go out as 0, so no memory address reaches the stream. After the first failed
  // word the && skips the writes that remain.
  for (const tk::Word word : tk::kWords) written = written && tk::put_word(stream, word == nullptr ? 0 : record->*word);
  written = written && write_memory_table(stream, handle) == 1;
  return written ? 1 : 0;
}

// The caller must have consumed the tag already, as reading starts at the first record word.
int vq_read_molecule(std::FILE* stream) {
  if (stream == nullptr) return 0;
  std::array<unsigned char, tk::kRecordBytes> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    tk::refuse("the stream ends inside the molecule record");
    return 0;
  }
  // The record is built aside, with the pointers left null, and reaches the molecule only after
  // both checks have passed.
  tk::molecule_record staged{};
  for (std::size_t i = 0; i < tk::kWords.size(); ++i)
    if (tk::kWords[i] != nullptr) staged.*tk::kWords[i] = tk::word_at(bytes, i);
  // The remaining bytes are measured after the record has been read, so they cover the memory
  // table alone.
  if (!tk::record_agrees(staged, tk::stream_bytes_remaining(stream))) return 0;

  // From here on a molecule exists, so each refusal below has to delete it before returning 0.
  const int handle = vq_make_molecule();
  if (handle == 0) return 0;
  if (read_memory_table(stream, handle) != 1) {
    tk::refuse("its memory table could not be read");
    vq_delete_molecule(handle);
    return 0;
  }
  // Checks the staged record against the new molecule's table while that molecule still has its
  // starting record.
  if (!tk::arrays_agree(staged, handle)) {
    vq_delete_molecule(handle);
    return 0;
  }
  *tk::molecule_record_of(handle) = staged;
  // The staged pointers are null; this fills those of the set fields from the arrays just read.
  relink_molecule_arrays(handle);
  return handle;
}
