// The "focussing" macro: a solve on the coarse grid, then halving the
// spacing and solving again with the previous potentials as boundary values
// until the fine spacing is reached. Only the last solve runs with
// focussing_on 0, so only it stores results.
#include <cmath>

#include "toolkit/electrostatics/commands/qel_macro_stepping.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit::macro_stepping {

namespace {

// The last solve of the focussing runs with forces when they were asked for.
void make_last_solve(qel_run_state& state) {
  state.focussing_on = 0;
  if (state.focus_forces != 0) state.calculate_forces = 1;
}

void first_step(int handle, qel_run_state& state) {
  state.atom_potentials = static_cast<float*>(
      malloc_Z_array(handle, state.atom_count, static_cast<int>(sizeof(float)), "apot", state.atom_potentials));
  if (state.grid.spacing == state.fine_spacing) {
    state.macro_step = 2;
    make_last_solve(state);
  }
}

// The potentials just computed become the boundary values of a grid of half
// the spacing around the same centre.
void halve_spacing(int handle, qel_run_state& state) {
  grid_copy(handle, &state.gridB, state.grid, 1);
  state.grid.spacing *= 0.5F;
  state.grid.inverse_spacing = 1.0F / state.grid.spacing;
  state.grid_setup.centre_given = 1;
  state.grid_setup.box_done = 1;
  state.grid_setup.dimensions_given = 1;
  state.boundary_kind = kBoundaryPreviousGrid;
  state.precondition = 0;
  // A coarse spacing that is no power-of-two multiple of the fine one skips
  // past it; that solve is the last one too, so that its results are kept.
  if (state.grid.spacing > state.fine_spacing) {
    --state.macro_step;
  } else {
    make_last_solve(state);
  }
}

}  // namespace

QelStep run_focussing_macro(int handle, qel_run_state& state, const macro_command& entry) {
  visit(handle, state, entry, Messages::plain);
  // Without a fine spacing the halving would go on until the spacing
  // underflows, one solve per halving.
  if (!(state.fine_spacing > 0.0F) || !std::isfinite(state.fine_spacing)) {
    vq_printf(handle, "%s", "focussing needs a fine grid spacing above 0!\n");
    error_printf("%s", "focussing needs a fine grid spacing above 0!\n");
    end_macro(handle, state, entry, Messages::plain);
    return refuse_step(handle, entry);
  }
  state.focussing_on = 1;
  if (state.macro_step == 1) {
    first_step(handle, state);
  } else if (state.macro_step == 2) {
    halve_spacing(handle, state);
  } else {
    end_macro(handle, state, entry, Messages::plain);
    return QelStep::next;
  }
  return generate_solve(handle, state, state.focus_convergence, 0) ? QelStep::next : refuse_step(handle, entry);
}

}  // namespace vlt::toolkit::macro_stepping
