/*
 * Walks the command list of the parsed script and hands each command to the runner of its section.
 * Command i is a pair: contype[i] names the section and conpos[i] the entry within that section's
 * array. run_one_command picks the array and the runner, run_entry checks the index, and the
 * QelStep that comes back decides whether the walk goes on. Runners can steer the walk through
 * state.command_index, as gotos, list loops and macros do.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// The bound is the array's size, not the section's command count, so the spare entry that macros
// fill at index action_num or grid_num can be reached. Index 5 needs an array of at least six.
template <typename Entry>
const Entry* entry_at(const std::vector<Entry>& entries, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

// A command whose entry index lies outside its section's array comes only
// from a damaged command list; it is reported and skipped.
template <typename Entry, typename Run>
QelStep run_entry(int handle, qel_run_state& state, const std::vector<Entry>& entries, Run run) {
  const Entry* entry = entry_at(entries, state.command_entry);
  if (entry == nullptr) {
    vq_printf(handle, "command %d names no entry %d of its section, skipped\n", state.command_index,
              state.command_entry);
    return QelStep::next;
  }
  return run(handle, state, *entry);
}

QelStep run_one_command(int handle, qel_run_state& state, int section) {
  const Control& control = state.parsed_script;
  switch (section) {
    case kCenterSection:
      return run_entry(handle, state, control.center, run_centre_command);
    case kEpsmodelSection:
      return run_entry(handle, state, control.epsmodel, run_model_command);
    case kGridSection:
      return run_entry(handle, state, control.grid, run_grid_command);
    case kBoundarySection:
      return run_entry(handle, state, control.boundary, run_boundary_command);
    case kPhysicsSection:
      return run_entry(handle, state, control.physics, run_physics_command);
    case kActionSection:
      return run_entry(handle, state, control.action, run_action_command);
    case kInputSection:
      return run_entry(handle, state, control.input, run_input_command);
    case kOutputSection:
      return run_entry(handle, state, control.output, run_output_command);
    case kFlowSection:
      return run_entry(handle, state, control.flow, run_flow_command);
    case kMacroSection:
      return run_entry(handle, state, control.macro, run_macro_command);
    // A section number without a runner is passed over without a message.
    default:
      return QelStep::next;
  }
}

}  // namespace

std::int32_t run_qel_commands(int handle, qel_run_state& state) {
  const Control& control = state.parsed_script;
  // The list and the index are re-read every time: macro commands rewrite
  // their own slot and move the index back.
  for (state.command_index = 0; state.command_index >= 0 && state.command_index < control.list_num;
       ++state.command_index) {
    const auto i = static_cast<std::size_t>(state.command_index);
    // list_num is kept apart from the two arrays, so an index below it can still lie past the end
    // of either one.
    if (i >= control.list.contype.size() || i >= control.list.conpos.size()) {
      vq_printf(handle, "command list holds no command %d, run stopped\n", state.command_index);
      return 0;
    }
    state.command_entry = control.list.conpos[i];
    // The increment follows the runner, so a runner that wants command k next sets command_index
    // to k - 1. A macro in slot 0 leaves -1, which is 0 again before the loop tests it.
    switch (run_one_command(handle, state, control.list.contype[i])) {
      case QelStep::next:
        break;
      case QelStep::end_done:
        // The purge after the loop is not reached from here. An output that failed earlier still
        // turns the result into 0.
        return state.output_failed != 0 ? 0 : 1;
      case QelStep::end_failed:
        return 0;
    }
  }
  purge_memory_table(handle);
  vq_printf(handle, "exiting QEL\n");
  return state.output_failed != 0 ? 0 : 1;
}

}  // namespace vlt::toolkit
