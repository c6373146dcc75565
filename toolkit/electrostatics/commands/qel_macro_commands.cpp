// Macro commands of a control script: the dispatch on the macro word and the
// stepping the macros share.
#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/commands/qel_macro_stepping.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace macro_stepping {

namespace {

// Slot s of the running macro: the loop's index at the visit.
std::size_t macro_slot(const qel_run_state& state) { return static_cast<std::size_t>(state.command_index); }

// Slot s + 1 must be the macro's second command, or the end could not put
// slot s back and the loop would not come back through s + 1.
bool has_second_slot(const Control& control, std::size_t s) {
  // The second entry's index must be at least 1 because end_macro writes that index less 1 back
  // into slot s.
  return s + 1 < control.list.contype.size() && s + 1 < control.list.conpos.size() &&
         control.list.contype[s + 1] == kMacroSection && control.list.conpos[s + 1] >= 1;
}

// The spare lies just past the section's own entries: with a count of 4 it is entry 4, so the
// array must hold at least five. Nothing is grown here, which keeps references to existing entries
// valid.
template <typename Entry>
Entry* spare_entry(std::vector<Entry>& entries, std::int32_t count) {
  if (count < 0 || static_cast<std::size_t>(count) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(count)];
}

// Puts the generated command in slot s and steps back so that the loop's increment lands on it.
// With s = 3 the index becomes 2, the generated command runs at 3, and the macro is entered again
// through its second entry at 4.
void point_slot_at(qel_run_state& state, std::int32_t section, std::int32_t spare) {
  const std::size_t s = macro_slot(state);
  state.parsed_script.list.contype[s] = section;
  state.parsed_script.list.conpos[s] = spare;
  state.command_index = static_cast<std::int32_t>(s) - 1;
}

// Returns false in every case, so that a generator can report and refuse in one statement.
bool no_spare(int handle, std::string_view section) {
  const std::string text(section);
  vq_printf(handle, "no spare %s entry for the macro's command\n", text.c_str());
  return false;
}

bool slot_usable(int handle, const qel_run_state& state) {
  // The sign is tested first because macro_slot turns the index into an unsigned value.
  if (state.command_index >= 0 && has_second_slot(state.parsed_script, macro_slot(state))) return true;
  vq_printf(handle, "%s", "macro command is not followed by its second slot\n");
  return false;
}

// The slot is checked before the entry is handed out, so a refused step has changed neither the
// list nor the spare.
action_command* spare_action(int handle, qel_run_state& state) {
  if (!slot_usable(handle, state)) return nullptr;
  Control& control = state.parsed_script;
  action_command* spare = spare_entry(control.action, control.action_num);
  if (spare == nullptr) no_spare(handle, "action");
  return spare;
}

}  // namespace

// Call once per visit, before a generator or end_macro, since both take command_index as slot s.
// macro_step is shared by the macros and counts visits from 1; end_macro clears it for the next
// macro.
void visit(int handle, qel_run_state& state, const macro_command& entry, Messages messages) {
  ++state.macro_step;
  if (messages == Messages::plain) {
    vq_printf(handle, "macro %s step: %d\n", entry.word.c_str(), state.macro_step);
  } else {
    vq_printf(handle, "macro %s, step: %d\n", entry.word.c_str(), state.macro_step);
  }
  // The first visit comes through slot s itself, later ones through s + 1, so from step 2 on the
  // index has to go back by one to name s again.
  if (state.macro_step >= 2) --state.command_index;
}

// Call at most one generator per visit, as its last step: afterwards command_index is s - 1, and a
// second call would overwrite the slot before the macro.
bool generate_solve(int handle, qel_run_state& state, float convergence, std::int32_t iterations) {
  action_command* spare = spare_action(handle, state);
  if (spare == nullptr) return false;
  spare->word = "solve";
  spare->value = convergence;
  spare->first_int = iterations;
  spare->second_int = 0;
  point_slot_at(state, kActionSection, state.parsed_script.action_num);
  return true;
}

bool generate_action(int handle, qel_run_state& state, std::string_view word) {
  action_command* spare = spare_action(handle, state);
  if (spare == nullptr) return false;
  // Only the word is set; the value and the two integers keep what the entry already held.
  spare->word = word;
  point_slot_at(state, kActionSection, state.parsed_script.action_num);
  return true;
}

// Uses the grid section's own spare, so the spare action entry is left untouched.
bool generate_grid_spacing(int handle, qel_run_state& state, float spacing) {
  if (!slot_usable(handle, state)) return false;
  Control& control = state.parsed_script;
  grid_command* spare = spare_entry(control.grid, control.grid_num);
  if (spare == nullptr) return no_spare(handle, "grid");
  spare->word = "spacing";
  spare->spacing = spacing;
  point_slot_at(state, kGridSection, control.grid_num);
  return true;
}

void end_macro(int handle, qel_run_state& state, const macro_command& entry, Messages messages) {
  const std::size_t s = macro_slot(state);
  Control& control = state.parsed_script;
  if (has_second_slot(control, s)) {
    control.list.contype[s] = kMacroSection;
    // The macro's first entry sits just before its second, so 7 in slot s + 1 puts 6 back in slot
    // s. A goto or list loop that comes back to s then finds the macro, not its last generated
    // command.
    control.list.conpos[s] = control.list.conpos[s + 1] - 1;
  }
  state.macro_step = 0;
  // The loop's increment goes on to s + 2. Left at s, the index would lead into s + 1, which would
  // count as a first visit and start the macro again.
  state.command_index = static_cast<std::int32_t>(s) + 1;
  if (messages == Messages::plain) {
    vq_printf(handle, "end of macro -> %s\n", entry.word.c_str());
  } else {
    vq_printf(handle, "end of macro %s\n", entry.word.c_str());
  }
}

QelStep refuse_step(int handle, const macro_command& entry) {
  vq_printf(handle, "macro %s stopped: its next command cannot be set up\n", entry.word.c_str());
  error_printf("macro %s stopped: its next command cannot be set up\n", entry.word.c_str());
  // A stopped run leaves no working arrays behind, as every refusal.
  purge_memory_table(handle);
  return QelStep::end_failed;
}

}  // namespace macro_stepping

QelStep run_macro_command(int handle, qel_run_state& state, const macro_command& entry) {
  vq_printf(handle, "%s", "macro item: ");
  const std::string_view word = entry.word;
  if (word == "test") return macro_stepping::run_test_macro(handle, state, entry);
  if (word == "focussing") return macro_stepping::run_focussing_macro(handle, state, entry);
  if (word == "binding") return macro_stepping::run_binding_macro(handle, state, entry);
  if (word == "random") return macro_stepping::run_random_macro(handle, state, entry);
  if (word == "duplex") return macro_stepping::run_duplex_macro(handle, state, entry);
  // An unknown word makes no visit, so macro_step stays as it was and the loop moves on to the
  // next slot.
  return QelStep::next;
}

}  // namespace vlt::toolkit
