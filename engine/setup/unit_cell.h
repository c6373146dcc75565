#pragma once
// The periodic cell from the key text: edges, angles, shape and the
// reference size that the pressure coupling scales against.

namespace vlt::engine {

struct Engine;

void unitcell(Engine& e);

}  // namespace vlt::engine
