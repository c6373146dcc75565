#pragma once
// The work thread: writes the engine's input files, runs the engine once and
// collects the results sections.

#include <string_view>

#include "engine/setup/host_callbacks.h"

namespace vlt {

void* WorkThread(void* status);

// 1 when the run and the collection succeeded, 0 on failure; may end the
// process (112, 119).
int Run(HostCallbacks& callbacks, int& step_count, double& time_step, double& frame_interval,
        double& temperature, const char* base_name, std::string_view coordinates,
        std::string_view keys, std::string_view parameters);

}  // namespace vlt
