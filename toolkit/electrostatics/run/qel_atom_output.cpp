// Output kind "atoms": the current molecule as a PDB-style file (plain, with
// radii and charges, or with potentials and energies), or the whole
// molecule list as a binary file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/molecules/binary_files/binary_pdb.h"
#include "toolkit/molecules/text_files/pdb_writer.h"

namespace vlt::toolkit {

namespace {

// write_grasp_pdb modes.
constexpr int kGraspPlain = 0;
constexpr int kGraspRadiiAndCharges = 1;
// In this mode the writer's radius and charge arguments carry the atom potentials and the atom
// energies instead.
constexpr int kGraspWideValues = 2;

bool has_molecule(const qel_run_state& state) { return state.atoms != nullptr && state.atom_count >= 1; }

// Turns a writer's return code into the run's bookkeeping. 1 means written; anything else is
// printed, queued as an error and sets output_failed, so later commands still run but the result
// is 0. The return value is true on failure, which lets a caller leave before it prints its
// success text.
bool report_if_unwritten(int handle, qel_run_state& state, int written) {
  if (written == 1) return false;
  report_write_failure(handle, state, "could not write atoms to file " + state.command_file + "\n");
  return true;
}

// True when the file was written.
bool write_pdb(int handle, qel_run_state& state, int mode) {
  const std::string& file = state.command_file;
  if (!has_molecule(state)) {
    refuse_for_lack(handle, "\nno atoms read so far, so nothing is written to " + file + "\n");
    return false;
  }
  // Only this mode insists on both arrays; a plain file can be written for atoms that carry
  // neither.
  if (mode == kGraspRadiiAndCharges && (state.radii == nullptr || state.charges == nullptr)) {
    refuse_for_lack(handle, "\nthe atoms carry no radii and charges, so nothing is written to " + file + "\n");
    return false;
  }
  // Plain mode passes null arrays even when the run holds radii and charges, so the mode and the
  // arguments agree.
  const float* radii = mode == kGraspPlain ? nullptr : state.radii;
  const float* charges = mode == kGraspPlain ? nullptr : state.charges;
  return !report_if_unwritten(handle, state,
                              write_grasp_pdb(file.c_str(), mode, state.atoms, state.atom_count, radii, charges));
}

// The list's counts must lie within the atoms (and values) the run holds:
// a single molecule read after a list leaves the list's counts behind.
bool list_fits(int handle, const qel_run_state& state, bool with_values) {
  // The count test must come before the read of the last entry below, which would otherwise index
  // before the start of list_atom_ends.
  if (!has_molecule(state) || state.file_list_count < 1 || state.list_atom_ends == nullptr ||
      state.file_list_text == nullptr || state.file_list_pos == nullptr)
    return false;
  // The ends are cumulative, so the last one is the atom total of the whole list: ends of 100 and
  // 250 mean 250 atoms, which need 250 records and 1000 bytes in each float array. The 64-bit
  // total keeps these byte products from overflowing.
  const std::int64_t total = state.list_atom_ends[state.file_list_count - 1];
  const std::int64_t record_bytes = static_cast<std::int64_t>(sizeof(pdb_atom_record));
  if (named_array_bytes(handle, state.atoms) < total * record_bytes) return false;
  if (!with_values) return true;
  const std::int64_t value_bytes = total * static_cast<std::int64_t>(sizeof(float));
  return named_array_bytes(handle, state.radii) >= value_bytes &&
         named_array_bytes(handle, state.charges) >= value_bytes;
}

// Writes the whole list and not just the current molecule, so a single molecule read without a
// list is turned down here. That refusal is only printed: no warning is queued and output_failed
// stays as it was.
void write_binary(int handle, qel_run_state& state) {
  const std::string& file = state.command_file;
  if (!list_fits(handle, state, false)) {
    vq_printf(handle, "\nno atoms, or no list of molecules, therefore cannot construct binary file\n");
    return;
  }
  if (report_if_unwritten(handle, state, write_binary_pdb(file.c_str(), state.file_list_count, state.file_list_text,
                                                          state.file_list_pos, state.atoms, state.list_atom_ends)))
    return;
  vq_printf(handle, "in binary format to file %s\n", file.c_str());
}

// Tests the list twice to tell two cases apart: without a usable list nothing is written, while a
// list whose radii or charges do not cover every atom still goes out through write_binary, without
// those values.
void write_delphi_binary(int handle, qel_run_state& state) {
  const std::string& file = state.command_file;
  if (!list_fits(handle, state, false)) {
    vq_printf(handle, "\nno atoms, or no list of molecules, therefore cannot construct binary file\n");
    return;
  }
  if (!list_fits(handle, state, true)) {
    vq_printf(handle, "\ncharge and radii do not seem to be assigned\n");
    vq_printf(handle, "therefore, defaulting to unappended binary write to file %s\n", file.c_str());
    write_binary(handle, state);
    return;
  }
  if (report_if_unwritten(handle, state,
                          write_delphi_binary_pdb(file.c_str(), state.file_list_count, state.file_list_text,
                                                  state.file_list_pos, state.atoms, state.list_atom_ends,
                                                  state.charges, state.radii)))
    return;
  vq_printf(handle, " and charge and radii, in binary format to file %s\n", file.c_str());
}

// Each atom's potential from the current grid and half of it times the
// atom's charge, written beside the atom.
void write_potential_energy(int handle, qel_run_state& state) {
  const std::string& file = state.command_file;
  // Checked before the two arrays are made, so a run without a grid leaves atom_potentials and
  // atom_energies as they are.
  if (state.grid.values == nullptr) {
    vq_printf(handle, "nothing! no grid to map potentials from\n");
    return;
  }
  if (!has_molecule(state) || state.charges == nullptr) {
    refuse_for_lack(handle, "\nno charged atoms read so far, so nothing is written to " + file + "\n");
    return;
  }
  const int n = state.atom_count;
  state.atom_potentials = static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), "apot", state.atom_potentials));
  state.atom_energies = static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), "apen", state.atom_energies));
  // Atoms outside the grid keep their entry: they get no potential.
  std::fill(state.atom_potentials, state.atom_potentials + n, 0.0F);
  // Only the value 1 selects the quadratic scheme; every other value gives linear interpolation.
  const int kind = state.interpolation_method == 1 ? kInterpolateAtomsQuadratic : kInterpolateAtomsLinear;
  grid_interpolate_at_points(state.atoms, n, state.atom_potentials, state.grid, kind);
  float total = 0.0F;
  for (int k = 0; k < n; ++k) {
    // The half keeps a pair of charges from counting twice when the sum runs over the same atoms
    // that produce the potential. A potential of 2.0 at a charge of -0.5 gives an energy of -0.5.
    // An atom outside the grid has potential 0 and so adds nothing to the total.
    state.atom_energies[k] = state.atom_potentials[k] * state.charges[k] * 0.5F;
    total += state.atom_energies[k];
  }
  if (report_if_unwritten(handle, state, write_grasp_pdb(file.c_str(), kGraspWideValues, state.atoms, n,
                                                         state.atom_potentials, state.atom_energies)))
    return;
  vq_printf(handle, "pdb format with potentials and energy\n");
  vq_printf(handle, "(total atom energy= %f)\n", static_cast<double>(total));
}

}  // namespace

// Picks the writer by exact format text. The word printed first opens a line that the chosen
// branch completes, so a format that matches no branch leaves just that word and no file.
void write_atoms_output(int handle, qel_run_state& state, const std::string& format) {
  vq_printf(handle, "atoms ");
  const char* file = state.command_file.c_str();
  if (format == "pdb") {
    if (write_pdb(handle, state, kGraspPlain)) vq_printf(handle, "in pdb format to file %s\n", file);
  } else if (format == "delphi") {
    if (write_pdb(handle, state, kGraspRadiiAndCharges)) vq_printf(handle, "in delphi format to file %s\n", file);
  } else if (format == "charge and radii pdb") {
    // Writes the same kind of file as "delphi"; only the text reported afterwards differs.
    if (write_pdb(handle, state, kGraspRadiiAndCharges)) vq_printf(handle, "with charges and radii\n");
  } else if (format == "binary") {
    write_binary(handle, state);
  } else if (format == "delphi_binary") {
    write_delphi_binary(handle, state);
  } else if (format == "potential energy") {
    write_potential_energy(handle, state);
  }
}

}  // namespace vlt::toolkit
