#pragma once
// Whether a cutoff reaches beyond the nearest periodic image and, if so,
// the block of cell replicas it needs.

namespace vlt::engine {

struct Engine;

void replica(Engine& e, double cutoff);

}  // namespace vlt::engine
