#pragma once
// Fixes the force field of a run: the defaults of every term switch and
// setting, then the parameter file, then the key file's force-field
// keywords (the key file wins).

namespace vlt::engine {

struct Engine;

void field(Engine& e);

}  // namespace vlt::engine
