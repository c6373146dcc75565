#pragma once
// The QEL control script: line-oriented commands in ten sections, matched
// loosely (a section word at the line's first non-blank column, keywords as
// sub-strings anywhere after it). The parser only recognises words and
// reads numbers and file names; the command interpreter acts on them and
// compares only the canonical words it stores in the entries
// (qel_script_commands.h).

#include <cstdint>
#include <string_view>

#include "toolkit/electrostatics/script/qel_script_commands.h"

// length 0: source is the path of a job file, opened through the open-file
// registry and read to its end. length > 0: exactly the first length
// characters of source are the script. reset non-zero clears control first
// (after the open); zero appends to the commands already there. Messages go
// through vq_printf at the handle's verbosity. 1; 0 when the job file
// cannot be opened or length does not fit the text (control unchanged).
std::int32_t parse_control_script(int handle, std::string_view source, vlt::toolkit::Control& control, int reset,
                                  int length);
