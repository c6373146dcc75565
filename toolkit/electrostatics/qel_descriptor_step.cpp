// The descriptor row of a solved molecule.
#include "toolkit/electrostatics/qel_solve.h"

namespace vlt::toolkit {

QelStep run_descriptor_step(int handle, qel_run_state&) { return refuse_command(handle, "descriptors are"); }

}  // namespace vlt::toolkit
