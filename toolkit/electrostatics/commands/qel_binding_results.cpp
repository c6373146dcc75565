// Binding energies from the saved step results: the interaction in the
// medium from the complex and target atom potentials, less that in the
// uniform inner medium, gives the desolvation part; the Coulomb sum in the
// inner medium gives the interaction part.
#include <cstdio>
#include <string>

#include "toolkit/electrostatics/solver/charge_list_copies.h"
#include "toolkit/electrostatics/commands/qel_binding_results.h"
#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/energies/coulomb_energies.h"
#include "toolkit/molecules/energies/docking_radii.h"

namespace vlt::toolkit {

namespace {

// Pairs that involve a hydrogen count at least this far apart (Angstrom).
constexpr float kHydrogenCap = 1.9F;

double as_double(float value) { return static_cast<double>(value); }

// Limits the mode to 1 to 4, which is also the range that docking_switches can use as an index.
bool docking_on(const qel_run_state& state) { return state.run_docking_mode >= 1 && state.run_docking_mode <= 4; }

// The uniform-medium target potential at every ligand charge node.
float uniform_interaction(int handle, qel_run_state& state) {
  int offsets[3] = {0, 0, 0};
  // Without a matching offset the target potentials cannot be assigned to the ligand's charge
  // nodes, so the term is dropped with a warning and the rest of the calculation goes on.
  if (grid_offset(state.tar_gg, state.lig_gg, &offsets[0], &offsets[1], &offsets[2]) == 0) {
    vq_printf(handle, "%s", "ligand grid does not lie on the target grid: uniform interaction taken as 0\n");
    warning_printf("%s", "ligand grid does not lie on the target grid: uniform interaction taken as 0\n");
    return 0.0F;
  }
  const grid_charge_list& list = state.ligand_charge_list;
  assign_target_potentials_to_charges(list, state.tar_pot_uni, state.tar_pot_uni_big, offsets[0], offsets[1],
                                      offsets[2]);
  float energy = 0.0F;
  // The assignment above has put the target potential in extra[0] of each entry. Charges of 0.5 at
  // potential 3 and -0.25 at potential 2 add up to 1.5 - 0.5 = 1.0.
  for (int e = 0; e < list.count; ++e) energy += list.entries[e].charge * list.entries[e].extra[0];
  vq_printf(handle, "INTERPOLATED UNIFORM GRID ENERGY = %f\n", as_double(energy));
  return energy;
}

// Half of q times the change of potential at every complex atom that the
// partner brings, the fine value where the fine grid reached the atom.
float complex_potential_change(const qel_run_state& state) {
  // Relies on the complex being current, so that the charges and the atom count cover the target
  // followed by the ligand.
  float sum = 0.0F;
  for (int k = 0; k < state.target_atom_count; ++k) {
    const float q = state.charges[k];
    // An exact zero stands for an atom the fine grid did not reach, and the coarse value is then
    // used as it stands. Otherwise the target's own potential is taken off: with q = 0.4, 3.0 for
    // the target and 3.5 for the complex, the atom adds 0.5 * 0.4 * 0.5 = 0.1.
    if (state.cmp_apot[k] == 0.0F) {
      sum += state.cmp_apot_course[k] * q * 0.5F;
    } else {
      sum -= (state.tar_apot[k] - state.cmp_apot[k]) * q * 0.5F;
    }
  }
  // For ligand atoms the complex potential enters whole; the ligand's own share is removed in
  // compute_binding_energies through ligand_grid_energy.
  for (int k = state.target_atom_count; k < state.atom_count; ++k) sum += state.cmp_apot[k] * state.charges[k] * 0.5F;
  return sum;
}

// The mode must be 1 to 4, because it indexes the table directly; the caller tests docking_on
// first. Mode 3 reads the third row and gives 1 and 1.
void docking_switches(int mode, int* first, int* second) {
  static constexpr int kSwitches[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
  *first = kSwitches[mode - 1][0];
  *second = kSwitches[mode - 1][1];
}

// Appending lets the ligands of a list gather in one file, a line each. The order is total,
// desolvation and Coulomb energy, with the docking score as a fourth column only when docking is
// on.
void append_binding_line(int handle, qel_run_state& state, float total) {
  const std::string& file = state.binding_file;
  vq_printf(handle, "writing binding energy result to file %s\n", file.c_str());
  std::FILE* out = registry_open(file.c_str(), "a");
  if (out == nullptr) {
    report_write_failure(handle, state, "Cannot open file " + file + "\n");
    return;
  }
  int written = 0;
  if (docking_on(state)) {
    written = std::fprintf(out, "%12.5f %12.5f %12.5f %12.5f\n", as_double(total),
                           as_double(state.desolvation_energy), as_double(state.coulombic_energy),
                           as_double(state.docking_score));
  } else {
    written = std::fprintf(out, "%12.5f %12.5f %12.5f\n", as_double(total), as_double(state.desolvation_energy),
                           as_double(state.coulombic_energy));
  }
  // Output is buffered, so a full disk may show only when it is flushed. The flush is checked
  // before closing, and the file is closed whether or not it succeeded.
  const bool flushed = written > 0 && std::fflush(out) == 0;
  registry_close(out);
  if (!flushed) report_write_failure(handle, state, "could not write result to file " + file + "\n");
}

}  // namespace

// Has to run after the fine complex solve and before finish_ligand, while the complex is still the
// current molecule.
void compute_binding_energies(int handle, qel_run_state& state) {
  const float uniform = uniform_interaction(handle, state);
  // With a uniform interaction of -10, a ligand grid energy of 50 and a potential change of 55,
  // the desolvation energy is 10 - 50 + 55 = 15.
  state.desolvation_energy = -uniform - state.ligand_grid_energy + complex_potential_change(state);
  // The target count covers only the target part of the extended arrays, so the ligand copy behind
  // it is not paired with the ligand itself.
  state.coulombic_energy = coulomb_energy(state.target_atoms, state.target_charges, state.target_atom_count,
                                          state.ligand_atoms, state.ligand_charges, state.ligand_atom_count,
                                          state.inner_dielectric);
  // This value is printed for comparison and takes no part in the total.
  state.cutoff_coulombic_energy =
      coulomb_energy_capped(state.target_atoms, state.target_charges, state.target_atom_count, state.ligand_atoms,
                            state.ligand_charges, state.ligand_atom_count, state.inner_dielectric, kHydrogenCap);
  // With docking off the score keeps its earlier value, and the report leaves it out by the same
  // test.
  if (!docking_on(state)) return;
  int first = 0;
  int second = 0;
  docking_switches(state.run_docking_mode, &first, &second);
  vz_c_dock(handle, first, second, state.target_atoms, state.target_radii, state.target_atom_count,
            state.ligand_atoms, state.ligand_radii, state.ligand_atom_count, &state.docking_score);
}

// Also reached for an uncharged ligand, whose energies ligand_step has set to zero, so a list
// still yields a result for it. The total is formed here from the two parts and goes to the
// printout and the optional file, while the parts are appended to the object separately.
void report_binding_energies(int handle, qel_run_state& state) {
  const float total = state.desolvation_energy + state.coulombic_energy;
  vq_printf(handle, "DESOLVATION ENERGY= %f\n", as_double(state.desolvation_energy));
  vq_printf(handle, "COULOMBIC INTERACTION ENERGY= %f\n", as_double(state.coulombic_energy));
  vq_printf(handle, "CUT-OFF COULOMBIC INTERACTION ENERGY= %f\n", as_double(state.cutoff_coulombic_energy));
  vq_printf(handle, "TOTAL ELECTROSTATIC BINDING ENERGY= %f\n", as_double(total));
  if (docking_on(state)) vq_printf(handle, "GAUSSIAN DOCKING SCORE= %f\n", as_double(state.docking_score));
  vq_append_qel_desolvation_penalty(state.desolvation_energy, handle);
  vq_append_qel_coloumbic_interaction(state.coulombic_energy, handle);
  if (docking_on(state)) vq_append_qel_gaussian_docking_function(state.docking_score, handle);
  if (state.binding_file_on != 0) append_binding_line(handle, state, total);
}

}  // namespace vlt::toolkit
