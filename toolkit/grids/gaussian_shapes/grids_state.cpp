/*
 * Holds the process-wide grids state, made on first use and reached through grids_state, which
 * ties its work buffers to the current foundation generation.
 */
#include "toolkit/grids/gaussian_shapes/grids_state.h"

#include <cstdint>
#include <memory>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace vlt::toolkit {

namespace {

std::unique_ptr<GridsState>& state_holder() {
  static std::unique_ptr<GridsState> state = std::make_unique<GridsState>();
  return state;
}

}  // namespace

GridsState& grids_state() {
  GridsState& state = *state_holder();
  const std::uint64_t generation = foundation_state().generation;
  if (state.shape_work.foundation_generation != generation) {
    // Buffers of an earlier generation are forgotten, not freed, so pointers into them must not be
    // kept across a change.
    state.shape_work = GaussianShapeWork{};
    state.shape_work.foundation_generation = generation;
  }
  return state;
}

void reset_grids_state() {
  // The buffers are freed while the allocator that tracks them still knows them.
  free_gaussian_buffers();
  // Replacing the whole state also returns the octupole flag to its default.
  state_holder() = std::make_unique<GridsState>();
  reset_molecules_state();
}

}  // namespace vlt::toolkit
