// One molecule from one file named with its format keyword.

#include <string_view>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/text_files/mol2_reader.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/molecules/text_files/pdb_reader.h"
#include "toolkit/molecules/object/table_scratch.h"

namespace vlt::toolkit {

namespace {

// What the readers hand back, all in the molecule's table for this call.
// The scratch comes last so that it frees the arrays before they go.
struct MoleculeRead {
  explicit MoleculeRead(int molecule) : molecule(molecule), scratch(molecule) {
    scratch.hold(records);
    scratch.hold(radii);
    scratch.hold(charges);
    scratch.hold(pairs);
  }
  int molecule;
  pdb_atom_record* records = nullptr;
  int count = 0;
  float* radii = nullptr;
  float* charges = nullptr;
  int* pairs = nullptr;
  int pair_count = 0;
  TableScratch scratch;
};

// The readers name their arrays as the molecule names its fields ("radii",
// "bonds"); a field stored later would take such an array over by its name
// and be freed with it. Renamed, they stay the reader's.
void set_aside(const MoleculeRead& read) {
  const void* arrays[] = {read.records, read.radii, read.charges, read.pairs};
  for (const void* array : arrays)
    if (array != nullptr) rename_array(read.molecule, array, "read:read_molecule_file");
}

// Each step runs only after the one before succeeded; the result is the
// last one run.
int fill_molecule(MoleculeRead& read, int first_result, bool with_values, const char* path, bool bonds) {
  int result = first_result;
  set_aside(read);
  if (result == 1) result = pdb_array_to_molecule(read.molecule, read.records, read.count);
  if (with_values && result == 1) result = vq_set_molecule_radii(read.radii, read.molecule);
  if (with_values && result == 1) result = vq_set_molecule_charges(read.charges, read.molecule);
  if (result == 1) result = vq_set_molecule_file_name(path, read.molecule);
  if (bonds && result == 1 && read.pair_count > 0)
    result = make_bonds_from_conect(read.pairs, read.pair_count, read.molecule);
  return result;
}

int read_pdb_molecule(MoleculeRead& read, const char* path, int mode) {
  const int result = read_pdb_file(read.molecule, path, mode, &read.records, &read.count, &read.radii, &read.charges, 1,
                                   &read.pairs, &read.pair_count);
  return fill_molecule(read, result, mode == 1, path, true);
}

int read_mol2_molecule(MoleculeRead& read, const char* path) {
  const int result = read_mol2_file(read.molecule, path, 1, &read.records, &read.count, &read.charges, &read.radii);
  return fill_molecule(read, result, true, path, false);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_molecule_file(const char* path, const char* keyword, int* molecule) {
  if (molecule == nullptr) return 0;
  *molecule = vq_make_molecule();
  if (keyword == nullptr || *molecule == 0) return 0;
  const std::string_view word(keyword);
  tk::MoleculeRead read(*molecule);
  if (word == "pdb") return tk::read_pdb_molecule(read, path, 0);
  if (word == "delphi" || word == "delphi_pdb") return tk::read_pdb_molecule(read, path, 1);
  if (word == "mol2" || word == "mol2_charged") return tk::read_mol2_molecule(read, path);
  return 0;
}
