#pragma once
// Loading the molecule or molecule list of a macro run into the run state:
// atom records, radii and charges as named arrays of the QEL object.

#include <cstdint>
#include <string>

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

// A text key of the object through its getter, or empty when it is not
// set. The getter fills up to 80 characters, unterminated at full length.
std::string qel_text_key(int (*get)(char*, int), int handle);

// The "run" macro on an object without a molecule: reads the object's
// molecule file and molecule-list file and attaches what they made. 0 when
// neither file is named (queued error).
std::int32_t read_run_macro_files(int handle);
// The object's molecule list, else its molecule, into the run state. 1, or 0
// after the message that names what is missing.
std::int32_t load_run_molecules(int handle, qel_run_state& state);

}  // namespace vlt::toolkit
