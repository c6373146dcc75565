#pragma once
// Named arrays of atom records in a handle's memory table.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// The named array for count records, reusing old when it is an array of the
// table large enough. nullptr when the handle has no table, or when a strict
// table hands back an old pointer it does not know: that array's room is
// unknown, so nothing may be written into it.
pdb_atom_record* record_array(int handle, int count, const char* name, pdb_atom_record* old);

}  // namespace vlt::toolkit
