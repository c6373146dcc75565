// The "random" macro: N solves, each after a random rotation of the
// molecule (mode 0) or with a random shift of the grid centre (mode 1), and
// the statistics of their energies.
#include "toolkit/electrostatics/commands/qel_macro_stepping.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/text/text_format.h"
#include "toolkit/grids/setup/grid_setup.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit::macro_stepping {

namespace {

void prepare_move(int handle, qel_run_state& state, bool translations) {
  if (!translations) random_rotate_pdb_array(state.atoms, state.atom_count);
  init_grid_setup(&state.grid_setup, 0);
  vq_printf(handle, "%s", translations ? "Solve after random translation!\n" : "Solve after random rotation!\n");
}

void write_summary(int handle, const qel_run_state& state, std::int32_t count) {
  // No move gives no energy to average; a line of 0/0 would only mislead.
  if (count < 1) {
    vq_printf(handle, "%s", "no random moves, nothing written to file: r_r_energies\n");
    return;
  }
  const MoveStatistics statistics = move_statistics(state, count);
  const std::string label = move_label(handle, state);
  append_move_line(handle, format_text("%-20s  %14.7f %14.7f %14.7f %14.7f\n", label.c_str(),
                                       static_cast<double>(statistics.mean), static_cast<double>(statistics.deviation),
                                       static_cast<double>(state.move_low), static_cast<double>(state.move_high)));
  print_move_summary(handle, state, statistics);
}

}  // namespace

QelStep run_random_macro(int handle, qel_run_state& state, const macro_command& entry) {
  visit(handle, state, entry, Messages::moves);
  const bool translations = entry.mode == 1;
  const std::int32_t count = entry.count;
  if (state.macro_step == 1) {
    if (translations) {
      state.random_translation_on = 1;
      vq_printf(handle, "%s", "Random Translations turned on!\n");
    }
    start_moves(handle, state, count);
  } else {
    record_move(state, state.macro_step - 2, state.last_grid_energy - state.uniform_grid_energy);
  }
  if (state.macro_step < count + 1) {
    prepare_move(handle, state, translations);
    return generate_solve(handle, state, 0.0F, 10) ? QelStep::next : refuse_step(handle, entry);
  }
  write_summary(handle, state, count);
  if (translations) state.random_translation_on = 0;
  end_macro(handle, state, entry, Messages::moves);
  return QelStep::next;
}

}  // namespace vlt::toolkit::macro_stepping
