// The multigrid relaxation of a solve: one V-cycle per iteration over the
// levels, the grid energy after each, the stop rule (and the watch that ends
// a solve whose cycles diverge), and the uniform reference energy that the
// final difference is taken against.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/solver/multigrid_relaxation.h"
#include "toolkit/electrostatics/solver/multigrid_transfers.h"
#include "toolkit/electrostatics/solve/qel_binding_solve_steps.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// The record pairs come from the run's energy in kT to kcal/mol.
constexpr float kKcalPerKt = -0.592F;

struct SweepPlan {
  int pairs;
  int first_parity;
};

// Coarse levels are cheap, so they get the most sweeps.
SweepPlan sweep_plan(int level) {
  switch (level) {
    case 1:
      return {2, 1};
    case 2:
      return {4, 1};
    default:
      return {8, 0};
  }
}

void relax(qel_run_state& state, int level, int parity) {
  const auto slot = static_cast<std::size_t>(level);
  relax_red_black(level_grid(state, level), state.level_face_maps_table[slot], state.level_source_grids[slot],
                  state.level_boundary_lists[slot], state.level_charge_arrays[slot], parity);
}

void relax_pair(qel_run_state& state, int level, int first_parity) {
  relax(state, level, first_parity);
  relax(state, level, 1 - first_parity);
}

void sweep_level(qel_run_state& state, int level) {
  const SweepPlan plan = sweep_plan(level);
  for (int p = 0; p < plan.pairs; ++p) relax_pair(state, level, plan.first_parity);
}

// The odd-colour defect of level d, restricted into level d + 1's source.
void descend(qel_run_state& state, int d) {
  const auto slot = static_cast<std::size_t>(d);
  plain_grid& grid = level_grid(state, d);
  const level_face_maps& maps = state.level_face_maps_table[slot];
  compute_residual(grid, maps, state.level_source_grids[slot], state.level_boundary_lists[slot],
                   state.level_charge_arrays[slot], 1, 0, grid.values);
  if (d == 0) {
    multiply_parity_by_diagonal(grid, maps.diagonal, 0, 1);
  } else {
    multiply_level_parity_by_diagonal(grid, maps, state.level_boundary_lists[slot], 0, 1);
  }
  restrict_grid(grid, state.level_source_grids[slot + 1], 1);
  scale_by_diagonal(state.level_source_grids[slot + 1], state.level_face_maps_table[slot + 1], 1);
  sweep_level(state, d + 1);
}

void v_cycle(qel_run_state& state) {
  const int levels = state.level_count;
  for (int d = 0; d + 1 < levels; ++d) descend(state, d);
  for (int c = levels - 1; c >= 1; --c) {
    sweep_level(state, c);
    prolongate_grid(level_grid(state, c - 1), level_grid(state, c), 0);
  }
}

// The Debye term a sweep adds: kappa^2 h^2 / 6 times the potential, the
// operator's own scaling of the screening term in a solvent cell.
bool salt_in_force(int handle, const qel_run_state& state) {
  return state.inner_dielectric != state.outer_dielectric && vq_has_qel_salt_concentration(handle) == 1 &&
         state.salt_concentration > 0.0F && state.level_source_grids[0].values != nullptr;
}

float salt_source_factor(const qel_run_state& state) {
  const float h = state.grid.spacing;
  return state.salt_factor * state.salt_concentration * h * h * kOneSixth;
}

float current_energy(qel_run_state& state) {
  float energy = 0.0F;
  grid_energy(&state.grid, state.level_charge_arrays[0], &energy);
  return energy;
}

void report_iteration(int handle, const qel_run_state& state, int it) {
  const double e = state.last_grid_energy;
  if (state.uniform_grid_energy != 0.0F) {
    const float difference = state.last_grid_energy - state.uniform_grid_energy;
    vq_printf(handle, "grid energy at iteration %d is %f, dif from uniform= %f kt\n", it + 1, e,
              static_cast<double>(difference));
  } else {
    vq_printf(handle, "grid energy at iteration %d is %f kt \n", it + 1, e);
  }
}

bool converged(const qel_run_state& state) {
  return std::fabs(state.last_grid_energy - state.previous_grid_energy) < state.convergence;
}

// A V-cycle that contracts the error shrinks the energy change from cycle to
// cycle; a change that grows this many cycles in a row is being amplified,
// and every further cycle only takes the potential further from the solution.
constexpr int kGrowingCyclesToStop = 5;
// Below this share of the energy a change is round-off of the single
// precision sums and may grow or shrink at random.
constexpr float kEnergyRoundOff = 1e-5F;

// Why a solve's cycles must stop, with the run's closing message.
enum class CycleVerdict { go_on, not_finite, diverges };

class DivergenceWatch {
 public:
  // The verdict on the energies of the cycle just run; one that stops the
  // solve has printed why.
  CycleVerdict look(int handle, const qel_run_state& state, int it) {
    const float energy = state.last_grid_energy;
    const float difference = energy - state.uniform_grid_energy;
    if (!std::isfinite(energy) || !std::isfinite(difference)) {
      vq_printf(handle, "energy at iteration %d is not finite: grid energy %f, dif from uniform= %f kt\n", it + 1,
                static_cast<double>(energy), static_cast<double>(difference));
      return CycleVerdict::not_finite;
    }
    const float change = std::fabs(energy - state.previous_grid_energy);
    const bool grew = it > 0 && change > last_change_ && change > kEnergyRoundOff * std::fabs(energy);
    growing_ = grew ? growing_ + 1 : 0;
    last_change_ = change;
    if (growing_ < kGrowingCyclesToStop) return CycleVerdict::go_on;
    vq_printf(handle, "grid energy change grew for %d V-cycles in a row, to %f kt at iteration %d\n", growing_,
              static_cast<double>(change), it + 1);
    return CycleVerdict::diverges;
  }

 private:
  float last_change_ = 0.0F;
  int growing_ = 0;
};

const char* closing_message(CycleVerdict verdict) {
  return verdict == CycleVerdict::not_finite ? "the solve's energy is not finite; run stopped\n"
                                             : "the multigrid solve diverges; run stopped\n";
}

}  // namespace

double wall_seconds() {
  using clock = std::chrono::steady_clock;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(clock::now().time_since_epoch());
  return static_cast<double>(micros.count()) * 1e-6;
}

QelStep stop_solve(int handle, const char* message) {
  vq_printf(handle, "%s", message);
  error_printf("%s", message);
  return QelStep::end_failed;
}

void save_level_charge_counts(int levels, dielectric_boundary_list* records) {
  ElectrostaticsState& shared = electrostatics_state();
  shared.saved_boundary_levels = levels;
  for (int l = 0; l < levels && l < static_cast<int>(shared.saved_boundary_counts.size()); ++l) {
    shared.saved_boundary_counts[static_cast<std::size_t>(l)] = records[l].count;
    records[l].count = 0;
  }
}

void restore_level_charge_counts(int levels, dielectric_boundary_list* records) {
  const ElectrostaticsState& shared = electrostatics_state();
  for (int l = 0; l < levels && l < shared.saved_boundary_levels; ++l)
    records[l].count = shared.saved_boundary_counts[static_cast<std::size_t>(l)];
}

void uniform_reference_energy(int handle, qel_run_state& state) {
  const double start = wall_seconds();
  if (state.use_uniform_lookup == 0) {
    state.uniform_grid_energy = 0.0F;
    return;
  }
  if (state.calculate_forces == 0) {
    lookup_uniform_energy(handle, state.atoms, state.atom_count, state.charges, state.inner_dielectric, state.grid,
                          state.interpolation_method, &state.uniform_grid_energy);
  } else if (state.lookup_forces != 0) {
    lookup_energy_and_forces(handle, state.atoms, state.atom_count, state.charges, state.inner_dielectric,
                             state.grid, state.interpolation_method, &state.lookup_reference_forces,
                             &state.uniform_grid_energy);
  }
  vq_printf(handle, "uniform grid energy= %f\n", static_cast<double>(state.uniform_grid_energy));
  vq_printf(handle, "time taken for lookup = %g seconds\n", wall_seconds() - start);
}

LoopOutcome run_multigrid_loop(int handle, qel_run_state& state) {
  const double start = wall_seconds();
  state.last_grid_energy = 0.0F;
  const int levels = state.level_count;
  if (state.no_source_charges != 0) save_level_charge_counts(levels, state.level_boundary_lists.data());
  const bool salt = salt_in_force(handle, state);
  DivergenceWatch watch;
  int it = 0;
  for (;; ++it) {
    relax_pair(state, 0, 1);
    if (salt) {
      add_salt_source(salt_source_factor(state), &state.grid, &state.level_source_grids[0],
                      &state.level_charge_arrays[0]);
    }
    if (it == 0 || (!state.model_name.empty() && std::string_view("molecular").starts_with(state.model_name)))
      relax_pair(state, 0, 1);
    if (it == 0) state.last_grid_energy = current_energy(state);
    v_cycle(state);
    relax_pair(state, 0, 1);
    state.previous_grid_energy = state.last_grid_energy;
    state.last_grid_energy = current_energy(state);
    if (it < state.max_iterations - 1) report_iteration(handle, state, it);
    if (const CycleVerdict verdict = watch.look(handle, state, it); verdict != CycleVerdict::go_on) {
      // Such a potential is no result: nothing of it is handed on.
      if (state.no_source_charges != 0) restore_level_charge_counts(levels, state.level_boundary_lists.data());
      stop_solve(handle, closing_message(verdict));
      return {it + 1, start, false};
    }
    if (converged(state) || it >= state.max_iterations - 1) break;
  }
  const double e = state.last_grid_energy;
  const float difference = state.last_grid_energy - state.uniform_grid_energy;
  state.kcal_energy = difference * kKcalPerKt;
  vq_printf(handle, "FINAL grid energy at iteration %d is %f %fkt %fkcal\n", it + 1, e,
            static_cast<double>(difference), static_cast<double>(state.kcal_energy));
  hand_on_pass_results(handle, state);
  if (converged(state)) {
    if (it > 0) {
      vq_printf(handle, "convergence criteria by grid energy met after %d iterations\n", it + 1);
    } else {
      vq_printf(handle, "convergence criteria by grid energy met after one iteration %f %f\n", e,
                static_cast<double>(state.previous_grid_energy));
    }
  }
  if (state.no_source_charges != 0) restore_level_charge_counts(levels, state.level_boundary_lists.data());
  return {it + 1, start, true};
}

QelStep run_solve(int handle, qel_run_state& state, const action_command& entry) {
  if (!set_up_solve_grids(handle, state, entry)) return QelStep::end_failed;
  if (!build_dielectric_maps(handle, state)) return QelStep::end_failed;
  if (!place_charges_and_boundary(handle, state)) return QelStep::end_failed;
  LoopOutcome loop = run_multigrid_loop(handle, state);
  if (!loop.solved) return QelStep::end_failed;
  save_step_run(handle, state);
  if (start_uniform_run(handle, state)) {
    // The uniform run starts from the dielectric run's potential.
    const LoopOutcome uniform = run_multigrid_loop(handle, state);
    if (!uniform.solved) return QelStep::end_failed;
    loop.iterations += uniform.iterations;
    save_step_run(handle, state);
    finish_uniform_run(state);
  }
  return hand_on_final_results(handle, state, loop.iterations, loop.start_seconds);
}

}  // namespace vlt::toolkit
