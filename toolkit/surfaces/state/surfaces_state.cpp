/*
 * Keeps one process-wide state object, made on first use; a reset replaces it and resets the
 * molecules state too.
 */
#include "toolkit/surfaces/state/surfaces_state.h"

#include <memory>

#include "toolkit/molecules/object/molecules_state.h"

namespace vlt::toolkit {

namespace {

std::unique_ptr<SurfacesState>& state_holder() {
  static std::unique_ptr<SurfacesState> state = std::make_unique<SurfacesState>();
  return state;
}

}  // namespace

SurfacesState& surfaces_state() { return *state_holder(); }

void reset_surfaces_state() {
  // Destroys the old object, so references obtained earlier become invalid.
  state_holder() = std::make_unique<SurfacesState>();
  reset_molecules_state();
}

}  // namespace vlt::toolkit
