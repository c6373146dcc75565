// The grid box that holds a set of Gaussian spheres down to a cut-off value.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "toolkit/grids/gaussians/gaussian_maths.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"

namespace {

constexpr const char* kRoutine = "gaussian_sphere_box";

// 2 * trunc(half / spacing) + 3 nodes: an odd count centred on the box.
std::optional<std::int64_t> odd_count(double half, double spacing) {
  // A half extent of 5.2 at spacing 0.5 gives 10 steps and 23 nodes, which reach 5.5 to either
  // side. The extra node per side makes up for what truncation drops.
  const auto steps = vlt::toolkit::checked_truncation(half / spacing);
  if (!steps || *steps < 0) return std::nullopt;
  const std::int64_t count = 2 * std::int64_t{*steps} + 3;
  if (count > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return count;
}

}  // namespace

int gaussian_sphere_box(int count, const float* centres, const float* exponents, const float* amplitudes,
                        float cutoff, float spacing, float* centre_x, float* centre_y, float* centre_z, int* nx,
                        int* ny, int* nz) {
  using vlt::toolkit::refuse_grid_call;
  if (count < 1 || centres == nullptr || exponents == nullptr || amplitudes == nullptr) {
    refuse_grid_call(kRoutine, "no spheres");
    return 0;
  }
  if (!(spacing > 0.0F)) {
    refuse_grid_call(kRoutine, "the spacing is not positive");
    return 0;
  }
  double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::max()};
  double high[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
  for (int s = 0; s < count; ++s) {
    // The reach is 0 for a sphere whose amplitude does not exceed the cut-off, yet its centre
    // still widens the box.
    const double reach = gaussian_width_from_ratio(amplitudes[s], exponents[s], cutoff);
    for (int axis = 0; axis < 3; ++axis) {
      const double c = centres[3 * static_cast<std::int64_t>(s) + axis];
      low[axis] = std::min(low[axis], c - reach);
      high[axis] = std::max(high[axis], c + reach);
    }
  }
  float centre[3];
  std::int64_t counts[3];
  for (int axis = 0; axis < 3; ++axis) {
    // The centre is rounded to single precision first, and the half extent is then measured from
    // that rounded value, the one the caller receives.
    centre[axis] = static_cast<float>((low[axis] + high[axis]) * 0.5);
    const auto n = odd_count(high[axis] - centre[axis], spacing);
    // Centres and counts stay in locals until the three axes have passed, so a refusal on the last
    // axis leaves the caller's outputs untouched.
    if (!n) {
      refuse_grid_call(kRoutine, "the box is too large for the spacing");
      return 0;
    }
    counts[axis] = *n;
  }
  *centre_x = centre[0];
  *centre_y = centre[1];
  *centre_z = centre[2];
  *nx = static_cast<int>(counts[0]);
  *ny = static_cast<int>(counts[1]);
  *nz = static_cast<int>(counts[2]);
  // Counts are at least 3, so a successful result cannot be mistaken for the 0 of a refusal.
  return *nz;
}
