#pragma once
// The solve action of a QEL run: from the run's molecule, charges and
// settings to a converged potential on grid 0. The stages run in order:
// parameters and grid hierarchy, dielectric maps of every level, charges,
// salt, boundary values and initial guess, then the multigrid loop. Each
// stage reports a run that cannot go on by returning false after its
// message; the caller then ends the run with result 0.

#include "toolkit/electrostatics/run/qel_run_state.h"
#include "toolkit/electrostatics/solver/solver_grid_utilities.h"

namespace vlt::toolkit {

// What every action but "exit" runs before anything else: the charge
// totals and, when asked for, the Gaussian model's default A and B.
QelStep run_action_preamble(int handle, qel_run_state& state);

// The whole solve of an action whose word begins with "solve".
QelStep run_solve(int handle, qel_run_state& state, const action_command& entry);

// Stages, in the order run_solve calls them.
bool set_up_solve_grids(int handle, qel_run_state& state, const action_command& entry);
bool build_dielectric_maps(int handle, qel_run_state& state);
bool place_charges_and_boundary(int handle, qel_run_state& state);
void uniform_reference_energy(int handle, qel_run_state& state);

struct LoopOutcome {
  int iterations = 0;          // V-cycles run
  double start_seconds = 0.0;  // wall clock when the loop began
  bool solved = true;          // false: no finite energy, or diverging cycles; the run stops after its message
};
// The V-cycles until the stop rule; a grid energy that is not finite, or
// whose change grows several cycles in a row, ends them as a failure.
LoopOutcome run_multigrid_loop(int handle, qel_run_state& state);

// What a pass of the loop hands on (result files, the solvation energy),
// and what the solve hands on once, after its last pass.
void hand_on_pass_results(int handle, qel_run_state& state);
QelStep hand_on_final_results(int handle, qel_run_state& state, int iterations, double loop_start);
// The descriptor row of the molecule (after the potential grid step, or at
// once for an uncharged molecule) and the Qscore molecule of the solve.
QelStep run_descriptor_step(int handle, qel_run_state& state);
QelStep run_qscore_step(int handle, qel_run_state& state);

// Level 0 is grid 0 itself, so reallocations of grid 0 are seen at once.
plain_grid& level_grid(qel_run_state& state, int level);

// Ends a solve that cannot go on: the message printed and queued.
QelStep stop_solve(int handle, const char* message);

// Empties every level's boundary list for the loop and puts the counts back
// after it; one saved set at a time.
void save_level_charge_counts(int levels, dielectric_boundary_list* records);
void restore_level_charge_counts(int levels, dielectric_boundary_list* records);

// Wall-clock seconds since an arbitrary start, to microseconds.
double wall_seconds();

// The cut-off value at which the solve's atom Gaussians end.
inline constexpr float kSolveGaussianCutoff = 0.001F;

// A zero-filled named array of the handle's table, reallocated through old.
float* zeroed_floats(int handle, int count, const char* name, float* old);

}  // namespace vlt::toolkit
