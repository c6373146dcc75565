// Molecules of the input section: one molecule, a list of molecules (PDB
// files named in a list file, or one binary file) and the target molecule.
#include <algorithm>
#include <cstdint>
#include <string>

#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/setup/grid_setup.h"
#include "toolkit/molecules/binary_files/binary_pdb.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/text_files/pdb_reader.h"

namespace vlt::toolkit {

namespace {

// read_pdb_atoms modes.
constexpr int kPdbWithRadiiAndCharges = 1;
constexpr int kPlainPdb = 2;

// Used for the single and the target molecule, where the format must match exactly; the list
// readers look for "delphi" anywhere in the format instead.
bool is_delphi_format(const std::string& format) { return format == "delphi" || format == "charge and radii pdb"; }

// Cumulative counts that a reader handed back: every count from 0 up and
// none falling, so that the molecules they bound lie inside the atoms.
bool counts_rise(const std::int32_t* ends, int count) {
  // Starting from 0 makes a negative first count fail as well. Equal neighbours pass and stand for
  // an empty molecule: 100, 250, 250 is accepted, 100, 80 is not.
  std::int32_t previous = 0;
  for (int k = 0; k < count; ++k) {
    if (ends[k] < previous) return false;
    previous = ends[k];
  }
  return true;
}

// The first molecule becomes the current one; the largest sizes the
// per-atom arrays of later steps.
void take_list(int handle, qel_run_state& state, const file_name_list& names, std::int32_t* ends) {
  // Both list readers end here, once the atoms are in place. names.count must be at least 1, since
  // the first and the last entry of ends are read without a check. The record keeps the pointers
  // it is given, so the arrays must stay alive after the call.
  state.file_list_count = names.count;
  state.file_list_text = names.characters;
  state.file_list_pos = names.offsets;
  state.list_atom_ends = ends;
  const std::int32_t total = ends[names.count - 1];
  vq_printf(handle, "total number of atoms from all molecules= %d\n", total);
  // The atom arrays still hold the whole list; only the count narrows to the first molecule, which
  // starts at index 0. With ends 100, 250 and 400 the total is 400, the current molecule has 100
  // atoms and the largest has 150.
  state.atom_count = ends[0];
  state.max_molecule_atoms = ends[0];
  // A lone molecule is already the largest, so there are no differences to take.
  if (names.count < 2) return;
  for (int k = 1; k < names.count; ++k)
    state.max_molecule_atoms = std::max(state.max_molecule_atoms, ends[k] - ends[k - 1]);
  vq_printf(handle, "maximum number of atoms in a molecule= %d\n", state.max_molecule_atoms);
}

void report_list_counts(int handle, bool delphi, int count, int total) {
  if (delphi) {
    vq_printf(handle, "number of charge+radii assigned molecules, atoms in list = %d, %d\n", count, total);
  } else {
    vq_printf(handle, "number of molecules, atoms in list = %d, %d\n", count, total);
  }
}

// Reads the file names first, because their count sizes the array of ends that read_pdbs fills.
// The list fields of the record change only in take_list, so a refusal on the way leaves the
// earlier list's counts and names in the record.
void read_pdb_list(int handle, qel_run_state& state, const std::string& format) {
  const std::string& file = state.command_file;
  file_name_list names{0, nullptr, nullptr};
  if (read_name_list_file(handle, file.c_str(), &names) != 1 || names.count < 1) {
    refuse_for_lack(handle, "no molecule files listed in " + file + "; list not read\n");
    return;
  }
  vq_printf(handle, "number of files listed in %s = %d\n", file.c_str(), names.count);
  auto* ends = static_cast<std::int32_t*>(calloc_Z_array(handle, names.count, sizeof(std::int32_t), "alist", nullptr));
  const bool delphi = format.find("delphi") != std::string::npos;
  int total = 0;
  if (read_pdbs(handle, names.count, names.characters, names.offsets, &state.atoms, &total, ends,
                delphi ? kPdbWithRadiiAndCharges : kPlainPdb, &state.radii, &state.charges) != 1) {
    refuse_for_lack(handle, "the molecules listed in " + file + " could not be read; list not read\n");
    return;
  }
  report_list_counts(handle, delphi, names.count, total);
  init_grid_setup(&state.grid_setup, 0);
  take_list(handle, state, names, ends);
}

// Reads into local pointers and moves them to the record only after the counts have been checked,
// so a refused file does not replace the record's atoms, radii or charges.
void read_binary_list(int handle, qel_run_state& state, const std::string& format) {
  const std::string& file = state.command_file;
  file_name_list names{0, nullptr, nullptr};
  pdb_atom_record* atoms = nullptr;
  std::int32_t* ends = nullptr;
  float* radii = nullptr;
  float* charges = nullptr;
  const bool delphi = format.find("delphi") != std::string::npos;
  const int read = delphi ? read_delphi_binary_pdb(handle, file.c_str(), &names, &atoms, &ends, &radii, &charges)
                          : read_binary_pdb(handle, file.c_str(), &names, &atoms, &ends);
  // The reader checks the file's own sizes; a list without molecules or
  // with falling counts would still leave nothing to index.
  if (read != 1 || names.count < 1 || ends == nullptr || !counts_rise(ends, names.count)) {
    refuse_for_lack(handle, "no molecules read from binary list " + file + "; list not read\n");
    return;
  }
  const std::int32_t total = ends[names.count - 1];
  // The plain binary form brings no radii or charges. Zeroed arrays sized for the whole list keep
  // both parallel to the new atoms, where the old pointers would belong to the molecules read
  // before.
  if (!delphi) {
    radii = static_cast<float*>(calloc_Z_array(handle, total, sizeof(float), "radii", nullptr));
    charges = static_cast<float*>(calloc_Z_array(handle, total, sizeof(float), "charge", nullptr));
  }
  state.atoms = atoms;
  state.radii = radii;
  state.charges = charges;
  report_list_counts(handle, delphi, names.count, total);
  init_grid_setup(&state.grid_setup, 0);
  take_list(handle, state, names, ends);
}

}  // namespace

// Replaces the current molecule only: the list fields and max_molecule_atoms keep what an earlier
// list left there, which is why list_fits compares the counts with the array sizes before a list
// is written.
void read_molecule_input(int handle, qel_run_state& state, const std::string& format) {
  const char* file = state.command_file.c_str();
  if (format == "pdb") {
    vq_printf(handle, "read molecule from file %s\n", file);
    if (read_pdb_atoms(handle, file, kPlainPdb, &state.atoms, &state.atom_count, &state.radii, &state.charges) == 1)
      vq_printf(handle, "%d atoms read from %s\n", state.atom_count, file);
    init_grid_setup(&state.grid_setup, 0);
  } else if (is_delphi_format(format)) {
    vq_printf(handle, "read atoms from file %s\n", file);
    if (read_pdb_atoms(handle, file, kPdbWithRadiiAndCharges, &state.atoms, &state.atom_count, &state.radii,
                       &state.charges) == 1)
      vq_printf(handle, "%d atoms,plus radii and charge read from %s\n", state.atom_count, file);
    init_grid_setup(&state.grid_setup, 0);
  } else if (format == "macromodel") {
    vq_printf(handle, "not yet implemented macromodel read\n");
  }
}

void read_list_input(int handle, qel_run_state& state, const std::string& kind, const std::string& format) {
  vq_printf(handle, "read list of molecules from file %s, %s\n", state.command_file.c_str(), kind.c_str());
  if (kind == "list_of_pdb") {
    read_pdb_list(handle, state, format);
  } else {
    // Every kind other than "list_of_pdb" is read as a binary list.
    read_binary_list(handle, state, format);
  }
}

// Follows the same two formats as the single molecule but fills the target fields, leaving the
// current molecule's fields and the grid set-up alone.
void read_target_input(int handle, qel_run_state& state, const std::string& format) {
  const char* file = state.command_file.c_str();
  vq_printf(handle, "read target molecule from file %s\n", file);
  // Stays 0 when the format matches neither branch, so that case leaves through the same early
  // return as a failed read and no array is renamed.
  int read = 0;
  if (format == "pdb") {
    vq_printf(handle, "read target atoms from file %s\n", file);
    read = read_pdb_atoms(handle, file, kPlainPdb, &state.target_atoms, &state.target_atom_count,
                          &state.target_radii, &state.target_charges);
    if (read == 1) vq_printf(handle, "%d target atoms read from %s\n", state.target_atom_count, file);
  } else if (is_delphi_format(format)) {
    vq_printf(handle, "read target atoms,radii and charges from file %s\n", file);
    read = read_pdb_atoms(handle, file, kPdbWithRadiiAndCharges, &state.target_atoms, &state.target_atom_count,
                          &state.target_radii, &state.target_charges);
    if (read == 1)
      vq_printf(handle, "%d target atoms,plus radii and charge read from %s\n", state.target_atom_count, file);
  }
  if (read != 1) return;
  // The reader names its arrays as the molecule's; the target keeps its own.
  if (state.target_atoms != nullptr) rename_array(handle, state.target_atoms, "atoms_target");
  if (state.target_radii != nullptr) rename_array(handle, state.target_radii, "radii_target");
  if (state.target_charges != nullptr) rename_array(handle, state.target_charges, "charge_target");
}

}  // namespace vlt::toolkit
