// Pseudo-atom records at the points of a point set, so that the record
// writers and the grid mappers can take points as atoms. The residue name
// tells which operation made them.

#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/molecules/geometry/point_sets.h"
#include "toolkit/molecules/atoms/record_arrays.h"

namespace vlt::toolkit {

namespace {

pdb_atom_record pseudo_atom(const float* point, const char* residue, int serial) {
  pdb_atom_record record{};
  record.x = point[0];
  record.y = point[1];
  record.z = point[2];
  set_field(record.chain, "A");
  set_field(record.atom_name, "O   ");
  set_field(record.residue_name, residue);
  record.residue_number = 1;
  record.serial_number = serial;
  record.record_kind = kRecordHetatm;
  return record;
}

// Every point, or with a selection only those whose entry is non-zero,
// numbered 1, 2, ... over the records written. The number written.
int fill_pseudo_atoms(pdb_atom_record* records, const float* points, const int* selection, int count,
                      const char* residue) {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    if (selection != nullptr && selection[i] == 0) continue;
    records[written] = pseudo_atom(points + 3 * static_cast<std::ptrdiff_t>(i), residue, written + 1);
    ++written;
  }
  return written;
}

bool points_usable(const float* points, int count, pdb_atom_record** records) {
  return records != nullptr && count >= 0 && (count == 0 || points != nullptr);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void points_to_water_atoms(int handle, const float* points, int count, pdb_atom_record** records) {
  if (!tk::points_usable(points, count, records)) return;
  pdb_atom_record* atoms = tk::record_array(handle, count, "atoms", nullptr);
  if (atoms == nullptr) return;
  tk::fill_pseudo_atoms(atoms, points, nullptr, count, "WAT");
  *records = atoms;
}

void points_to_pseudo_atoms(int handle, const float* points, int count, pdb_atom_record** records) {
  if (!tk::points_usable(points, count, records)) return;
  pdb_atom_record* atoms = tk::record_array(handle, count, "p_to_atoms", *records);
  if (atoms == nullptr) return;
  tk::fill_pseudo_atoms(atoms, points, nullptr, count, "VAT");
  *records = atoms;
}

int points_to_masked_pseudo_atoms(int handle, const float* points, const int* selection, int count,
                                  pdb_atom_record** records) {
  if (!tk::points_usable(points, count, records)) return 0;
  pdb_atom_record* atoms = tk::record_array(handle, count, "c_to_atoms", *records);
  if (atoms == nullptr) return 0;
  *records = atoms;
  return tk::fill_pseudo_atoms(atoms, points, selection, count, "CAT");
}
