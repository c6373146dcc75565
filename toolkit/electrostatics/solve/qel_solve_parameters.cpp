// The parameters every action works out before it acts: charge totals and
// the Gaussian model's default A and B.
#include <cmath>
#include <cstdint>

#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// A of the exponential model from the dielectric ratio; the tabled ratios
// were fitted apart from the formula and replace it.
float default_a_parameter(float ratio, float previous) {
  struct Tabled {
    float ratio;
    float a;
  };
  constexpr Tabled kTabled[] = {{80.0F, 11.8F}, {40.0F, 9.8F}, {20.0F, 8.0F}, {8.0F, 6.0F}, {4.0F, 4.7F}, {0.5F, 2.4F}};
  for (const Tabled& t : kTabled) {
    // The match is exact: 80 over 2 gives 40 and so 9.8, while 78.5 goes on to the formula. The
    // search must come before the test for ratios below 1, or the entry for 0.5 would never be
    // reached.
    if (ratio == t.ratio) return t.a;
  }
  if (ratio == 1.0F) return 0.0F;
  // Other ratios below 1 have no default of their own and keep the A already in the state.
  if (ratio < 1.0F) return previous;
  double a = 3.131 * std::pow(static_cast<double>(ratio), 0.307);
  // The factor brings the formula down to the table's end of this range: at 80 it would turn about
  // 12.02 into the tabled 11.8. A ratio of 78.5 gives about 11.73 instead of 11.95.
  if (ratio > 75.0F && ratio < 80.0F) a = static_cast<double>(static_cast<float>(a)) * 0.9816355945725201;
  return static_cast<float>(a);
}

float default_b_parameter(const qel_run_state& state, float ratio) {
  if (ratio == 1.0F) return 0.0F;
  const double h = state.grid.spacing;
  // A spacing of 0.5 gives 0.0329 + 0.0881 + 0.0739, about 0.195, and doubled spacing makes it
  // 0.39. The preamble runs before lay_out_grid, so this is the spacing held at that point.
  float b = static_cast<float>(0.1314 * h * h + 0.1761 * h + 0.0739);
  if (state.doubled_spacing_on != 0) b = 2.0F * b;
  return b;
}

void set_default_gaussian_parameters(int handle, qel_run_state& state) {
  vq_printf(handle, "setting default A and B parameters\n");
  const float ratio = state.outer_dielectric / state.inner_dielectric;
  state.a_parameter = default_a_parameter(ratio, state.a_parameter);
  state.midpoint_weight = default_b_parameter(state, ratio);
  float value = 0.0F;
  // Values on the object come after the defaults so that they win, each independently of the
  // other.
  if (vq_has_qel_a_parameter(handle) == 1 && vq_get_qel_a_parameter(&value, handle) == 1) {
    state.a_parameter = value;
    vq_printf(handle, "A parameter set from object\n");
  }
  if (vq_has_qel_b_parameter(handle) == 1 && vq_get_qel_b_parameter(&value, handle) == 1) {
    state.midpoint_weight = value;
    vq_printf(handle, "B parameter set from object\n");
    // Just an explicit zero from the object switches the midpoint mode; the zero default for a
    // ratio of 1 leaves it alone.
    if (value == 0.0F) {
      state.exact_midpoints = 1;
      vq_printf(handle, "B averaging turned off, midpoint model adopted\n");
    }
  }
  vq_printf(handle, "A:B are %f: %f\n", static_cast<double>(state.a_parameter),
            static_cast<double>(state.midpoint_weight));
}

}  // namespace

QelStep run_action_preamble(int handle, qel_run_state& state) {
  float total = 0.0F;
  float absolute = 0.0F;
  for (std::int32_t i = 0; i < state.atom_count && state.charges != nullptr; ++i) {
    total += state.charges[i];
    absolute += std::fabs(state.charges[i]);
  }
  state.total_charge = total;
  state.absolute_charge = absolute;
  vq_printf(handle, "total charge= %f, sum of absolute charges= %f\n", static_cast<double>(total),
            static_cast<double>(absolute));
  // The absolute sum is tested because the total can vanish for a charged molecule: +0.5 and -0.5
  // total 0 but have an absolute sum of 1. A missing charge array counts as uncharged.
  if (absolute == 0.0F) {
    // An uncharged molecule still gets its descriptor row, without a solve.
    if (state.descriptors_on != 0) return run_descriptor_step(handle, state);
    vq_printf(handle, "no charges!\n");
    return QelStep::end_failed;
  }
  if (state.internal_gaussian_parameters != 0 && state.model_name == "gaussian exponential")
    set_default_gaussian_parameters(handle, state);
  return QelStep::next;
}

}  // namespace vlt::toolkit
