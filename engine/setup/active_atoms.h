#pragma once
// Which atoms take part in the energy and the motion: ACTIVE, INACTIVE and
// SPHERE key lines.

namespace vlt::engine {

struct Engine;

void active(Engine& e);

}  // namespace vlt::engine
