#pragma once
// The geometric restraints (slot 23, array 11) and the group spring of
// free-energy runs (slot 24, array 12).

namespace vlt::engine {

struct Engine;

void egeom1(Engine& e);
void mspring1(Engine& e);

}  // namespace vlt::engine
