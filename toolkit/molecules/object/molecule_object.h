#pragma once
// The molecule object: one record per molecule in the object system (type 3),
// every array a named array in the molecule's own memory table. The record's
// pointers are caches of those arrays; the table owns them.

#include <cstdint>
#include <cstdio>

#include "toolkit/foundation/object_system/object_system.h"

namespace vlt::toolkit {

inline constexpr int kMoleculeTag = 3;
inline constexpr const char* kMoleculeTypeName = "molecule";
inline constexpr int kMoleculeGrowth = 100;

// Fields in their stream order. Counts, flags and byte totals are signed
// 32-bit; a name field's byte total (each name's length + 1, summed) is its
// set flag. In memory the pointers are real pointers; the object stream
// writes each as a 32-bit slot of no meaning.
struct molecule_record {
  char* name;
  std::int32_t name_set;
  char* file_name;
  std::int32_t file_name_set;
  std::int32_t spare_int;
  std::int32_t spare_int_set;
  std::int32_t atom_number;
  std::int32_t atom_number_set;
  std::int32_t bond_number;
  std::int32_t bond_number_set;
  std::int32_t conformation_count;
  std::int32_t current_conformation;  // 1-based
  float* coordinates;                 // conformation_count * atom_number * 3
  std::int32_t coordinates_set;
  std::int32_t* bonds;  // bond_number * 3: atom, atom (0-based), order
  std::int32_t bonds_set;
  char* atom_names;
  std::int32_t atom_names_bytes;
  char* residue_names;
  std::int32_t residue_names_bytes;
  char* chain_names;
  std::int32_t chain_names_bytes;
  std::int32_t* residue_number;
  std::int32_t residue_number_set;
  std::int32_t* sequence_number;
  std::int32_t sequence_number_set;
  std::int32_t* atom_type;
  std::int32_t atom_type_set;
  std::int32_t* atom_mask;  // 0 left out, non-zero selected
  std::int32_t atom_mask_set;
  char* element;  // one code byte per atom
  std::int32_t element_set;
  float* radii;  // Angstrom
  std::int32_t radii_set;
  float* charges;  // elementary charges
  std::int32_t charges_set;
  float* transform;  // quaternion w, x, y, z; translation x, y, z
  std::int32_t transform_set;
};

using MoleculeRecord = molecule_record;

inline constexpr int kMoleculeRecordWords = 38;

// The record of a live molecule; nullptr for a handle that names no molecule
// (also one of another type). Valid until the next molecule is made or deleted.
inline molecule_record* molecule_record_of(int handle) { return object_record<molecule_record>(handle, kMoleculeTag); }

// As molecule_record_of, printing "illegitimate handle!: %d\n" through
// vq_printf with handle 0 when the handle names no molecule.
molecule_record* checked_molecule(int handle);

// Registers the molecule type when the object system does not know it yet.
void ensure_molecule_type();

}  // namespace vlt::toolkit

// Zeroes the record at this index of the molecule record array, then selects
// one coordinate set, set 1.
void init_molecule_record(int index);
int vq_make_molecule();
int vq_copy_molecule(int handle);
int vq_extract_masked_molecule(int handle);
int vq_reset_molecule(int handle);
int vq_delete_molecule(int handle);
int relink_molecule_arrays(int handle);
// The stream form: tag 3, the 38 record words, then the memory table.
int vq_write_molecule(std::FILE* stream, int handle);
// Reads what follows the tag; the new molecule's handle, or 0 when the
// stream is short or inconsistent (an error is queued, nothing is kept).
int vq_read_molecule(std::FILE* stream);
int vq_report_molecule(int handle);
