#pragma once
// The engine's entry point: one molecular-dynamics run, called once per
// process on the host's work thread. The time step comes in femtoseconds and
// goes back in picoseconds; a frame interval of 0 or less goes back as 0.1 ps.

#include "engine/setup/host_callbacks.h"

namespace vlt {

// frame_header holds kFrameHeaderLength characters, project_name
// kProjectNameLength characters, both blank-padded.
void dynamic(HostCallbacks& host, int& step_count, double& time_step, double& frame_interval,
             double& temperature, const char* frame_header, const char* project_name);

}  // namespace vlt
