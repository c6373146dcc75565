#pragma once
// The electrostatics library's process-wide state: one struct, one accessor.
// The QEL objects themselves live in the object system (their type
// registration is read from there); only what outlives one run is kept here.

namespace vlt::toolkit {

struct ElectrostaticsState {
  // Set once any control script has named a macro section; never cleared
  // within a process, so later scripts expand their list commands too.
  int macro_seen = 0;
};

ElectrostaticsState& electrostatics_state();
// Starts the electrostatics library, and the surfaces, molecules and
// foundation under it, again as a fresh process would.
void reset_electrostatics_state();

}  // namespace vlt::toolkit
