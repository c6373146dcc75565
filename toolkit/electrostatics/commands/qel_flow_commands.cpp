// Flow commands of a control script: molecule-list loops and gotos.
#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/setup/grid_setup.h"

namespace vlt::toolkit {

namespace {

// A list of no molecule, or one whose name or atom tables are missing,
// cannot be walked: the loop would step past its end.
bool has_molecule_list(const qel_run_state& state) {
  return state.file_list_text != nullptr && state.file_list_pos != nullptr && state.list_atom_ends != nullptr &&
         state.file_list_count > 0;
}

const char* list_file_name(const qel_run_state& state, int k) { return state.file_list_text + state.file_list_pos[k]; }

void start_list_loop(int handle, qel_run_state& state) {
  if (!has_molecule_list(state)) {
    vq_printf(handle, "no list to loop over!\n");
    return;
  }
  const char* first = list_file_name(state, 0);
  vq_printf(handle, "Starting a loop over the list of molecules with that from %s\n", first);
  state.current_molecule_file = first;
  state.list_saved_atoms = state.atoms;
  state.list_saved_radii = state.radii;
  state.list_saved_charges = state.charges;
  state.list_loop_start = state.command_index + 1;
  state.list_index = 0;
  state.in_list_loop = 1;
}

template <typename T>
T* advanced(T* saved, std::int32_t records) {
  return saved == nullptr ? nullptr : saved + records;
}

void next_in_list_loop(int handle, qel_run_state& state) {
  if (!has_molecule_list(state) || state.in_list_loop == 0) return;
  state.list_index += 1;
  if (state.list_index >= state.file_list_count) {
    state.atoms = state.list_saved_atoms;
    state.radii = state.list_saved_radii;
    state.charges = state.list_saved_charges;
    state.list_index = 0;
    state.in_list_loop = 0;
    vq_printf(handle, "restoring atom + list pointers, exiting list loop\n");
    return;
  }
  const int k = state.list_index;
  const std::int32_t first_record = state.list_atom_ends[k - 1];
  state.command_index = state.list_loop_start - 1;
  state.current_molecule_file = list_file_name(state, k);
  state.atoms = advanced(state.list_saved_atoms, first_record);
  state.radii = advanced(state.list_saved_radii, first_record);
  state.charges = advanced(state.list_saved_charges, first_record);
  // The next solve places its grid on the new molecule.
  init_grid_setup(&state.grid_setup, 0);
  state.atom_count = state.list_atom_ends[k] - first_record;
  vq_printf(handle, "Incrementing list loop to %d, molecule from file %s\n", k + 1,
            state.current_molecule_file.c_str());
}

// The label's text when command j is a flow "label", else none.
const std::string* label_at(const Control& control, int j) {
  const auto i = static_cast<std::size_t>(j);
  if (i >= control.list.contype.size() || i >= control.list.conpos.size()) return nullptr;
  if (control.list.contype[i] != kFlowSection) return nullptr;
  const std::int32_t entry = control.list.conpos[i];
  if (entry < 0 || static_cast<std::size_t>(entry) >= control.flow.size()) return nullptr;
  const flow_command& flow = control.flow[static_cast<std::size_t>(entry)];
  return flow.word == "label" ? &flow.argument : nullptr;
}

// Forward, a goto text that begins a label's text finds it; backward, a
// label text that begins the goto's text.
int find_label(const qel_run_state& state, int handle, int& skipped) {
  const Control& control = state.parsed_script;
  const std::string_view wanted = state.goto_label;
  for (int j = state.command_index + 1; j < control.list_num; ++j) {
    if (const std::string* label = label_at(control, j); label != nullptr && label->starts_with(wanted)) return j;
    ++skipped;
  }
  vq_printf(handle, "checking from the beginning\n");
  for (int j = 0; j < state.command_index; ++j) {
    if (const std::string* label = label_at(control, j); label != nullptr && wanted.starts_with(*label)) return j;
    ++skipped;
  }
  return -1;
}

// Going on after a goto that cannot be followed would run commands the
// script meant to skip, so the run ends as a failure.
QelStep go_to_label(int handle, qel_run_state& state, const flow_command& entry) {
  state.goto_label = entry.argument;
  const char* label = state.goto_label.c_str();
  vq_printf(handle, "looking for label: %s", label);
  int skipped = 0;
  const int found = find_label(state, handle, skipped);
  if (found < 0) {
    vq_printf(handle, "could not find label: %s", label);
    error_printf("could not find label: %s", label);
    purge_memory_table(handle);
    return QelStep::end_failed;
  }
  state.command_index = found;
  vq_printf(handle, "%d commands skipped and jumping to label: %s", skipped, label);
  return QelStep::next;
}

}  // namespace

QelStep run_flow_command(int handle, qel_run_state& state, const flow_command& entry) {
  const std::string_view word = entry.word;
  if (word == "dolist") {
    start_list_loop(handle, state);
  } else if (word == "endlist") {
    next_in_list_loop(handle, state);
  } else if (word == "goto") {
    return go_to_label(handle, state, entry);
  }
  return QelStep::next;
}

}  // namespace vlt::toolkit
