/*
 * Holds the one MoleculesState, built on first use and replaced whole by a reset, so a reference
 * taken before reset_molecules_state must not be used after it.
 */
#include "toolkit/molecules/object/molecules_state.h"

#include <memory>

#include "toolkit/foundation/state/foundation_state.h"

namespace vlt::toolkit {

namespace {

std::unique_ptr<MoleculesState>& state_holder() {
  static std::unique_ptr<MoleculesState> state = std::make_unique<MoleculesState>();
  return state;
}

}  // namespace

MoleculesState& molecules_state() { return *state_holder(); }

void reset_molecules_state() {
  state_holder() = std::make_unique<MoleculesState>();
  reset_foundation_state();
}

}  // namespace vlt::toolkit
