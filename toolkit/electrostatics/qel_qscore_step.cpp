// The Qscore molecule of a solve.
#include "toolkit/electrostatics/qel_solve.h"

namespace vlt::toolkit {

QelStep run_qscore_step(int handle, qel_run_state&) { return refuse_command(handle, "Qscore results are"); }

}  // namespace vlt::toolkit
