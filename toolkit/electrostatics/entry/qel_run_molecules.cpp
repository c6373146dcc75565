/*
 * Brings the molecules of a macro run into the run state. For the "run" macro, files named on the
 * object are first read and attached to it as a molecule or a list; the loading step then looks
 * only at those attached handles. A usable list takes precedence over a single molecule, and
 * either path fills the atoms, radii, charges and atom counts that macro composition depends on.
 * Each failure prints or queues its message and returns 0, leaving the state partly filled.
 */
#include "toolkit/electrostatics/entry/qel_run_molecules.h"

#include <algorithm>
#include <string>

#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace vlt::toolkit {

namespace {

// An unset count and a failed read both become zero, which load_molecule reports as a molecule
// without atoms.
std::int32_t molecule_atom_count(int molecule) {
  std::int32_t n = 0;
  if (vq_has_molecule_atom_number(molecule) != 1 || vq_get_molecule_atom_number(&n, molecule) != 1) return 0;
  return n;
}

// Elements a named array of the QEL object holds, so that a count read from
// elsewhere is never trusted beyond it.
int elements_held(int handle, const void* array, int element_size) {
  if (array == nullptr) return 0;
  // With 12 bytes in use and 4-byte elements the array holds 3; a trailing partial element is not
  // counted.
  return array_used_bytes(handle, array) / element_size;
}

std::int32_t load_list(int handle, qel_run_state& state, int list) {
  state.molecule_list = list;
  file_name_list names{0, nullptr, nullptr};
  if (list_file_names(&names, list, handle) != 1) {
    vq_printf(handle, "couldnt make file list from list of molecules\n");
    return 0;
  }
  state.file_list_count = names.count;
  state.file_list_text = names.characters;
  state.file_list_pos = names.offsets;
  if (list_to_pdb_array(&state.list_atom_ends, &state.atoms, list, handle) != 1) {
    vq_printf(handle, "couldnt pdb list from list of molecules\n");
    return 0;
  }
  if (list_radii_and_charges(&state.radii, &state.charges, list, handle) != 1) {
    vq_printf(handle, "couldnt get radii and charge from list of molecules\n");
    return 0;
  }
  // The file names and the atom ends come from separate calls, so the smaller count bounds the
  // loop over the ends.
  const int molecules = std::min(state.file_list_count, elements_held(handle, state.list_atom_ends, sizeof(std::int32_t)));
  if (molecules < 1) {
    vq_printf(handle, "couldnt pdb list from list of molecules\n");
    return 0;
  }
  // The ends are running totals, so the first is the first molecule's own size. atom_count stays
  // at that molecule while the maximum spans the list: ends of 100, 250 and 300 give sizes 100,
  // 150 and 50, hence atom_count 100 and maximum 150.
  state.atom_count = state.list_atom_ends[0];
  state.max_molecule_atoms = state.atom_count;
  if (molecules >= 2) {
    for (int i = 1; i < molecules; ++i)
      state.max_molecule_atoms = std::max(state.max_molecule_atoms, state.list_atom_ends[i] - state.list_atom_ends[i - 1]);
    vq_printf(handle, "maximum number of atoms in a molecule= %d\n", state.max_molecule_atoms);
  }
  return 1;
}

// A per-atom array of the molecule, copied into a named array with room for
// both the atoms and whatever length the molecule stored it with.
float* copy_atom_values(int handle, int n, int stored, const char* name, int (*get)(float*, int), int molecule) {
  // The getter is given no limit, so the room must cover the stored length: 120 stored values for
  // 100 atoms need 120 places. Code that indexes by atom needs the 100 in the opposite case.
  auto* values = static_cast<float*>(calloc_Z_array(handle, std::max(n, stored), sizeof(float), name, nullptr));
  if (values != nullptr) get(values, molecule);
  return values;
}

std::int32_t load_molecule(int handle, qel_run_state& state) {
  int molecule = 0;
  // Without a molecule key on the object, a molecule already in the state is kept and used.
  if (vq_has_qel_molecule(handle) == 1 && vq_get_qel_molecule(&molecule, handle) == 1) {
    state.molecule = molecule;
    state.max_molecule_atoms = molecule_atom_count(molecule);
  }
  if (state.molecule == 0) {
    vq_printf(handle, "No molecule object attached to qel calculations!\n");
    return 0;
  }
  // Counted again because state.molecule may not have come from the key above.
  const std::int32_t n = molecule_atom_count(state.molecule);
  if (n < 1) {
    vq_printf(handle, "number of atoms in primary molecule is zero!\n");
    return 0;
  }
  state.atom_count = n;
  // Sized by the count just checked; the conversion below receives only the pointer, so the two
  // must agree on the number of atoms.
  state.atoms = static_cast<pdb_atom_record*>(calloc_Z_array(handle, n, sizeof(pdb_atom_record), "atoms", nullptr));
  molecule_to_pdb_array(state.molecule, state.atoms);
  // Radii and charges are both confirmed before either is copied, so a molecule lacking one leaves
  // no half-made pair.
  if (vq_has_molecule_radii(state.molecule) != 1) {
    vq_printf(handle, "No radii set for molecule! %d\n", state.molecule);
    return 0;
  }
  if (vq_has_molecule_charges(state.molecule) != 1) {
    vq_printf(handle, "No charges set for molecule!\n");
    return 0;
  }
  state.charges = copy_atom_values(handle, n, vq_get_molecule_charges_length(state.molecule), "charge",
                                   vq_get_molecule_charges, state.molecule);
  state.radii = copy_atom_values(handle, n, vq_get_molecule_radii_length(state.molecule), "radii",
                                 vq_get_molecule_radii, state.molecule);
  return 1;
}

}  // namespace

std::string qel_text_key(int (*get)(char*, int), int handle) {
  // One byte more than the getter can fill: the zeroed last byte ends an 80-character text that
  // arrives without a terminator.
  char buffer[81] = {};
  if (get(buffer, handle) != 1) return {};
  return std::string(buffer);
}

std::int32_t read_run_macro_files(int handle) {
  // An attached molecule ends the step at once, so neither file is read, not even the list file.
  if (vq_has_qel_molecule(handle) == 1) return 1;
  bool made = false;
  const std::string molecule_file = qel_text_key(vq_get_qel_molecule_file, handle);
  if (vq_has_qel_molecule_file(handle) == 1) {
    int molecule = 0;
    // The molecule exists even when the read fails; it is then empty and
    // the atom check reports it.
    read_molecule_file(molecule_file.c_str(), "delphi_pdb", &molecule);
    vq_set_qel_molecule(molecule, handle);
    made = true;
  }
  // Not an alternative to the molecule file: with both named, both are read and attached, and
  // load_run_molecules then prefers the list.
  const std::string list_file = qel_text_key(vq_get_qel_molecule_list_file, handle);
  if (vq_has_qel_molecule_list_file(handle) == 1) {
    int list = 0;
    read_molecule_list_file(list_file.c_str(), "delphi_pdb", &list);
    vq_set_qel_molecule_list(list, handle);
    made = true;
  }
  if (!made) {
    error_printf("no files for qel-run macro\n");
    return 0;
  }
  return 1;
}

std::int32_t load_run_molecules(int handle, qel_run_state& state) {
  int list = 0;
  // A list key holding handle 0 counts as no list and falls through to the single molecule.
  if (vq_has_qel_molecule_list(handle) == 1 && vq_get_qel_molecule_list(&list, handle) == 1 && list != 0)
    return load_list(handle, state, list);
  return load_molecule(handle, state);
}

}  // namespace vlt::toolkit
