/*
 * Resets the run record to its start values and prepares a grid set-up with no dimensions, extents
 * or spacing marked as given. Two settings of the QEL object then replace the record's defaults,
 * each only if it is present and can be read.
 */
#include "toolkit/electrostatics/run/qel_run_state.h"

#include "toolkit/electrostatics/object/qel_variables.h"

namespace vlt::toolkit {

void start_run_state(qel_run_state& state, int handle) {
  state = qel_run_state{};
  init_grid_setup(&state.grid_setup, 1);
  state.grid_setup.dimensions_given = 0;
  state.grid_setup.extents_given = 0;
  state.grid_setup.spacing_given = 0;
  std::int32_t value = 0;
  if (vq_has_qel_no_source_charges(handle) == 1 && vq_get_qel_no_source_charges(&value, handle) == 1)
    state.no_source_charges = value;
  if (vq_has_qel_lookup_forces(handle) == 1 && vq_get_qel_lookup_forces(&value, handle) == 1)
    state.lookup_forces = value;
}

}  // namespace vlt::toolkit
