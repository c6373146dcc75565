#include "toolkit/foundation/state/foundation_state.h"

#include <cstdint>
#include <memory>

namespace vlt::toolkit {

namespace {

std::unique_ptr<FoundationState>& state_holder() {
  static std::unique_ptr<FoundationState> state = std::make_unique<FoundationState>();
  return state;
}

}  // namespace

FoundationState& foundation_state() { return *state_holder(); }

void reset_foundation_state() {
  // Destroy first, then make anew: the old state's members must be gone
  // before a fresh object system can draw its first handles.
  static std::uint64_t resets = 0;
  state_holder().reset();
  state_holder() = std::make_unique<FoundationState>();
  state_holder()->generation = ++resets;
}

}  // namespace vlt::toolkit
