#pragma once
// Once per frame interval: the restart file, the frame handed to the host,
// velocity files, and the stop-request file.

namespace vlt::engine {

struct Engine;

void mdsave(Engine& e, double total_energy, double potential_energy);

}  // namespace vlt::engine
