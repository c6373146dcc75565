/*
 * Checks the dihedral angle of four atoms, its gradient and the geometries that have no angle.
 * Each test writes positions into the engine's coordinate arrays, and dihedralOf reads them back
 * through the atom numbers in kAtoms. Its result is optional, and only a present one may go on to
 * dihedralGradient or atan2.
 */
#include "engine/dynamics/dihedral_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/dynamics/dihedral_fixture.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::dihedralGradient;
using vlt::engine::dihedralOf;
using vlt::engine::Vector3;
using vlt_test::DihedralShape;

// Atom numbers count from 1, while the gradient's entries count from 0 in this order, hence
// gradient[atom - 1] below.
constexpr std::array<int, 4> kAtoms = {1, 2, 3, 4};

class DihedralGeometryTest : public vlt_test::EngineFixture {
 protected:
  // Radians from -pi to pi. A missing dihedral is recorded as a failure and gives 0, so the empty
  // optional is never read.
  double angle() {
    const auto d = dihedralOf(e(), kAtoms);
    EXPECT_TRUE(d.has_value());
    return d ? std::atan2(d->sine, d->cosine) : 0.0;
  }

  void place(const std::array<Vector3, 4>& positions) {
    auto& c = e().atom_coordinates;
    c.count = 4;
    for (std::size_t k = 0; k < 4; ++k) {
      c.x[k + 1] = positions[k][0];
      c.y[k + 1] = positions[k][1];
      c.z[k + 1] = positions[k][2];
    }
  }
};

TEST_F(DihedralGeometryTest, CosineAndSineAreThoseOfTheBuiltAngle) {
  for (const double phi : {0.0, 37.0, 90.0, 135.0, 180.0, -179.0, -90.0, -12.5}) {
    vlt_test::placeDihedral(e(), {.phi = phi});
    const auto d = dihedralOf(e(), kAtoms);
    ASSERT_TRUE(d.has_value()) << phi;
    EXPECT_NEAR(d->cosine, std::cos(vlt_test::toRadians(phi)), 1e-12) << phi;
    // The sine carries the sign: 90 and -90 degrees share the cosine 0.
    EXPECT_NEAR(d->sine, std::sin(vlt_test::toRadians(phi)), 1e-12) << phi;
  }
}

// With dE/dphi = 1 the gradient is that of phi itself: compare it with
// central differences of the angle, taken across the +-180 seam.
TEST_F(DihedralGeometryTest, GradientIsThatOfTheAngle) {
  // At bend_b = 179.7 atom a lies only 1.5 sin(0.3 deg), about 0.008, off the b-c axis, so a small
  // step turns the angle far.
  const std::vector<DihedralShape> shapes = {
      {.phi = 63.0},
      {.phi = 180.0},
      {.phi = -0.5},
      {.phi = -100.0, .bend_b = 179.7},
      {.phi = 150.0, .bend_c = 0.6},
      {.phi = 20.0, .bend_b = 30.0, .bend_c = 160.0, .ab = 0.9, .bc = 2.4, .cd = 1.1},
  };
  constexpr double kStep = 1e-6;
  for (const DihedralShape& shape : shapes) {
    vlt_test::placeDihedral(e(), shape);
    const auto d = dihedralOf(e(), kAtoms);
    ASSERT_TRUE(d.has_value());
    const auto gradient = dihedralGradient(*d, 1.0);
    auto& c = e().atom_coordinates;
    for (std::size_t atom = 1; atom <= 4; ++atom) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        double& coordinate = axis == 0 ? c.x[atom] : axis == 1 ? c.y[atom] : c.z[atom];
        const double saved = coordinate;
        coordinate = saved + kStep;
        const double up = angle();
        coordinate = saved - kStep;
        const double down = angle();
        // Put back before the next axis, since the gradient belongs to the undisplaced shape.
        coordinate = saved;
        // At phi = 180 a step can take one angle to just above -pi and leave the other just below
        // pi; remainder removes the extra turn of 2 pi.
        const double numeric = std::remainder(up - down, 2.0 * std::numbers::pi) / (2.0 * kStep);
        EXPECT_NEAR(gradient[atom - 1][axis], numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
            << "phi " << shape.phi << " atom " << atom << " axis " << axis;
      }
    }
  }
}

TEST_F(DihedralGeometryTest, ThreeAtomsOnALineHaveNoDihedral) {
  // Whole-number coordinates make the cross product of the aligned bonds exactly zero, with no
  // rounding left over.
  const std::vector<std::array<Vector3, 4>> cases = {
      {{{1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {4.0, 5.0, 6.0}, {0.0, 1.0, 5.0}}},   // a, b, c
      {{{0.0, 1.0, 5.0}, {1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}, {4.0, 5.0, 6.0}}},   // b, c, d
      {{{0.0, 1.0, 5.0}, {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {4.0, 5.0, 7.0}}},   // b on c
  };
  for (const auto& positions : cases) {
    place(positions);
    EXPECT_FALSE(dihedralOf(e(), kAtoms).has_value());
  }
}

}  // namespace
