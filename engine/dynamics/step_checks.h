#pragma once
// The check that ends a run which has blown up, before a step of it is
// counted, written or handed to the host.

#include <string_view>

namespace vlt::engine {

struct Engine;

// Stops the run, through the fatal stop, when an energy of the step, the
// position of any atom or the velocity of an active one is not finite, or
// when an atom has moved beyond what the coordinate fields of a frame file
// hold at the current DIGITS. The message names the routine, the step and
// the first such atom.
void checkStep(Engine& e, std::string_view routine, double potential, double kinetic, double total);

}  // namespace vlt::engine
