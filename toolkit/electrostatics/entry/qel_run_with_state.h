#pragma once
// vq_run_qel on a run state the caller holds, so that what a run leaves in
// it (the solved grid, its levels and energies) can be read afterwards. The
// handle must name a QEL object and text must not be null.

#include <cstdint>

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

std::int32_t run_qel_with_state(const char* text, int handle, qel_run_state& state);

}  // namespace vlt::toolkit
