#pragma once
// The molecules of the system: connected components of the bond graph, with
// their atoms and masses.

namespace vlt::engine {

struct Engine;

// Numbers the molecules in the order of their first atoms, lists each
// molecule's atoms ascending and sums the masses; when every atom has mass
// 0 all masses become 1.
void molecule(Engine& e);

}  // namespace vlt::engine
