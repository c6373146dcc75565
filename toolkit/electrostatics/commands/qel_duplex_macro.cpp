// The "duplex" macro: N pairs of solves, a random rotation before the first
// of each pair and, before the second, a shift of the grid centre by half a
// spacing on every axis (or another rotation when the line says "fake");
// the pair's mean energy is one move of the statistics.
#include "toolkit/electrostatics/commands/qel_macro_stepping.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/text/text_format.h"
#include "toolkit/grids/setup/grid_setup.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit::macro_stepping {

namespace {

void rotate_molecule(int handle, qel_run_state& state, const char* message) {
  random_rotate_pdb_array(state.atoms, state.atom_count);
  init_grid_setup(&state.grid_setup, 0);
  vq_printf(handle, "%s", message);
}

void shift_half_cube(int handle, qel_run_state& state) {
  for (float& c : state.grid.centre) c += 0.5F * state.grid.spacing;
  vq_printf(handle, "%s", "Solve after half cube translation!\n");
}

void take_energy(qel_run_state& state) {
  const float half = 0.5F * (state.last_grid_energy - state.uniform_grid_energy);
  const std::int32_t k = state.macro_step;
  if (k % 2 == 0) {
    state.pair_energy = half;
  } else if (k >= 3) {
    state.pair_energy += half;
    record_move(state, (k - 3) / 2, state.pair_energy);
  }
}

void write_summary(int handle, const qel_run_state& state, std::int32_t count) {
  if (count < 1) {
    vq_printf(handle, "%s", "no duplex moves, nothing written to file: r_r_energies\n");
    return;
  }
  const MoveStatistics statistics = move_statistics(state, count);
  append_move_line(handle, format_text("%14.7f %14.7f %14.7f %14.7f\n", static_cast<double>(statistics.mean),
                                       static_cast<double>(statistics.deviation),
                                       static_cast<double>(state.move_low), static_cast<double>(state.move_high)));
  print_move_summary(handle, state, statistics);
}

}  // namespace

QelStep run_duplex_macro(int handle, qel_run_state& state, const macro_command& entry) {
  visit(handle, state, entry, Messages::moves);
  const std::int32_t count = entry.count;
  // The "fake" mark is carried by the line's second entry only.
  const std::size_t second = static_cast<std::size_t>(state.command_index) + 1;
  const auto& list = state.parsed_script.list;
  bool fake = false;
  if (second < list.conpos.size()) {
    const auto index = static_cast<std::size_t>(list.conpos[second]);
    if (index < state.parsed_script.macro.size()) fake = state.parsed_script.macro[index].mode == 1;
  }
  if (state.macro_step == 1) {
    start_moves(handle, state, count);
  } else {
    take_energy(state);
  }
  if (state.macro_step < 2 * count + 1) {
    if (state.macro_step % 2 == 1) {
      rotate_molecule(handle, state, "Solve after random rotation!\n");
    } else if (fake) {
      rotate_molecule(handle, state, "Solve after Random Rotation!\n");
    } else {
      shift_half_cube(handle, state);
    }
    return generate_solve(handle, state, 0.0F, 10) ? QelStep::next : refuse_step(handle, entry);
  }
  write_summary(handle, state, count);
  end_macro(handle, state, entry, Messages::moves);
  return QelStep::next;
}

}  // namespace vlt::toolkit::macro_stepping
