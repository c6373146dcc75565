#pragma once
// The failure dump: the current structure, in the coordinate-file layout,
// in a new version of the base name with ".err".

namespace vlt::engine {

struct Engine;

void prterr(Engine& e);

}  // namespace vlt::engine
