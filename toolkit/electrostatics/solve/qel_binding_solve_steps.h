#pragma once
// What the solve does differently in the steps of the binding macro: which
// saved grids it reads for densities and boundary values, what it keeps for
// later steps, and the second, uniform-dielectric run of a pair of runs.
// Outside the macro (no step flag, solve_count 0) every call does nothing.

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

// Exit status of a run whose ligand charge list could not be kept.
inline constexpr int kExitLigandChargeCopy = 11;

// Gaussian density: the fine complex step builds it from the saved target
// and ligand densities; true when it did so in place of mapping the atoms.
bool map_saved_density_pair(int handle, qel_run_state& state);
// The target and ligand steps keep grid 0's density (before the dielectric
// map turns it into faces) for the fine complex step and the energy offsets.
void save_step_density(int handle, qel_run_state& state);
// Mode of the level-0 boundary list: 3 in the fine complex step, else 2.
int level0_boundary_list_mode(const qel_run_state& state);
// The fine complex step spreads its charges on grid 0 without clearing it.
bool keeps_grid_before_spreading(const qel_run_state& state);
// Ligand step: the level-0 charge list copied for the interaction energy and
// sorted by node within each parity. A failed copy ends the process.
void keep_ligand_charge_list(int handle, qel_run_state& state);
// Boundary values of the step after those of the boundary kind. Returns
// whether the charges that the solve relaxes are non-zero: the coarse
// complex step counts only the ligand's.
bool set_step_boundary_values(int handle, qel_run_state& state, bool charged);
// After each run of a solve: the grids and atom potentials the step keeps.
void save_step_run(int handle, qel_run_state& state);
// With solve_count odd the dielectric run is done: the run state is made
// ready for the uniform run and true returned, so the loop runs again.
bool start_uniform_run(int handle, qel_run_state& state);
// After the uniform run: dielectrics and boundary lists restored and E, Eu
// exchanged, so that E - Eu is the solvation energy again.
void finish_uniform_run(qel_run_state& state);

}  // namespace vlt::toolkit
