// Reading one PDB file into arrays of the handle's table.

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/text_files/pdb_gathering.h"
#include "toolkit/molecules/text_files/pdb_reader.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// Kind 2 hands back zeros in place of whatever the pointers held.
void replace_with_zeros(int handle, float** values, int count, const char* name) {
  // A caller that passes no pointer gets no array. Otherwise *values must be null or an array of
  // this handle's table, because it is freed here; a pointer left uninitialised would be passed to
  // the free.
  if (values == nullptr) return;
  if (*values != nullptr) free_Z_array(handle, *values);
  *values = named_zeros(handle, count, name);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_pdb_file(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** radii,
                  float** charges, int bonds_wanted, int** bond_pairs, int* bond_pair_count) {
  if (records == nullptr || count == nullptr) return 0;
  if (find_memory_table(handle) < 0) return -1;
  const tk::ReadMode read_mode = tk::read_mode(mode);
  // Pairs can only be handed back with their count, so if either output is null the CONECT lines
  // are not gathered at all.
  const bool bonds = bonds_wanted != 0 && bond_pairs != nullptr && bond_pair_count != nullptr;

  tk::GatheredAtoms gathered;
  {
    // The inner block ends the file object's life before any array is made.
    tk::RegisteredFile file(path, "r");
    if (!file) {
      vq_printf(handle, "Cannot open file %s\n", path != nullptr ? path : "");
      return 0;
    }
    tk::gather_pdb_lines(file.get(), path, {read_mode, tk::NameColumns::fixed, bonds, false}, gathered);
  }
  // This has to come before the casts to int below, which rely on the sizes being in range. On
  // failure none of the outputs has been touched.
  if (!tk::gathered_fits(gathered, path)) return 0;

  const int n = static_cast<int>(gathered.records.size());
  *records = tk::named_copy(handle, gathered.records, "atoms");
  *count = n;
  // Kinds other than 1 and 2 leave *radii and *charges as they were. Mode -2 becomes ~(-2) = 1, so
  // it also lands here, with TER records counted in n.
  if (read_mode.kind == 1) {
    if (radii != nullptr) *radii = tk::named_copy(handle, gathered.radii, "radii");
    if (charges != nullptr) *charges = tk::named_copy(handle, gathered.charges, "charge");
  } else if (read_mode.kind == 2) {
    tk::replace_with_zeros(handle, radii, n, "radii");
    tk::replace_with_zeros(handle, charges, n, "charge");
  }
  if (bonds) {
    *bond_pairs = tk::named_copy(handle, gathered.pairs, "bonds");
    *bond_pair_count = static_cast<int>(gathered.pairs.size() / 2);
  }
  tk::report_missing_names(handle, gathered);
  return 1;
}

int read_pdb_atoms(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** radii,
                   float** charges) {
  return read_pdb_file(handle, path, mode, records, count, radii, charges, 0, nullptr, nullptr);
}
