// Writing and reading "binary_pdb" and "delphi_binary_pdb" files. Both
// directions check the same rules, so a writer never makes a file its
// reader refuses.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/file_io/binary_file_io.h"
#include "toolkit/molecules/binary_files/binary_pdb.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/binary_files/pdb_record_bytes.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

enum class Form { plain, delphi };

const char* form_name(Form form) { return form == Form::plain ? "binary_pdb" : "delphi_binary_pdb"; }

// Why a file, or a writer's arguments, make no valid file; null when they do.
using Fault = const char*;

// Name k runs from offsets[k] to the terminator just before offsets[k + 1].
Fault names_fault(std::span<const int> offsets, const char* characters) {
  // offsets must hold at least one entry; both callers pass group count + 1 of them.
  if (offsets[0] != 0) return "the first name offset is not 0";
  // All offsets first: only rising offsets keep the look-ups inside the block.
  for (std::size_t k = 0; k + 1 < offsets.size(); ++k)
    if (offsets[k + 1] <= offsets[k]) return "the name offsets do not rise";
  // With names "a.pdb" and "b" the offsets are 0, 6 and 8, and the terminators must stand at
  // characters 5 and 7. With a single offset the loop does not run, so characters may then be
  // null.
  for (std::size_t k = 1; k < offsets.size(); ++k)
    if (characters[offsets[k] - 1] != '\0') return "a name has no terminator";
  return nullptr;
}

// The records must also fit one array of a memory table.
Fault counts_fault(std::span<const int> counts) {
  // Starting from 0 also refuses a negative first count. Equal neighbours pass and mean a group
  // without records: counts 3, 3, 7 describe groups of 3, 0 and 4.
  int previous = 0;
  for (const int count : counts) {
    if (count < previous) return "the cumulative counts fall";
    previous = count;
  }
  // Since the counts do not fall, the last is the largest and one test covers them all. The limit
  // also keeps the record bytes within an int, which the size line in write_form relies on.
  if (previous > INT_MAX / kPdbRecordBytes) return "the records are too many for one array";
  return nullptr;
}

// Counts are cumulative, so the last one is the total; without groups there are no records.
int record_total(std::span<const int> counts) { return counts.empty() ? 0 : counts.back(); }

// A writer's arguments under one roof. The pointers are borrowed from the caller and nothing here
// is freed. Radii stand before charges, as in the file.
struct WriterParts {
  int group_count;
  const char* characters;
  const int* offsets;
  const pdb_atom_record* records;
  const int* counts;
  const float* radii;  // delphi form only
  const float* charges;
};

// The order matters: each check makes the reads of the next one valid. The group count is known
// not to be negative before it sizes a span, pointers are tested before they are followed, and the
// counts are checked before their last entry is taken as the total.
Fault parts_fault(const WriterParts& parts, Form form) {
  if (parts.group_count < 0) return "the group count is negative";
  if (parts.offsets == nullptr || (parts.group_count > 0 && (parts.characters == nullptr || parts.counts == nullptr)))
    return "an array is missing";
  const auto n = static_cast<std::size_t>(parts.group_count);
  if (const Fault fault = names_fault({parts.offsets, n + 1}, parts.characters)) return fault;
  // Null counts get this far only with zero groups, where the span is empty.
  const std::span<const int> counts(parts.counts, parts.counts == nullptr ? 0 : n);
  if (const Fault fault = counts_fault(counts)) return fault;
  // Missing records, radii or charges are a fault only when there is at least one record to write.
  const bool values_missing = form == Form::delphi && (parts.radii == nullptr || parts.charges == nullptr);
  if (record_total(counts) > 0 && (parts.records == nullptr || values_missing)) return "an array is missing";
  return nullptr;
}

// Expects parts that parts_fault has passed, and lays them out in the order in which parse takes
// them. Any change of order or width here needs the same change there.
std::vector<unsigned char> file_bytes(const WriterParts& parts, Form form) {
  const auto n = static_cast<std::size_t>(parts.group_count);
  const std::span<const int> counts(parts.counts, parts.counts == nullptr ? 0 : n);
  const auto total = static_cast<std::size_t>(record_total(counts));
  ByteSink sink;
  sink.put_i32(parts.group_count);
  for (std::size_t k = 0; k <= n; ++k) sink.put_i32(parts.offsets[k]);
  // The last offset is the end of the last name, and so the length of the whole name block.
  sink.put_bytes(parts.characters, static_cast<std::size_t>(parts.offsets[n]));
  for (const int count : counts) sink.put_i32(count);
  for (std::size_t i = 0; i < total; ++i) put_pdb_record(sink, parts.records[i]);
  if (form == Form::delphi) {
    for (std::size_t i = 0; i < total; ++i) sink.put_f32(parts.radii[i]);
    for (std::size_t i = 0; i < total; ++i) sink.put_f32(parts.charges[i]);
  }
  return std::move(sink.bytes());
}

// The arguments are checked and the whole file is built in memory before write_binary_file is
// called, so refused arguments never reach the path.
int write_form(const char* path, const WriterParts& parts, Form form) {
  if (const Fault fault = parts_fault(parts, form)) {
    error_printf("%s file %s not written: %s\n", form_name(form), path != nullptr ? path : "", fault);
    return 0;
  }
  const WriteOutcome outcome = write_binary_file(path, file_bytes(parts, form));
  // Only a failed open is reported here; any other failed outcome just returns 0.
  if (outcome == WriteOutcome::not_opened) std::printf("Cannot open file %s\n", path != nullptr ? path : "");
  if (outcome != WriteOutcome::written) return 0;
  if (form == Form::plain) {
    const int n = parts.group_count;
    const std::span<const int> counts(parts.counts, parts.counts == nullptr ? 0 : static_cast<std::size_t>(n));
    // The byte sizes of the four parts after the group count: offsets, names, counts and records.
    // Two groups with 8 name characters print 12, 8 and 8, then the record bytes.
    std::printf("in binary write: %d %d %d %d\n", 4 * n + 4, parts.offsets[n], 4 * n,
                static_cast<int>(kPdbRecordBytes) * record_total(counts));
  }
  return 1;
}

// A parsed file, held apart from the handle's table until all of it has been accepted. Radii and
// charges stay empty for the plain form.
struct Contents {
  std::vector<int> offsets;
  std::vector<char> characters;
  std::vector<int> counts;
  std::vector<pdb_atom_record> records;
  std::vector<float> radii;
  std::vector<float> charges;
};

// Each take checks that the file holds the part before making room for it.
bool take_ints(ByteCursor& cursor, std::int64_t count, std::vector<int>& values) {
  // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 10 bytes
  // left, 2 values pass and 3 are refused. The count must not be negative, which parse ensures.
  // After this test the single takes need no check of their own.
  if (count > cursor.remaining() / 4) return false;
  values.resize(static_cast<std::size_t>(count));
  for (int& value : values) cursor.take_i32(value);
  return true;
}

bool take_floats(ByteCursor& cursor, std::int64_t count, std::vector<float>& values) {
  if (count > cursor.remaining() / 4) return false;
  values.resize(static_cast<std::size_t>(count));
  for (float& value : values) cursor.take_f32(value);
  return true;
}

bool take_records(ByteCursor& cursor, std::int64_t count, std::vector<pdb_atom_record>& records) {
  // The same test by whole records: a record cut off by the end of the file refuses the lot.
  if (count > cursor.remaining() / kPdbRecordBytes) return false;
  records.resize(static_cast<std::size_t>(count));
  for (pdb_atom_record& record : records) take_pdb_record(cursor, record);
  return true;
}

// Lets parse record the reason and return the empty result in one statement.
std::optional<Contents> refused(Fault& fault, Fault why) {
  fault = why;
  return std::nullopt;
}

// Prints the group count (and, for the delphi form, the name characters) as
// soon as it is read.
std::optional<Contents> parse(std::span<const unsigned char> bytes, Form form, int handle, Fault& fault) {
  // Parts are taken in file order because each size comes from an earlier part: the group count
  // sizes the offsets, the last offset the name block, and the last count the records. Each size
  // is checked before it is used.
  ByteCursor cursor(bytes);
  Contents contents;
  std::int32_t n = 0;
  if (!cursor.take_i32(n)) return refused(fault, "the file ends before its group count");
  vq_printf(handle, "number of files = %d\n", n);
  if (n < 0) return refused(fault, "the group count is negative");
  // The sum is formed in 64 bits: a group count of 2147483647 would overflow an int when 1 is
  // added.
  if (!take_ints(cursor, std::int64_t{n} + 1, contents.offsets))
    return refused(fault, "the file ends inside the name offsets");
  const int characters = contents.offsets.back();
  if (form == Form::delphi) vq_printf(handle, "number of characters = %d\n", characters);
  // The last offset is still unchecked file data here. A negative one would turn into a huge size
  // in the resize below.
  if (characters < 0 || characters > cursor.remaining()) return refused(fault, "the file ends inside the name block");
  contents.characters.resize(static_cast<std::size_t>(characters));
  cursor.take_bytes(contents.characters.data(), contents.characters.size());
  // Needs the name block in place, since it looks at the terminators. The block is as long as the
  // last offset, so rising offsets all fall inside it.
  if (const Fault why = names_fault(contents.offsets, contents.characters.data())) return refused(fault, why);
  if (!take_ints(cursor, n, contents.counts)) return refused(fault, "the file ends inside the counts");
  if (const Fault why = counts_fault(contents.counts)) return refused(fault, why);
  const int total = record_total(contents.counts);
  if (!take_records(cursor, total, contents.records)) return refused(fault, "the file ends inside the records");
  // The left side of && runs first, which keeps the reads in file order, radii before charges.
  if (form == Form::delphi &&
      !(take_floats(cursor, total, contents.radii) && take_floats(cursor, total, contents.charges)))
    return refused(fault, "the file ends inside the radii or charges");
  // Bytes after the last part are not looked at, so a delphi file read as plain is accepted and
  // its radii and charges are left unread.
  return contents;
}

// Tells whether hand_back can allocate the values as one table array; it passes their number as an
// int. Empty vectors pass because nothing is allocated for them.
template <class T>
bool fits_table(const std::vector<T>& values) {
  return values.empty() || table_count(static_cast<std::int64_t>(values.size()), sizeof(T)).has_value();
}

// An array the caller holds is re-allocated only when it is one of the
// table's: anything else would be handed back unchanged, or written over.
template <class T>
T* held_array(int handle, T* pointer) {
  // A null pointer, or one the table has no entry for, comes back as null, and hand_back then
  // allocates a fresh array.
  MemoryTable* table = pointer == nullptr ? nullptr : table_of(handle);
  return table != nullptr && entry_at(*table, pointer) != nullptr ? pointer : nullptr;
}

// A named array holding the values, re-allocated over old when given; null,
// with old freed, for no values.
template <class T>
T* hand_back(int handle, const std::vector<T>& values, const char* name, T* old) {
  // This must come first: both the free and the re-allocation below act on old and need a pointer
  // the table knows.
  old = held_array(handle, old);
  if (values.empty()) {
    if (old != nullptr) free_Z_array(handle, old);
    return nullptr;
  }
  auto* array = static_cast<T*>(malloc_Z_array(handle, static_cast<int>(values.size()), sizeof(T), name, old));
  if (array != nullptr) std::copy(values.begin(), values.end(), array);
  return array;
}

// Where read_form puts its results. The plain reader passes null for radii and charges, and they
// are not touched then.
struct ReaderOutputs {
  file_name_list* names;
  pdb_atom_record** records;
  int** counts;
  float** radii;  // delphi form only
  float** charges;
};

// Missing output pointers are refused before the handle is looked up, and both before the file is
// opened. Everything is then read and checked in local storage, so a refused file leaves the
// caller's outputs and the names record unchanged.
int read_form(int handle, const char* path, Form form, const ReaderOutputs& out) {
  if (out.names == nullptr || out.records == nullptr || out.counts == nullptr) return 0;
  if (form == Form::delphi && (out.radii == nullptr || out.charges == nullptr)) return 0;
  if (find_memory_table(handle) < 0) return -1;
  std::optional<std::vector<unsigned char>> bytes;
  {
    // The inner block ends the file object's life once the bytes are in memory, before parsing
    // starts.
    RegisteredFile file(path, "rb");
    if (!file) {
      vq_printf(handle, "Cannot open file %s\n", path != nullptr ? path : "");
      return 0;
    }
    bytes = read_to_end(file.get());
  }
  if (!bytes) {
    error_printf("reading %s failed\n", path);
    return 0;
  }
  Fault fault = nullptr;
  const std::optional<Contents> contents = parse(*bytes, form, handle, fault);
  if (!contents) {
    error_printf("%s file %s refused: %s\n", form_name(form), path, fault);
    return 0;
  }
  // All six arrays are tested before the first is handed back; testing them one by one would leave
  // some outputs replaced and others not.
  if (!(fits_table(contents->offsets) && fits_table(contents->characters) && fits_table(contents->counts) &&
        fits_table(contents->records) && fits_table(contents->radii) && fits_table(contents->charges)))
    return 0;

  // The count is the number of groups, one less than the number of offsets.
  out.names->count = static_cast<std::int32_t>(contents->counts.size());
  // Only the two name arrays are re-allocated over what the caller held. The others are given null
  // as their old array, so the caller's earlier pointers are overwritten without being freed.
  out.names->offsets = hand_back(handle, contents->offsets, "flist.pos", out.names->offsets);
  out.names->characters = hand_back(handle, contents->characters, "flist.file", out.names->characters);
  *out.counts = hand_back<int>(handle, contents->counts, "alist", nullptr);
  *out.records = hand_back<pdb_atom_record>(handle, contents->records, "atoms", nullptr);
  if (form == Form::delphi) {
    *out.radii = hand_back<float>(handle, contents->radii, "radii", nullptr);
    *out.charges = hand_back<float>(handle, contents->charges, "charge", nullptr);
  }
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_binary_pdb(const char* path, int group_count, const char* name_characters, const int* name_offsets,
                     const pdb_atom_record* records, const int* cumulative_counts) {
  return tk::write_form(path,
                        {group_count, name_characters, name_offsets, records, cumulative_counts, nullptr, nullptr},
                        tk::Form::plain);
}

int write_delphi_binary_pdb(const char* path, int group_count, const char* name_characters, const int* name_offsets,
                            const pdb_atom_record* records, const int* cumulative_counts, const float* charges,
                            const float* radii) {
  // The initializer follows the field order of WriterParts, so radii and charges change places
  // against the parameter list. Both are float pointers, and the compiler would not notice a
  // mix-up.
  return tk::write_form(path, {group_count, name_characters, name_offsets, records, cumulative_counts, radii, charges},
                        tk::Form::delphi);
}

int read_binary_pdb(int handle, const char* path, file_name_list* names, pdb_atom_record** records,
                    int** cumulative_counts) {
  return tk::read_form(handle, path, tk::Form::plain, {names, records, cumulative_counts, nullptr, nullptr});
}

int read_delphi_binary_pdb(int handle, const char* path, file_name_list* names, pdb_atom_record** records,
                           int** cumulative_counts, float** radii, float** charges) {
  // Here radii come before charges in the parameters too, unlike in write_delphi_binary_pdb.
  return tk::read_form(handle, path, tk::Form::delphi, {names, records, cumulative_counts, radii, charges});
}
