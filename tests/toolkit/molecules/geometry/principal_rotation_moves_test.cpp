/*
 * Checks turning a molecule about its principal axes by three angles, the global scale on those
 * angles, and the per-axis angles derived from a molecule's extent. Each test builds molecules
 * from coordinate lists, calls the function and reads the coordinates back. The scale lives in the
 * shared molecules state and acts on later turns, so the order of setting and turning matters.
 */
#include "toolkit/molecules/geometry/principal_rotation_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "geometry_fixture.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

using geometry_testing::Coordinates;
using geometry_testing::coordinates_of;
using geometry_testing::expect_coordinates_near;
using geometry_testing::molecule_from;

class PrincipalRotationMoves : public molecule_testing::MoleculeTest {};

const Coordinates kBody{0.5f, 0.2f, -0.3f, 1.9f, 0.1f, 0.4f, 2.4f, 1.5f, 0.2f, -0.6f, 1.1f, 1.3f, 0.3f, -1.2f, -0.9f};
// Must stay a third of the length of kBody, because centroid() divides by it.
constexpr int kAtoms = 5;

std::array<double, 3> centroid(const Coordinates& xyz) {
  std::array<double, 3> c{};
  for (std::size_t i = 0; i < xyz.size(); ++i) c[i % 3] += xyz[i] / kAtoms;
  return c;
}

TEST_F(PrincipalRotationMoves, TurnsKeepTheCentreAndEveryDistance) {
  const int h = molecule_from(kBody);
  const float none[3] = {0, 0, 0};
  // With zero angles, going into the principal frame and back has to cancel out.
  ASSERT_EQ(rotate_about_principal_axes(h, none), 1);
  expect_coordinates_near(coordinates_of(h), kBody, 1e-5);

  const float angles[3] = {0.3f, -1.1f, 2.0f};
  ASSERT_EQ(rotate_about_principal_axes(h, angles), 1);
  const Coordinates turned = coordinates_of(h);
  geometry_testing::expect_rotation_of(kBody.data(), turned.data(), kAtoms, 1e-5);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(centroid(turned)[axis], centroid(kBody)[axis], 1e-5);
  float moved = 0.0f;
  for (std::size_t i = 0; i < kBody.size(); ++i) moved = std::max(moved, std::fabs(turned[i] - kBody[i]));
  // A call that moved nothing would pass all the rigid checks above, so some coordinate has to
  // change clearly.
  EXPECT_GT(moved, 0.5f);

  const int empty = vq_make_molecule();
  // A molecule without atoms gives 0, an unknown handle -1.
  EXPECT_EQ(rotate_about_principal_axes(empty, angles), 0);
  EXPECT_EQ(rotate_about_principal_axes(empty + 1000, angles), -1);
}

TEST_F(PrincipalRotationMoves, TheScaleMultipliesTheAnglesAndRefusesNonPositiveValues) {
  auto& scale = vlt::toolkit::molecules_state().rotation_angle_scale;
  EXPECT_EQ(scale, 1.0f);
  const float doubled[3] = {0.4f, -0.2f, 0.6f};
  const float halves[3] = {0.2f, -0.1f, 0.3f};
  const int plain = molecule_from(kBody);
  ASSERT_EQ(rotate_about_principal_axes(plain, doubled), 1);

  set_rotation_angle_scale(2.0f);
  // NAN compares false with everything, so a plain test for values of zero or less would let it
  // through. After the three refused values the 2 must still stand.
  for (const float ignored : {0.0f, -1.0f, NAN}) set_rotation_angle_scale(ignored);
  EXPECT_EQ(scale, 2.0f);
  const int scaled = molecule_from(kBody);
  // Half the angles at scale 2 match the full angles at scale 1: 0.2 * 2 = 0.4 about the first
  // axis.
  ASSERT_EQ(rotate_about_principal_axes(scaled, halves), 1);
  expect_coordinates_near(coordinates_of(scaled), coordinates_of(plain), 1e-5);

  vlt::toolkit::reset_molecules_state();
  EXPECT_EQ(vlt::toolkit::molecules_state().rotation_angle_scale, 1.0f);
}

TEST_F(PrincipalRotationMoves, ExtentScalesShrinkWithTheExtentAcrossEachAxis) {
  const int h = molecule_from(kBody, std::string("C\0N\0O\0C\0H\0", 10));
  float out[3] = {-1, -1, -1};
  ASSERT_EQ(random_extent_scales(h, out), 1);
  for (const float angle : out) {
    EXPECT_TRUE(std::isfinite(angle));
    EXPECT_GE(angle, 0.0f);
  }

  // A line along x has no extent across x: no turn about it, and no
  // division by zero.
  const int line = molecule_from({-2, 0, 0, 0, 0, 0, 2, 0, 0});
  ASSERT_EQ(random_extent_scales(line, out), 1);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_TRUE(std::isfinite(out[1]));
  EXPECT_TRUE(std::isfinite(out[2]));

  // Atoms named as hydrogens do not count towards the extent, so nothing is left to measure and
  // the output stays untouched.
  const int hydrogens = molecule_from({0, 0, 0, 1, 0, 0}, std::string("H1\0H2\0", 6));
  float kept[3] = {7, 7, 7};
  EXPECT_EQ(random_extent_scales(hydrogens, kept), 0);
  EXPECT_EQ(kept[0], 7.0f);
}

}  // namespace
