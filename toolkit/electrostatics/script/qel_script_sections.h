#pragma once
// The keyword readers of the control-script sections. Each fills the fresh
// entry of its section from one stored line; base is the 1-based position
// of the section word (the line's first non-blank column), and a keyword
// counts only when it first occurs after it.

#include <string_view>

#include "toolkit/electrostatics/script/qel_script_commands.h"

namespace vlt::toolkit::script_sections {

void read_flow(std::string_view line, int base, flow_command& entry);
// Fills both entries of a macro line.
void read_macro(std::string_view line, int base, macro_command& first, macro_command& second);
// true when the line is an "exit": the parse ends after it.
bool read_action(std::string_view line, int base, action_command& entry);
void read_physics(std::string_view line, int base, physics_command& entry);
void read_boundary(std::string_view line, int base, boundary_command& entry);
void read_grid(std::string_view line, int base, grid_command& entry);
void read_input(int handle, std::string_view line, int base, input_command& entry);
void read_output(int handle, std::string_view line, int base, output_command& entry);
void read_center(std::string_view line, int base, center_command& entry);
void read_epsmodel(std::string_view line, int base, epsmodel_command& entry);

}  // namespace vlt::toolkit::script_sections
