/*
 * Checks principal extents, alignment, bounding boxes, centring and orientation copies on small
 * point sets whose answers can be worked out by hand. molecule_from builds a molecule, a routine
 * changes or measures it, and coordinates_of reads the result back. Alignment leaves the sign of
 * each axis open, so expect_on_axes compares magnitudes, while expect_rotation_of checks that
 * distances and handedness survived. Refusals are tested with marker values that must still be
 * there afterwards.
 */
#include "toolkit/molecules/geometry/molecule_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry_fixture.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using geometry_testing::Coordinates;
using geometry_testing::coordinates_of;
using geometry_testing::expect_coordinates_near;
using geometry_testing::expect_rotation_of;
using geometry_testing::molecule_from;

class MoleculeGeometry : public molecule_testing::MoleculeTest {};

// Corners (+-3, +-1, 0) turned by 30 degrees about z and shifted.
Coordinates turned_rectangle() {
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  Coordinates xyz;
  // The sides measure 6 and 2, so the long one belongs on x. The centre ends up at (5, -2, 1), and
  // alignment has to undo both the shift and the turn.
  for (const auto& [x, y] : std::vector<std::array<float, 2>>{{3, 1}, {-3, 1}, {-3, -1}, {3, -1}})
    xyz.insert(xyz.end(), {c * x - s * y + 5.0f, s * x + c * y - 2.0f, 1.0f});
  return xyz;
}

// Each atom lies on one axis at the given distance (signs are the frame's choice).
void expect_on_axes(const Coordinates& xyz, const std::vector<std::array<float, 3>>& magnitudes) {
  // Only the first magnitudes.size() atoms are checked, so a caller can leave out trailing atoms
  // whose place is not a simple one.
  for (std::size_t i = 0; i < magnitudes.size(); ++i)
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(std::fabs(xyz[3 * i + a]), magnitudes[i][a], 1e-4) << i << "," << a;
}

TEST_F(MoleculeGeometry, AlignmentPutsALineOnXAndStoresTheMoveAsTransform) {
  // The atoms lie along y around the centre (1, 0, 2), at offsets -3, -1, 1 and 3. The first
  // extent is the root mean square offset: sqrt((9 + 1 + 1 + 9) / 4) = sqrt(5).
  const Coordinates line{1, -3, 2, 1, -1, 2, 1, 1, 2, 1, 3, 2};
  const int h = molecule_from(line);
  float extents[3] = {-1, -1, -1};
  ASSERT_EQ(molecule_principal_extents(h, extents), 1);
  EXPECT_NEAR(extents[0], std::sqrt(5.0f), 1e-6);
  EXPECT_EQ(extents[1], 0.0f);
  EXPECT_EQ(extents[2], 0.0f);
  // Measuring the extents must not move the atoms.
  EXPECT_EQ(coordinates_of(h), line);

  ASSERT_EQ(align_molecule(h), 1);
  const Coordinates aligned = coordinates_of(h);
  expect_on_axes(aligned, {{3, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}});
  // Either end may point to +x, but the two ends must be on opposite sides.
  EXPECT_NEAR(aligned[0], -aligned[9], 1e-6);
  float transform[7] = {};
  ASSERT_EQ(vq_get_molecule_transform(transform, h), 1);
  // Applying the stored transform to a fresh copy of the input must repeat the alignment, which
  // shows that it describes the whole move.
  const int again = molecule_from(line);
  vq_set_molecule_transform(transform, again);
  ASSERT_EQ(vq_apply_molecule_transform(again), 1);
  expect_coordinates_near(coordinates_of(again), aligned, 1e-5);
  // The work arrays leave the table with the operation.
  EXPECT_EQ(get_named_array("coord", h), nullptr);
  EXPECT_EQ(get_named_array("name_index", h), nullptr);
}

TEST_F(MoleculeGeometry, AxesOfSymmetricMoleculesAreTheirSymmetryAxesWithoutMirroring) {
  // Spread largest along z, then y, then x: the axes come out of the
  // diagonal shortcut, whose frame is left-handed before it is mended.
  const Coordinates star{0, 0, 3, 0, 0, -3, 0, 2, 0, 0, -2, 0, 1, 0, 0, -1, 0, 0};
  const int h = molecule_from(star);
  ASSERT_EQ(align_molecule(h), 1);
  const Coordinates aligned = coordinates_of(h);
  expect_on_axes(aligned, {{3, 0, 0}, {3, 0, 0}, {0, 2, 0}, {0, 2, 0}, {0, 0, 1}, {0, 0, 1}});
  expect_rotation_of(star.data(), aligned.data(), 6, 1e-5);
  // The first four atoms of the star all lie in the plane x = 0, so their signed volume is 0 and
  // expect_rotation_of cannot notice a mirrored result. Atoms 0, 2, 4 and 1 span a volume of 12,
  // which a reflection would turn into -12.
  const Coordinates chiral{star[0],  star[1],  star[2],  star[6], star[7], star[8],
                           star[12], star[13], star[14], star[3], star[4], star[5]};
  const Coordinates chiral_after{aligned[0],  aligned[1],  aligned[2],  aligned[6], aligned[7], aligned[8],
                                 aligned[12], aligned[13], aligned[14], aligned[3], aligned[4], aligned[5]};
  EXPECT_NEAR(geometry_testing::signed_volume(chiral_after.data()), geometry_testing::signed_volume(chiral.data()),
              1e-4);

  // A turned rectangle takes the general path: its sides end on x and y.
  const Coordinates rectangle = turned_rectangle();
  const int r = molecule_from(rectangle);
  // With 0 as the second argument the atoms are moved but no transform is stored, as the last
  // check of this test confirms.
  ASSERT_EQ(align_molecule_axes_only(r, 0), 1);
  const Coordinates flat = coordinates_of(r);
  expect_on_axes(flat, {{3, 1, 0}, {3, 1, 0}, {3, 1, 0}, {3, 1, 0}});
  expect_rotation_of(rectangle.data(), flat.data(), 4, 1e-5);
  EXPECT_EQ(vq_has_molecule_transform(r), 0);
}

// The two carbons at x = -2 and 2 give a heavy extent of 2 along x and none across it. A zero
// second extent also shows that the lower-case h2 is taken as a hydrogen, since it lies off that
// line.
TEST_F(MoleculeGeometry, HydrogensCanBeLeftOutOfTheCentreAndTheAxes) {
  const Coordinates xyz{-2, 0, 0, 2, 0, 0, 0, 5, 0, 1, -4, 1};
  const std::string names("C1\0C2\0H1\0h2\0", 12);
  const int h = molecule_from(xyz, names);
  float heavy[3] = {}, all[3] = {};
  ASSERT_EQ(molecule_principal_extents_heavy(h, heavy), 1);
  EXPECT_NEAR(heavy[0], 2.0f, 1e-6);
  EXPECT_EQ(heavy[1], 0.0f);
  ASSERT_EQ(molecule_principal_extents(h, all), 1);
  EXPECT_GT(all[1], 1.0f);

  ASSERT_EQ(align_molecule_heavy(h), 1);
  const Coordinates aligned = coordinates_of(h);
  // Only the carbons land on an axis. The hydrogens have no say in the frame but must move with
  // it, which the check over all four atoms shows.
  expect_on_axes(aligned, {{2, 0, 0}, {2, 0, 0}});
  expect_rotation_of(xyz.data(), aligned.data(), 4, 1e-5);

  // Without names every atom counts.
  const int unnamed = molecule_from(xyz);
  float counted[3] = {};
  ASSERT_EQ(molecule_principal_extents_heavy(unnamed, counted), 1);
  EXPECT_FLOAT_EQ(counted[0], all[0]);
}

// Three ways to have no centre: only hydrogens in a heavy-atom call, no atoms at all, and an atom
// count without coordinates. Each returns 0 and leaves extents, coordinates and transform as they
// were.
TEST_F(MoleculeGeometry, MoleculesWithoutACentreAreRefusedUnchanged) {
  const Coordinates xyz{0, 0, 0, 1, 1, 1};
  const int hydrogens = molecule_from(xyz, std::string("H1\0HB\0", 6));
  float extents[3] = {7, 7, 7};
  EXPECT_EQ(molecule_principal_extents_heavy(hydrogens, extents), 0);
  EXPECT_EQ(align_molecule_heavy(hydrogens), 0);
  EXPECT_EQ(align_molecule_axes_only(hydrogens, 1), 0);
  EXPECT_EQ(extents[0], 7.0f);
  EXPECT_EQ(coordinates_of(hydrogens), xyz);
  EXPECT_EQ(vq_has_molecule_transform(hydrogens), 0);

  const int empty = vq_make_molecule();
  const int no_coordinates = vq_make_molecule();
  vq_set_molecule_atom_number(3, no_coordinates);
  for (const int h : {empty, no_coordinates}) {
    EXPECT_EQ(align_molecule(h), 0);
    EXPECT_EQ(molecule_principal_extents(h, extents), 0);
    EXPECT_EQ(centre_molecule_coordinates(h), 0);
  }
  // A handle that names no molecule gives -1, as opposed to the 0 for a molecule that lacks the
  // data.
  EXPECT_EQ(align_molecule(no_coordinates + 1000), -1);
}

TEST_F(MoleculeGeometry, PointAlignmentMovesTheExtraPointsAlong) {
  // 2-D with stride 3: z rides along untouched.
  Coordinates points = turned_rectangle();
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  // The extra point is (0, 4) turned and shifted like the corners, with its own z of 9. It has no
  // part in finding the axes, and after the move it should be back at distance 4 on y.
  points.insert(points.end(), {-s * 4.0f + 5.0f, c * 4.0f - 2.0f, 9.0f});
  Coordinates flat = points;
  ASSERT_EQ(align_points_2d(flat.data(), 3, 4, 1), 1);
  expect_on_axes(flat, {{3, 1, 1}, {3, 1, 1}, {3, 1, 1}, {3, 1, 1}, {0, 4, 9}});

  Coordinates solid = points;
  ASSERT_EQ(align_points_3d(solid.data(), 4, 1), 1);
  // The extra point's z leaves the plane of the four: only distances count.
  expect_on_axes(solid, {{3, 1, 0}, {3, 1, 0}, {3, 1, 0}, {3, 1, 0}});
  // Starting at the second point brings the extra one into the four that are compared. The corners
  // alone are flat and have no volume; with the extra point 8 above their plane the volume is 6 *
  // 2 * 8 = 96, so a reflection would show.
  expect_rotation_of(points.data() + 3, solid.data() + 3, 4, 1e-4);

  // With no points to define the frame the call is refused, and the five extra points stay where
  // they are.
  Coordinates untouched = points;
  EXPECT_EQ(align_points_2d(untouched.data(), 3, 0, 5), 0);
  EXPECT_EQ(align_points_3d(untouched.data(), 0, 5), 0);
  EXPECT_EQ(untouched, points);
}

TEST_F(MoleculeGeometry, BoundingBoxesAndCentring) {
  struct Case {
    Coordinates xyz;
    std::vector<float> radii;  // empty: none set
    int with_radii;
    std::array<float, 3> low, high;
  } cases[] = {
      {{0, 0, 0}, {1.5f}, 1, {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}},
      {{1, 2, 3}, {}, 1, {1, 2, 3}, {1, 2, 3}},
      {{0, 0, 0, 4, 0, 0}, {1, 2}, 1, {-1, -2, -2}, {6, 2, 2}},
      {{0, 0, 0, 4, 0, 0}, {1, 2}, 0, {0, 0, 0}, {4, 0, 0}},
  };
  // With radii the box encloses the spheres: radius 1 at x = 0 and radius 2 at x = 4 give x from
  // min(-1, 2) = -1 to max(1, 6) = 6, and y and z from -2 to 2. A molecule without radii gets the
  // box of its bare points even when radii are asked for.
  for (const Case& c : cases) {
    const int h = molecule_from(c.xyz);
    if (!c.radii.empty()) vq_set_molecule_radii(c.radii.data(), h);
    std::array<float, 3> low{}, high{};
    EXPECT_EQ(molecule_bounding_box(h, low.data(), high.data(), c.with_radii), 1);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
  const int bare = vq_make_molecule();
  vq_set_molecule_atom_number(2, bare);
  std::array<float, 3> low{7, 7, 7}, high{7, 7, 7};
  // For a molecule without coordinates the general call returns 0, while the two named variants
  // return 1. None of them writes to low, which still holds 7.
  EXPECT_EQ(molecule_bounding_box(bare, low.data(), high.data(), 0), 0);
  EXPECT_EQ(molecule_bounding_box_with_radii(bare, low.data(), high.data()), 1);
  EXPECT_EQ(molecule_bounding_box_points(bare, low.data(), high.data()), 1);
  EXPECT_EQ(low, (std::array<float, 3>{7, 7, 7}));

  const int h = molecule_from({1, 2, 3, 3, 4, 5});
  ASSERT_EQ(centre_molecule_coordinates(h), 1);
  // The mean of the two atoms is (2, 3, 4), which leaves them at -1 and 1 on each axis.
  EXPECT_EQ(coordinates_of(h), (Coordinates{-1, -1, -1, 1, 1, 1}));
}

TEST_F(MoleculeGeometry, OrientationCopiesAreDistinctRotationsOfTheInput) {
  // The four points are not in one plane, so expect_rotation_of would catch a mirrored copy.
  const Coordinates points{1, 0, 0, 0, 2, 0, 0, 0, 3, 1, 1, 1};
  float* copies = nullptr;
  ASSERT_EQ(make_orientation_copies(points.data(), 4, 1, 1.0f, &copies), 1);
  ASSERT_NE(copies, nullptr);
  constexpr int kCopies = 40;  // P = 4: 2 * 4 * (1 + 2 * 1 * 2)
  // The block is sized exactly: 40 copies of 4 points with 3 floats of 4 bytes make 1920 bytes.
  EXPECT_EQ(vq_memory_allocated_to_pointer(copies), 4u * 12u * 4u * 10u);
  // The first copy is the input itself, unrotated.
  EXPECT_EQ(Coordinates(copies, copies + 12), points);
  for (int i = 0; i < kCopies; ++i) expect_rotation_of(points.data(), copies + 12 * i, 4, 1e-5);
  for (int i = 0; i < kCopies; ++i)
    for (int j = i + 1; j < kCopies; ++j) {
      // Two copies count as distinct when at least one coordinate differs by more than 0.1.
      float apart = 0.0f;
      for (int v = 0; v < 12; ++v) apart = std::max(apart, std::fabs(copies[12 * i + v] - copies[12 * j + v]));
      EXPECT_GT(apart, 0.1f) << "copies " << i << " and " << j;
    }
  // The copies belong to the caller, who frees them with vq_memory_free.
  vq_memory_free(copies);

  // Fewer than one turn per ring (P = 0) would divide the full turn by zero.
  float cleared = 0.0f;
  // Starts out non-null so that the reset to null on refusal can be seen. It points at a local, so
  // the routine must overwrite the pointer without freeing it.
  float* none = &cleared;
  for (const auto& [k, density] : std::vector<std::pair<int, float>>{{0, 1.0f}, {1, 0.2f}, {1, -1.0f}, {1, NAN}}) {
    EXPECT_EQ(make_orientation_copies(points.data(), 4, k, density, &none), 0);
    EXPECT_EQ(none, nullptr);
  }
}

}  // namespace
