#pragma once
// The 36-byte atom record every flat atom array of the toolkit is made of.
// The same bytes are the atom record of the binary molecule files, so no
// field may move: the static_asserts hold the layout.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct pdb_atom_record {
  float x;  // Angstrom
  float y;
  float z;
  char chain[2];         // one character and a terminator
  char atom_name[5];     // up to 4 characters and a terminator
  char residue_name[4];  // up to 3 characters and a terminator
  char spare;            // byte 23: never written or read by the toolkit
  std::int32_t residue_number;
  std::int32_t serial_number;
  std::int32_t record_kind;  // one of the kRecord kinds below
};

static_assert(sizeof(pdb_atom_record) == 36);
static_assert(offsetof(pdb_atom_record, chain) == 12);
static_assert(offsetof(pdb_atom_record, atom_name) == 14);
static_assert(offsetof(pdb_atom_record, residue_name) == 19);
static_assert(offsetof(pdb_atom_record, residue_number) == 24);
static_assert(offsetof(pdb_atom_record, serial_number) == 28);
static_assert(offsetof(pdb_atom_record, record_kind) == 32);

namespace vlt::toolkit {

inline constexpr std::int32_t kRecordNone = 0;
inline constexpr std::int32_t kRecordAtom = 1;
inline constexpr std::int32_t kRecordHetatm = 2;
inline constexpr std::int32_t kRecordTer = 3;
inline constexpr std::int32_t kRecordConect = 4;

// A name field's text: up to its terminator, and never past the field's room
// for characters, so a field filled without a terminator is still bounded.
template <std::size_t N>
std::string_view field_text(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N - 1 && field[length] != '\0') ++length;
  return {field, length};
}

// Stores text in a name field cut to the field's room, zero-filled after it.
template <std::size_t N>
void set_field(char (&field)[N], std::string_view text) {
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), length);
}

// The separator record the readers make of a TER line.
inline pdb_atom_record ter_record() {
  pdb_atom_record record{};
  set_field(record.atom_name, "TER");
  set_field(record.residue_name, "TER");
  set_field(record.chain, "T");
  record.record_kind = kRecordTer;
  return record;
}

// Splitting goes by the atom name alone, whatever the record kind says.
inline bool is_ter_record(const pdb_atom_record& record) { return field_text(record.atom_name).starts_with("TER"); }

}  // namespace vlt::toolkit
