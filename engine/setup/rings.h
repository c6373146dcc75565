#pragma once
// The 3- to 6-membered rings of the covalent structure, each found once,
// for the parameter assigners that prefer ring-specific values.

namespace vlt::engine {

struct Engine;

// Builds the bond, angle and torsion lists first where they are empty;
// lists the rings in the log when the debug flag is on.
void rings(Engine& e);

}  // namespace vlt::engine
