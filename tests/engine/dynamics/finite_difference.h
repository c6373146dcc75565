#pragma once
// Checks an analytic gradient against central finite differences of the
// energy, coordinate by coordinate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/setup/engine_context.h"

namespace vlt_test {

struct DifferenceCheck {
  double step = 1.0e-5;        // Angstrom
  double tolerance = 1.0e-6;   // relative, against max(1, |numeric|)
};

// evaluate(e) runs the term at the current coordinates and returns its
// energy; the term's gradient is then read from gradient array `array`.
// Every coordinate of atoms 1..n is moved by +-step and restored.
template <typename Evaluate>
void expectGradientMatchesDifferences(vlt::engine::Engine& e, int array, Evaluate evaluate,
                                      const std::string& what, DifferenceCheck check = {}) {
  evaluate(e);
  auto& c = e.atom_coordinates;
  const auto& term = e.gradient_components.array[static_cast<std::size_t>(array)];
  const std::vector<vlt::engine::Vector3> analytic(term.begin(), term.begin() + c.count + 1);
  for (int atom = 1; atom <= c.count; ++atom) {
    const auto i = static_cast<std::size_t>(atom);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      double& coordinate = axis == 0 ? c.x[i] : axis == 1 ? c.y[i] : c.z[i];
      const double saved = coordinate;
      coordinate = saved + check.step;
      const double up = evaluate(e);
      coordinate = saved - check.step;
      const double down = evaluate(e);
      coordinate = saved;
      const double numeric = (up - down) / (2.0 * check.step);
      EXPECT_NEAR(analytic[i][axis], numeric, check.tolerance * std::max(1.0, std::fabs(numeric)))
          << what << ": atom " << atom << " axis " << axis;
    }
  }
  evaluate(e);
}

}  // namespace vlt_test
