#pragma once
// Turning a macro name into a control script: the composer writes the lines
// of the macro from the QEL object's keys, and sets directly the run-state
// fields that no script line can carry (fixed spacing and buffers, macro
// modes, the focussing geometry, the binding target's atoms).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

// The thirteen macros, in the order of the list printed for an unknown one.
std::span<const std::string_view> qel_macro_names();
// The name lower-cased (only A-Z change).
std::string lowered_macro_name(std::string_view name);
// 1 when the lower-cased name is one of the macros, else 0.
int is_qel_macro(std::string_view lowered);
// "no such macro as: %s\n" and the list of macros, through vq_printf.
void print_unknown_macro(int handle, std::string_view name);
// The job-file name of a "file..." run text: the character after "file" is
// a separator and always skipped, so "filename.txt" names "ame.txt".
std::string job_file_name(std::string_view text);

}  // namespace vlt::toolkit

// Composes the script of state.macro_name (lower-cased again here, so any
// case works) into state.script_text and state.script_length, and sets the
// macro's run-state fields. Needs state.molecule_list, atoms, atom_count and
// max_molecule_atoms filled by the run entry. 1, or 0 after its message
// (unknown macro, missing target molecule, its atoms, radii or charges, a
// zero focussing spacing); nothing composed is then to be parsed.
std::int32_t compose_macro_script(int handle, vlt::toolkit::qel_run_state& state);
