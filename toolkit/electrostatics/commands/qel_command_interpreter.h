#pragma once
// The command loop of a QEL run and one runner for each section of the
// control script: centre and synchronisation, dielectric model, grid,
// boundary, physical properties, actions, input, output, flow and macros.
// The loop only dispatches by section; what a runner returns decides
// whether the run goes on, ends done or ends failed.

#include <cstdint>
#include <string_view>

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

QelStep run_centre_command(int handle, qel_run_state& state, const center_command& entry);
QelStep run_model_command(int handle, qel_run_state& state, const epsmodel_command& entry);
QelStep run_grid_command(int handle, qel_run_state& state, const grid_command& entry);
QelStep run_boundary_command(int handle, qel_run_state& state, const boundary_command& entry);
QelStep run_physics_command(int handle, qel_run_state& state, const physics_command& entry);
QelStep run_action_command(int handle, qel_run_state& state, const action_command& entry);
QelStep run_input_command(int handle, qel_run_state& state, const input_command& entry);
QelStep run_output_command(int handle, qel_run_state& state, const output_command& entry);
QelStep run_flow_command(int handle, qel_run_state& state, const flow_command& entry);
QelStep run_macro_command(int handle, qel_run_state& state, const macro_command& entry);
// "translate_x/y/z", "translate_0", "rotate", "expand map", "swap maps",
// "subtract maps": true when word is one of them.
bool is_map_or_molecule_action(std::string_view word);
// Applies one of those actions; the caller then runs the action preamble.
QelStep run_map_or_molecule_action(int handle, qel_run_state& state, const action_command& entry);

// gwidth and gpre made anew, one float per atom of the largest molecule,
// when any atom has been read; old contents are not kept.
void size_gaussian_arrays(int handle, qel_run_state& state);

// Executes state.parsed_script from its first command. 1 when the list is
// exhausted (after purging the object's unprotected arrays) or an "exit"
// action is met; 0 when a command ends the run as a failure or an output
// could not be written (state.output_failed).
std::int32_t run_qel_commands(int handle, qel_run_state& state);

}  // namespace vlt::toolkit
