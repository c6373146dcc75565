/*
 * Carries out one action word of the interpreter. Map and molecule words go to their own handler
 * first, then switch words change flags in the run state, and after a common preamble a solve word
 * starts the solve. The handler and the preamble can each end the sequence early by returning a
 * step other than next.
 */
#include <string_view>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// A word that matches no switch leaves the state unchanged, and nothing tells the caller whether
// one matched.
void apply_switch(int handle, qel_run_state& state, std::string_view word) {
  if (word == "forces") {
    state.calculate_forces = 1;
  } else if (word == "noforces") {
    state.calculate_forces = 0;
  } else if (word == "uniform") {
    state.use_uniform_lookup = 1;
    vq_printf(handle, "set to calculate uniform grid energies via lookup\n");
  } else if (word == "nouniform") {
    state.use_uniform_lookup = 0;
    vq_printf(handle, "set to not calculate uniform grid energies via lookup\n");
  } else if (word == "scharge") {
    state.surface_charge_on = 1;
  } else if (word == "noscharge") {
    state.surface_charge_on = 0;
  } else if (word == "memory") {
    list_table_entries(handle);
  }
}

}  // namespace

QelStep run_action_command(int handle, qel_run_state& state, const action_command& entry) {
  vq_printf(handle, "action item: ");
  const std::string_view word = entry.word;
  if (is_map_or_molecule_action(word)) {
    if (const QelStep step = run_map_or_molecule_action(handle, state, entry); step != QelStep::next) return step;
  }
  apply_switch(handle, state, word);
  if (word == "exit") {
    vq_printf(handle, "Exiting QEL\n");
    return QelStep::end_done;
  }
  // Switch words arrive here too, so a word such as "forces" also runs the preamble after setting
  // its flag.
  if (const QelStep step = run_action_preamble(handle, state); step != QelStep::next) return step;
  // An uncharged molecule's descriptor row came from the preamble; there is
  // nothing to solve for it.
  if (state.descriptors_on != 0 && state.absolute_charge == 0.0F) return QelStep::next;
  // Only the beginning of the word is compared, so longer words that start with "solve" take this
  // path as well.
  if (word.starts_with("solve")) return run_solve(handle, state, entry);
  return QelStep::next;
}

}  // namespace vlt::toolkit
