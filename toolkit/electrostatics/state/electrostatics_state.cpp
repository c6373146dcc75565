/*
 * Holds one function-local state object, built on first call; a reset assigns over it, so
 * references to it stay valid.
 */
#include "toolkit/electrostatics/state/electrostatics_state.h"

#include "toolkit/surfaces/state/surfaces_state.h"

namespace vlt::toolkit {

ElectrostaticsState& electrostatics_state() {
  static ElectrostaticsState state;
  return state;
}

void reset_electrostatics_state() {
  electrostatics_state() = ElectrostaticsState{};
  reset_surfaces_state();
}

}  // namespace vlt::toolkit
