#pragma once
// Prepares the motion of a run: the integrator keywords, masses, the
// restart file or fresh velocities, and removal of centre-of-mass motion.

namespace vlt::engine {

struct Engine;

void mdinit(Engine& e);
// Removes the centre-of-mass motion (and, without a periodic box, the
// rotation) from the velocities.
void mdrest(Engine& e);

}  // namespace vlt::engine
