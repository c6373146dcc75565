/*
 * Checks the least-squares fit of one molecule or point set onto another. The usual pattern is to
 * move a known shape by a known rotation and shift, fit it back onto the original and compare the
 * transform, the RMSD and the moved coordinates with the inverse move. A transform is twelve
 * floats: a row-major rotation, then a shift, applied to the second argument to bring it onto the
 * first. Mirror images, symmetric and flat shapes cover the cases where a fit could return a
 * reflection or an ambiguous rotation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry_fixture.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/geometry/molecule_geometry.h"

namespace {

using geometry_testing::Coordinates;
using geometry_testing::coordinates_of;
using geometry_testing::expect_coordinates_near;
using geometry_testing::molecule_from;
using Matrix = std::array<float, 9>;

class Superposition : public molecule_testing::MoleculeTest {};

// A chiral, non-planar molecule whose last two atoms are hydrogens.
const Coordinates kReference{0.5f,  0.2f, -0.3f, 1.9f, 0.1f,  0.4f,  2.4f, 1.5f,  0.2f,
                             -0.6f, 1.1f, 1.3f,  0.3f, -1.2f, -0.9f, 2.8f, -0.6f, 1.5f};
// The length is given because the names are separated by null characters, at which a plain C
// string would end: six names of three characters each make 18.
const std::string kNames("C1\0N2\0O3\0C4\0H5\0HN\0", 18);

Coordinates moved(const Coordinates& xyz, const Matrix& m, const std::array<float, 3>& t) {
  Coordinates out;
  for (std::size_t i = 0; i < xyz.size(); i += 3)
    for (int r = 0; r < 3; ++r)
      out.push_back(m[3 * r] * xyz[i] + m[3 * r + 1] * xyz[i + 1] + m[3 * r + 2] * xyz[i + 2] + t[r]);
  return out;
}

constexpr Matrix kQuarterTurnZ{0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90 degrees about z
constexpr std::array<float, 3> kShift{4, -3, 2};

double determinant(const float* r) {
  return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) + r[2] * (r[3] * r[7] - r[4] * r[6]);
}

// Orthonormal rows alone would also accept a reflection; the determinant tells the two apart.
void expect_rotation_matrix(const float* r) {
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const double dot = r[3 * a] * r[3 * b] + r[3 * a + 1] * r[3 * b + 1] + r[3 * a + 2] * r[3 * b + 2];
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5) << a << "," << b;
    }
  EXPECT_NEAR(determinant(r), 1.0, 1e-5);
}

TEST_F(Superposition, RecoversAKnownTurnAndShift) {
  const int a = molecule_from(kReference, kNames);
  const Coordinates turned = moved(kReference, kQuarterTurnZ, kShift);
  float rmsd = -1.0f;
  // This RMSD comes from sums, where rounding left over from a near-zero difference grows under
  // the root: an error of 1e-5 becomes about 3e-3. Hence the looser tolerance than for
  // superpose_move.
  ASSERT_EQ(superpose_rmsd(a, a, &rmsd), 1);
  EXPECT_NEAR(rmsd, 0.0f, 1e-2);

  const int b = molecule_from(turned, kNames);
  ASSERT_EQ(superpose_rmsd(a, b, &rmsd), 1);
  EXPECT_NEAR(rmsd, 0.0f, 1e-2);
  // Asking for the RMSD must not move the second molecule.
  EXPECT_EQ(coordinates_of(b), turned);

  // The inverse move: R = the turn by -90 degrees, t = -R shift.
  float transform[12] = {};
  ASSERT_EQ(superpose_transform(a, b, transform), 1);
  // R turns the shift (4, -3, 2) into (-3, -4, 2), so t is (3, 4, -2). The first atom (0.5, 0.2,
  // -0.3) was moved to (3.8, -2.5, 1.7); R makes that (-2.5, -3.8, 1.7), and adding t gives the
  // atom back.
  const float expected[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 3, 4, -2};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(transform[i], expected[i], 1e-5) << i;
  ASSERT_EQ(superpose_transform_heavy(a, b, transform), 1);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(transform[i], expected[i], 1e-5) << i;

  // Only the second molecule moves, and no working array may stay behind in the first one's table.
  ASSERT_EQ(superpose_move(a, b, &rmsd), 1);
  EXPECT_NEAR(rmsd, 0.0f, 1e-5);
  expect_coordinates_near(coordinates_of(b), kReference, 1e-5);
  EXPECT_EQ(coordinates_of(a), kReference);
  EXPECT_EQ(get_named_array("coord", a), nullptr);
  EXPECT_EQ(get_named_array("name_index", a), nullptr);
}

TEST_F(Superposition, AMirrorImageIsFittedByAProperRotation) {
  Coordinates mirror = kReference;
  // Negating every z reflects the molecule. As it is chiral, no rotation can lay the image on the
  // original, and a rest must remain.
  for (std::size_t i = 2; i < mirror.size(); i += 3) mirror[i] = -mirror[i];
  const int a = molecule_from(kReference, kNames);
  const int b = molecule_from(mirror, kNames);
  float transform[12] = {};
  ASSERT_EQ(superpose_transform(a, b, transform), 1);
  expect_rotation_matrix(transform);

  // The RMSD of the best proper rotation: the one computed from the sums
  // agrees with the one of the moved coordinates, and it is not zero.
  float from_sums = -1.0f, from_move = -1.0f;
  ASSERT_EQ(superpose_rmsd(a, b, &from_sums), 1);
  ASSERT_EQ(superpose_move(a, b, &from_move), 1);
  EXPECT_GT(from_move, 0.1f);
  EXPECT_NEAR(from_sums, from_move, 1e-2);
  geometry_testing::expect_rotation_of(mirror.data(), coordinates_of(b).data(), 6, 1e-4);
}

TEST_F(Superposition, HeavyTypesFitOnlyTheAtomsThatAreNotHydrogens) {
  Coordinates turned = moved(kReference, kQuarterTurnZ, kShift);
  // Index 12 is x of the fifth atom and index 17 is z of the sixth, both hydrogens; the four heavy
  // atoms still fit exactly.
  turned[12] += 1.0f;  // the hydrogens no longer follow the rigid move
  turned[17] -= 2.0f;
  const int a = molecule_from(kReference, kNames);
  const int b = molecule_from(turned);  // hydrogens are named by A
  float heavy = -1.0f, all = -1.0f;
  ASSERT_EQ(superpose_rmsd_heavy(a, b, &heavy), 1);
  ASSERT_EQ(superpose_rmsd(a, b, &all), 1);
  EXPECT_NEAR(heavy, 0.0f, 1e-2);
  EXPECT_GT(all, 0.3f);

  // The fit uses the heavy atoms alone, but the move it finds is applied to the whole molecule.
  ASSERT_EQ(superpose_move_heavy(a, b, &heavy), 1);
  EXPECT_NEAR(heavy, 0.0f, 1e-5);
  const Coordinates back = coordinates_of(b);
  expect_coordinates_near(Coordinates(back.begin(), back.begin() + 12),
                          Coordinates(kReference.begin(), kReference.begin() + 12), 1e-5);
  // The hydrogen moved along: its offset of +1 in x, turned back, is -1 in y.
  EXPECT_NEAR(back[13], kReference[13] - 1.0f, 1e-5);
}

TEST_F(Superposition, RefusesWhatHasNothingToFit) {
  const int a = molecule_from(kReference, kNames);
  const int shorter = molecule_from(Coordinates(kReference.begin(), kReference.begin() + 9));
  const int hydrogens = molecule_from({0, 0, 0, 1, 0, 0}, std::string("H1\0H2\0", 6));
  const int other = molecule_from({0, 0, 1, 1, 2, 0});
  const int no_coordinates = vq_make_molecule();
  vq_set_molecule_atom_number(6, no_coordinates);
  // The 7 is a marker: none of the refused calls below may write to the output.
  float out[12] = {7};
  EXPECT_EQ(superpose_rmsd(a, shorter, out), 0);
  EXPECT_EQ(superpose_rmsd(a, no_coordinates, out), 0);
  // The atom counts agree here, but the first molecule's names leave no heavy atom to fit, so the
  // second one must stay where it is.
  EXPECT_EQ(superpose_move_heavy(hydrogens, other, out), 0);
  EXPECT_EQ(superpose_molecules(a, a, 6, out), 0);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(coordinates_of(other), (Coordinates{0, 0, 1, 1, 2, 0}));
  // An unknown handle gives -1, unlike the 0 for molecules that exist but cannot be fitted.
  EXPECT_EQ(superpose_rmsd(a, no_coordinates + 1000, out), -1);
}

TEST_F(Superposition, PointSetsFitAlikeEvenWhenSymmetricOrFlat) {
  // A general rotation (unit quaternion (0.8, 0.2, -0.4, 0.4)) row-major.
  const Matrix turn{0.36f, 0.48f, 0.8f, -0.8f, 0.6f, 0.0f, -0.48f, -0.64f, 0.6f};
  const std::array<float, 3> shift{-1.5f, 2.0f, 0.25f};
  const Coordinates tetrahedron{1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1};  // isotropic: repeated eigenvalues
  const Coordinates square{2, 0, 0, 0, 2, 0, -2, 0, 0, 0, -2, 0, 1, 1, 0};  // flat: one zero eigenvalue
  for (const Coordinates& a : {kReference, tetrahedron, square}) {
    const int n = static_cast<int>(a.size() / 3);
    const Coordinates b = moved(a, turn, shift);
    float transform[12] = {};
    EXPECT_NEAR(superpose_points(a.data(), b.data(), n, transform), 0.0f, 1e-2);
    // With repeated or zero eigenvalues the eigenvectors are not unique, so a fit could easily
    // come out as a reflection or not orthonormal.
    expect_rotation_matrix(transform);
    // R b + t gives A back, so R is the transposed turn.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(transform[3 * r + c], turn[3 * c + r], 1e-4) << n << ": " << r << c;
    expect_coordinates_near(moved(b,
                                  {transform[0], transform[1], transform[2], transform[3], transform[4], transform[5],
                                   transform[6], transform[7], transform[8]},
                                  {transform[9], transform[10], transform[11]}),
                            a, 1e-4);
  }
  // An equilateral triangle shifted: Q^T Q = 27 (3I - 1) exactly, whose
  // repeated largest eigenvalue the vector iteration cannot separate.
  const Coordinates triangle{2, -1, -1, -1, 2, -1, -1, -1, 2};
  // The eigenvalues of that matrix are 81, 81 and 0, so the triangle is both symmetric and flat.
  // With the identity as turn, only the shift is left to undo.
  const Coordinates shifted = moved(triangle, {1, 0, 0, 0, 1, 0, 0, 0, 1}, shift);
  float transform[12] = {};
  EXPECT_NEAR(superpose_points(triangle.data(), shifted.data(), 3, transform), 0.0f, 1e-2);
  const float identity_back[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5f, -2.0f, -0.25f};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(transform[i], identity_back[i], 1e-4) << i;

  float untouched[12] = {5};
  // No points count as a perfect fit of 0, and the transform is not written.
  EXPECT_EQ(superpose_points(kReference.data(), kReference.data(), 0, untouched), 0.0f);
  EXPECT_EQ(untouched[0], 5.0f);
}

}  // namespace
