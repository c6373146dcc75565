/*
 * Converts an atom record to and from its fixed run of bytes one field at a time, so struct
 * padding never enters the data. Writer and reader share no layout table: the order of calls in
 * one must mirror the other, and the field sizes must still add up to kPdbRecordBytes (12 + 2 + 5
 * + 4 + 1 + 12 = 36).
 */
#include "toolkit/molecules/binary_files/pdb_record_bytes.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace vlt::toolkit {

namespace {

template <std::size_t N>
void put_name(ByteSink& sink, const char (&field)[N]) {
  std::array<char, N> bytes{};
  const std::string_view text = field_text(field);
  text.copy(bytes.data(), text.size());
  sink.put_bytes(bytes.data(), N);
}

template <std::size_t N>
bool take_name(ByteCursor& cursor, char (&field)[N]) {
  std::array<char, N> bytes{};
  if (!cursor.take_bytes(bytes.data(), N)) return false;
  const std::string_view raw(bytes.data(), N);
  // Without a NUL, find gives npos and substr takes all N bytes.
  set_field(field, raw.substr(0, raw.find('\0')));
  return true;
}

}  // namespace

void put_pdb_record(ByteSink& sink, const pdb_atom_record& record) {
  sink.put_f32(record.x);
  sink.put_f32(record.y);
  sink.put_f32(record.z);
  put_name(sink, record.chain);
  put_name(sink, record.atom_name);
  put_name(sink, record.residue_name);
  constexpr char kSpare = 0;
  sink.put_bytes(&kSpare, 1);
  sink.put_i32(record.residue_number);
  sink.put_i32(record.serial_number);
  sink.put_i32(record.record_kind);
}

bool take_pdb_record(ByteCursor& cursor, pdb_atom_record& record) {
  if (cursor.remaining() < kPdbRecordBytes) return false;
  // The fields land in a local record first, so a failed read leaves the caller's record as it
  // was.
  pdb_atom_record read{};
  char spare = 0;
  const bool taken =
      cursor.take_f32(read.x) && cursor.take_f32(read.y) && cursor.take_f32(read.z) && take_name(cursor, read.chain) &&
      take_name(cursor, read.atom_name) && take_name(cursor, read.residue_name) && cursor.take_bytes(&spare, 1) &&
      cursor.take_i32(read.residue_number) && cursor.take_i32(read.serial_number) && cursor.take_i32(read.record_kind);
  if (taken) record = read;
  return taken;
}

}  // namespace vlt::toolkit
