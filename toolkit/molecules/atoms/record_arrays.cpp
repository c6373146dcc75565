/*
 * Gets a named record array from malloc_Z_array, then checks that an old pointer handed back
 * unchanged really has room for the records.
 */
#include "toolkit/molecules/atoms/record_arrays.h"

#include <cstdint>

#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

pdb_atom_record* record_array(int handle, int count, const char* name, pdb_atom_record* old) {
  if (count < 0) return nullptr;
  auto* records = static_cast<pdb_atom_record*>(malloc_Z_array(handle, count, sizeof(pdb_atom_record), name, old));
  if (records == nullptr) return nullptr;
  const std::int64_t needed = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(pdb_atom_record));
  // Needed bytes are computed in 64 bits so that a large count cannot overflow.
  if (records == old && array_used_bytes(handle, records) < needed) return nullptr;
  return records;
}

}  // namespace vlt::toolkit
