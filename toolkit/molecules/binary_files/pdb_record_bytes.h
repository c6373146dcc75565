#pragma once
// The 36-byte atom record as the binary molecule files hold it, written and
// read field by field: x, y, z, chain[2], atom_name[5], residue_name[4], a
// spare byte, residue_number, serial_number, record_kind, little-endian.

#include <cstdint>

#include "toolkit/molecules/file_io/little_endian_bytes.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

inline constexpr std::int64_t kPdbRecordBytes = 36;

// Each name field is written up to its terminator and zero-filled after it;
// the spare byte is written as 0.
void put_pdb_record(ByteSink& sink, const pdb_atom_record& record);

// A name field read without a terminator inside it is cut to the field's
// room, so every record handed on is terminated; the spare byte reads as 0.
bool take_pdb_record(ByteCursor& cursor, pdb_atom_record& record);

}  // namespace vlt::toolkit
