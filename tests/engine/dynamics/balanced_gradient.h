#pragma once
// The check of a term that depends on the shape of the system alone: its
// gradient has no net force and no net torque, and it adds the sums of r
// times the gradient to the diagonal virial, leaving the molecular virial
// as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "engine/setup/engine_context.h"

namespace vlt_test {

// before: the virial components the term started from.
inline void expectBalancedGradientAndVirial(const vlt::engine::Engine& e, int array,
                                            const std::array<double, 7>& before, const std::string& what) {
  using vlt::engine::Vector3;
  Vector3 force{}, torque{}, virial{};
  double scale = 0.0;
  const auto& c = e.atom_coordinates;
  const auto& term = e.gradient_components.array[static_cast<std::size_t>(array)];
  for (int atom = 1; atom <= c.count; ++atom) {
    const auto i = static_cast<std::size_t>(atom);
    const Vector3& g = term[i];
    const Vector3 r = {c.x[i], c.y[i], c.z[i]};
    for (std::size_t k = 0; k < 3; ++k) {
      force[k] += g[k];
      virial[k] += r[k] * g[k];
      scale = std::max(scale, std::abs(g[k]));
    }
    torque[0] += r[1] * g[2] - r[2] * g[1];
    torque[1] += r[2] * g[0] - r[0] * g[2];
    torque[2] += r[0] * g[1] - r[1] * g[0];
  }
  ASSERT_GT(scale, 1.0) << what;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(force[k], 0.0, 1e-12 * scale) << what;
    EXPECT_NEAR(torque[k], 0.0, 1e-11 * scale) << what;
    EXPECT_NEAR(e.virial_tensor.component[k + 1] - before[k + 1], virial[k], 1e-11 * scale) << what;
  }
  for (std::size_t k = 4; k <= 6; ++k) EXPECT_EQ(e.virial_tensor.component[k], before[k]) << what;
}

}  // namespace vlt_test
