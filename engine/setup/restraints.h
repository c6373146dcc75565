#pragma once
// The geometric restraints of the key file: position, distance, dihedral,
// basin and wall.

namespace vlt::engine {

struct Engine;

void restrain(Engine& e);

}  // namespace vlt::engine
