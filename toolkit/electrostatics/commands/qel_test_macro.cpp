// The "test" macro: a memory listing, a grid spacing of 0.25 and another
// listing, one generated command per step.
#include "toolkit/electrostatics/commands/qel_macro_stepping.h"

namespace vlt::toolkit::macro_stepping {

namespace {
constexpr float kTestSpacing = 0.25F;
}  // namespace

QelStep run_test_macro(int handle, qel_run_state& state, const macro_command& entry) {
  visit(handle, state, entry, Messages::plain);
  bool generated = true;
  switch (state.macro_step) {
    case 1:
    case 3:
      generated = generate_action(handle, state, "memory");
      break;
    case 2:
      generated = generate_grid_spacing(handle, state, kTestSpacing);
      break;
    default:
      end_macro(handle, state, entry, Messages::plain);
      break;
  }
  return generated ? QelStep::next : refuse_step(handle, entry);
}

}  // namespace vlt::toolkit::macro_stepping
