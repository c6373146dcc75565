/*
 * Checks how spheres are mapped onto grid nodes by comparing the result with a plain distance test
 * at each node. The same spheres are held in several memory layouts, so item kinds can be compared
 * on one geometry. Mapping to a new grid marks nodes with 1, while mapping to an existing grid
 * writes the number of the last sphere that covers a node. Further tests compare volumes with
 * exact formulas, count nodes that stick out of a shrunk grid, and check that refused input leaves
 * the grid, outputs and memory table untouched.
 */
#include "toolkit/grids/spheres/sphere_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/support/printed.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using grid_testing::node_index;
using grid_testing::node_within;
using grid_testing::random_spheres;
using vlt_test::printed;
namespace tk = vlt::toolkit;

class SphereMapping : public grid_testing::GridTest {};

// The same spheres in every item layout, with a separate radii array.
struct Layouts {
  std::vector<float> spheres;  // x y z r
  std::vector<float> points;   // x y z
  std::vector<double> doubles;
  std::vector<pdb_atom_record> atoms;
  std::vector<float> radii;

  // Reads four floats per sphere, so the input length must be a multiple of 4. A trailing partial
  // sphere would be read past the end.
  explicit Layouts(const std::vector<float>& from) : spheres(from) {
    for (std::size_t s = 0; s < from.size(); s += 4) {
      pdb_atom_record atom{};
      atom.x = from[s];
      atom.y = from[s + 1];
      atom.z = from[s + 2];
      atoms.push_back(atom);
      for (int axis = 0; axis < 3; ++axis) {
        points.push_back(from[s + axis]);
        doubles.push_back(from[s + axis]);
      }
      radii.push_back(from[s + 3]);
    }
  }
  // Returns a pointer into this object's vectors, valid only while the object lives unchanged.
  // Points and coordinates share the default branch because both are read as three floats per
  // item.
  const void* items(int kind) const {
    switch (kind) {
      case tk::kSphereKindAtoms: return atoms.data();
      case tk::kSphereKindSpheres: return spheres.data();
      case tk::kSphereKindDoubles: return doubles.data();
      default: return points.data();
    }
  }
  int count() const { return static_cast<int>(radii.size()); }
  const float* centre(int s) const { return &spheres[4 * static_cast<std::size_t>(s)]; }
};

// The centre keeps its default, which the tests take to be the origin, so n nodes run from -(n -
// 1) / 2 to (n - 1) / 2 spacings. No arrays are attached; a test that maps onto the grid must set
// them itself.
plain_grid shaped(int n, float spacing) {
  plain_grid grid;
  grid.nx = grid.ny = grid.nz = n;
  grid.spacing = spacing;
  grid.inverse_spacing = 1.0F / spacing;
  return grid;
}

// The 1-based number of the last sphere whose radius (probe + r, or the
// probe alone) reaches the node, by the direct distance test; 0 for none.
int last_covering(const plain_grid& grid, const Layouts& set, int first, int i, int j, int k, float probe,
                  bool own_radii) {
  // Going upwards and overwriting leaves the highest covering number. Numbers count from the start
  // of the whole set, so with first = 2 the lowest possible label is 3.
  int label = 0;
  for (int s = first; s < set.count(); ++s)
    if (node_within(grid, i, j, k, set.centre(s), probe + (own_radii ? set.radii[static_cast<std::size_t>(s)] : 0.0F)))
      label = s + 1;
  return label;
}

TEST_F(SphereMapping, OnePointMarksTheNodesCloserThanItsProbe) {
  const int table = make_memory_table(0);
  const float point[3] = {0.0F, 0.0F, 0.0F};
  plain_grid grid;
  float values = 0.0F;
  grid.values = &values;
  EXPECT_EQ(map_spheres_to_new_grid(table, point, nullptr, 1, 1.0F, &grid, 0.5F, 1.0F, tk::kSphereKindPoints), 1);
  EXPECT_EQ(grid.nx, 15);
  EXPECT_EQ(grid.ny, 15);
  EXPECT_EQ(grid.nz, 15);
  EXPECT_FLOAT_EQ(grid.centre[0], 0.0F);
  EXPECT_FLOAT_EQ(grid.spacing, 0.5F);
  EXPECT_FLOAT_EQ(grid.inverse_spacing, 2.0F);
  EXPECT_FLOAT_EQ(tk::grid_low_corner(grid, 0), -3.5F);
  // Mapping replaces the shape and the integers but leaves the caller's values pointer as it was.
  EXPECT_EQ(grid.values, &values);
  ASSERT_NE(grid.integers, nullptr);
  // The new array is also entered in the memory table, where it can be found by this name.
  EXPECT_EQ(get_named_array("sph_to_grid", table), grid.integers);
  // Grid distance below 2 nodes: squared distances 0, 1, 2 and 3 give
  // 1 + 6 + 12 + 8 nodes; the six at exactly 1 A stay 0.
  int marked = 0;
  for (std::int64_t n = 0; n < 15 * 15 * 15; ++n) marked += grid.integers[n];
  EXPECT_EQ(marked, 27);
  // Node 7 is the middle of 15. Node (8, 8, 8) is sqrt(3) * 0.5 = 0.87 A away and is marked, while
  // (9, 7, 7) is exactly 1 A away and is not, because the test is strictly "closer than".
  EXPECT_EQ(grid.integers[node_index(grid, 7, 7, 7)], 1);
  EXPECT_EQ(grid.integers[node_index(grid, 8, 8, 8)], 1);
  EXPECT_EQ(grid.integers[node_index(grid, 9, 7, 7)], 0);
  EXPECT_EQ(grid.integers[node_index(grid, 7, 7, 5)], 0);
}

TEST_F(SphereMapping, NewGridMarksAgreeWithTheDistanceTestForEveryKind) {
  const Layouts set(random_spheres(25, 4.0F, 0.5F, 2.0F, 17U));
  const float probe = 0.7F;
  struct Case {
    int kind;
    // Only atoms and spheres are marked with probe + r; the other kinds use the probe alone, even
    // though the radii array is passed for each kind.
    bool marks_with_radii;
  };
  const int table = make_memory_table(0);
  for (const Case& c :
       {Case{tk::kSphereKindAtoms, true}, Case{tk::kSphereKindCoordinates, false}, Case{tk::kSphereKindPoints, false},
        Case{tk::kSphereKindSpheres, true}, Case{tk::kSphereKindDoubles, false}}) {
    plain_grid grid;
    ASSERT_EQ(map_spheres_to_new_grid(table, set.items(c.kind), set.radii.data(), set.count(), probe, &grid, 0.4F, 1.0F,
                                      c.kind),
              1);
    // The grid holds every sphere (probe + r) widened by probe + margin.
    for (int s = 0; s < set.count(); ++s)
      for (int axis = 0; axis < 3; ++axis) {
        // The box is sized with the radii for every kind, including those marked by the probe
        // alone. For a radius of 1 the reach is 0.7 + 1 + 0.7 + 1 = 3.4.
        const float reach = probe + set.radii[static_cast<std::size_t>(s)] + probe + 1.0F;
        EXPECT_LE(tk::grid_low_corner(grid, axis), set.centre(s)[axis] - reach);
        EXPECT_GE(tk::grid_high_corner(grid, axis), set.centre(s)[axis] + reach);
      }
    int disagreements = 0;
    int marked = 0;
    for (int k = 0; k < grid.nz; ++k)
      for (int j = 0; j < grid.ny; ++j)
        for (int i = 0; i < grid.nx; ++i) {
          // A new grid holds 1 for covered and 0 for free, so the sphere number from the reference
          // is reduced to that.
          const int expected = last_covering(grid, set, 0, i, j, k, probe, c.marks_with_radii) != 0 ? 1 : 0;
          const int word = grid.integers[node_index(grid, i, j, k)];
          disagreements += word != expected ? 1 : 0;
          marked += word;
        }
    EXPECT_EQ(disagreements, 0) << "kind " << c.kind;
    // Without this check, a grid with no marks and a reference with none would also agree.
    EXPECT_GT(marked, 0) << "kind " << c.kind;
  }
}

TEST_F(SphereMapping, NamedMappingLabelsNodesWithTheLastCoveringItem) {
  // Two overlapping spheres, one reaching over the low x face (node 0 at
  // -4.75), one wholly outside, and random ones.
  std::vector<float> spheres = {0.0F,  0.0F, 0.0F, 1.5F, 1.0F,  0.5F, 0.0F, 1.5F,
                                -5.2F, 1.0F, 0.3F, 1.0F, -7.0F, 0.0F, 0.0F, 1.0F};
  const std::vector<float> more = random_spheres(10, 4.0F, 0.3F, 1.5F, 5U);
  // Appended after the four fixed spheres so that those keep the labels 1 to 4, which the checks
  // below rely on.
  spheres.insert(spheres.end(), more.begin(), more.end());
  const Layouts set(spheres);
  // With the probe, the third sphere reaches x = -5.2 + 1.2 = -4.0 and so covers nodes on the low
  // face at -4.75. The fourth ends at -7 + 1.2 = -5.8, short of the grid.
  const float probe = 0.2F;
  for (const char* name : {"spheres", "atoms", "points", "coordinates", "doubles"}) {
    plain_grid grid = shaped(20, 0.5F);
    std::vector<std::int32_t> labels(8000, 0);
    std::vector<float> values(8000, 0.0F);
    grid.integers = labels.data();
    grid.values = values.data();
    const int kind = std::string(name) == "spheres"   ? tk::kSphereKindSpheres
                     : std::string(name) == "atoms"   ? tk::kSphereKindAtoms
                     : std::string(name) == "doubles" ? tk::kSphereKindDoubles
                                                      : tk::kSphereKindPoints;
    ASSERT_EQ(map_named_spheres_to_grid(set.items(kind), name, set.radii.data(), grid, probe, set.count(), 2.5F), 1);
    int disagreements = 0;
    for (int k = 0; k < 20; ++k)
      for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
          // Unlike a mapping to a new grid, the named mapping adds the separate radii for points
          // and doubles too, so the reference uses them for each name.
          const int expected = last_covering(grid, set, 0, i, j, k, probe, true);
          const auto n = static_cast<std::size_t>(node_index(grid, i, j, k));
          disagreements += labels[n] != expected ? 1 : 0;
          // The value array gets the given constant wherever a label is written and keeps its 0
          // elsewhere.
          disagreements += values[n] != (expected != 0 ? 2.5F : 0.0F) ? 1 : 0;
        }
    EXPECT_EQ(disagreements, 0) << name;
    // Nodes the first two spheres share carry the later one.
    int shared = 0;
    for (int k = 0; k < 20; ++k)
      for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
          shared += labels[static_cast<std::size_t>(node_index(grid, i, j, k))] == 2 &&
                            node_within(grid, i, j, k, set.centre(0), probe + 1.5)
                        ? 1
                        : 0;
    // Later random spheres may take over part of the overlap, so only the presence of such nodes
    // is checked, not their number.
    EXPECT_GT(shared, 0) << name;
    int face = 0;
    int outside = 0;
    for (std::size_t n = 0; n < labels.size(); ++n) {
      // With x running fastest through the array, n % 20 == 0 picks the nodes with i = 0, the low
      // x face.
      face += labels[n] == 3 && n % 20 == 0 ? 1 : 0;
      outside += labels[n] == 4 ? 1 : 0;
    }
    EXPECT_GT(face, 0) << name;
    // A sphere outside the grid must not wrap round into a neighbouring row and leave its label
    // there.
    EXPECT_EQ(outside, 0) << name;
  }
}

TEST_F(SphereMapping, NamedMappingNeedsAKnownNameAndTakesEitherArray) {
  const float sphere[4] = {0.0F, 0.0F, 0.0F, 1.0F};
  plain_grid grid = shaped(5, 1.0F);
  std::vector<std::int32_t> labels(125, 0);
  grid.integers = labels.data();
  // Names must match exactly: "atom" is not "atoms". The call then returns 0, warns and writes no
  // label.
  EXPECT_EQ(map_named_spheres_to_grid(sphere, "atom", nullptr, grid, 0.0F, 1, 1.0F), 0);
  EXPECT_EQ(last_warning(), "no such sphere type as atom\n");
  for (const std::int32_t label : labels) EXPECT_EQ(label, 0);
  // No radii array is needed here, as the fourth float of the item holds the radius. Only the
  // integers are attached to the grid, so the mapping also works without a value array.
  EXPECT_EQ(map_named_spheres_to_grid(sphere, "spheres", nullptr, grid, 0.0F, 1, 1.0F), 1);
  int marked = 0;
  for (const std::int32_t label : labels) marked += label;
  EXPECT_EQ(marked, 1);  // only the centre node lies closer than 1 A
  // Node (2, 2, 2) of a 5-node cube has index 2 + 5 * 2 + 25 * 2 = 62.
  EXPECT_EQ(labels[62], 1);

  print_standard();
  const float point[3] = {0.0F, 0.0F, 0.0F};
  EXPECT_EQ(printed([&] { map_named_spheres_to_grid(point, "doubles", nullptr, grid, 0.0F, 0, 1.0F); }),
            "mapping 0 double precision coordinates to grid with probe radius of 0.000000\n");
  EXPECT_EQ(printed([&] { map_named_spheres_to_grid(point, "points", nullptr, grid, 1.5F, 1, 1.0F); }),
            "mapping 1 points to grid with probe radius of 1.500000\n");
}

TEST_F(SphereMapping, LabellingChoosesAtomsThenSpheresThenPoints) {
  const Layouts set(random_spheres(8, 3.0F, 0.5F, 1.5F, 11U));
  struct Case {
    int atoms, spheres, points;
    bool own_radii;
  };
  const float probe = 0.9F;
  // The first non-zero count in the order atoms, spheres, points decides which array is used.
  // Atoms and spheres are widened by their own radii, points by the probe alone.
  for (const Case& c : {Case{8, 8, 8, true}, Case{0, 8, 8, true}, Case{0, 0, 8, false}}) {
    plain_grid grid = shaped(16, 0.5F);
    std::vector<std::int32_t> labels(4096, 0);
    std::vector<float> values(4096, 0.0F);
    grid.integers = labels.data();
    grid.values = values.data();
    // The 2 is the first item to map, so items 0 and 1 leave no label. The counts are totals for
    // the whole arrays, not the number of items left after that start.
    label_grid_by_spheres(set.spheres.data(), set.points.data(), set.atoms.data(), set.radii.data(), grid, probe, 2,
                          c.spheres, c.points, c.atoms, -1.0F);
    int disagreements = 0;
    for (int k = 0; k < 16; ++k)
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
          const int expected = last_covering(grid, set, 2, i, j, k, probe, c.own_radii);
          const auto n = static_cast<std::size_t>(node_index(grid, i, j, k));
          disagreements += labels[n] != expected ? 1 : 0;
          disagreements += values[n] != (expected != 0 ? -1.0F : 0.0F) ? 1 : 0;
        }
    EXPECT_EQ(disagreements, 0) << c.atoms << " " << c.spheres;
  }
}

TEST_F(SphereMapping, SetVolumesMatchAnalyticVolumes) {
  const float probe = 0.0F;
  const float one[4] = {0.0F, 0.0F, 0.0F, 2.0F};
  float v1 = 0.0F, v2 = 0.0F, overlap = 0.0F;
  ASSERT_EQ(
      sphere_set_volumes(0, one, nullptr, 1, one, nullptr, 1, probe, 0.1F, tk::kSphereKindSpheres, &v1, &v2, &overlap),
      1);
  // The radius is 2, so the volume is 4/3 pi * 8, about 33.5. Counting nodes only approximates it,
  // hence the 1% tolerance.
  const float ball = 4.0F / 3.0F * std::numbers::pi_v<float> * 8.0F;
  EXPECT_NEAR(v1, ball, 0.01F * ball);
  // Both sets are the same sphere, so they cover the same nodes and the three results must agree.
  EXPECT_FLOAT_EQ(v2, v1);
  EXPECT_FLOAT_EQ(overlap, v1);
  // Handle 0 has no table to hold the working grid, so this checks that its memory was released.
  EXPECT_EQ(vq_memory_count(), 0);

  // Unit atoms 1 A apart, counted in a table's temporary: the lens is
  // pi (4R + d)(2R - d)^2 / 12.
  const int table = make_memory_table(0);
  pdb_atom_record first{};
  pdb_atom_record second{};
  second.x = 1.0F;
  const float radius = 1.0F;
  ASSERT_EQ(sphere_set_volumes(table, &first, &radius, 1, &second, &radius, 1, probe, 0.05F, tk::kSphereKindAtoms, &v1,
                               &v2, &overlap),
            1);
  const float unit = 4.0F / 3.0F * std::numbers::pi_v<float>;
  // With R = 1 and d = 1 the formula gives pi * 5 * 1 / 12, about 1.31. The lens is smaller than a
  // ball and its counting error weighs more, so it gets 2%.
  const float lens = std::numbers::pi_v<float> * 5.0F / 12.0F;
  EXPECT_NEAR(v1, unit, 0.01F * unit);
  EXPECT_NEAR(v2, unit, 0.01F * unit);
  EXPECT_NEAR(overlap, lens, 0.02F * lens);
  // The working grid must be gone from the table as well, or it would remain under the name that
  // map_spheres_to_new_grid uses.
  EXPECT_EQ(get_named_array("sph_to_grid", table), nullptr);

  // Sets far apart share nothing; the probe widens every item.
  second.x = 10.0F;
  ASSERT_EQ(sphere_set_volumes(0, &first, &radius, 1, &second, &radius, 1, 0.5F, 0.1F, tk::kSphereKindAtoms, &v1, &v2,
                               &overlap),
            1);
  // The probe of 0.5 makes each radius 1.5, and 1.5 cubed is 3.375.
  EXPECT_NEAR(v1, unit * 3.375F, 0.02F * unit * 3.375F);
  EXPECT_FLOAT_EQ(overlap, 0.0F);
}

TEST_F(SphereMapping, OverhangCountsNodesBeyondTheShrunkGrid) {
  // 11 nodes of 0.5 A around 0: -2.5 .. 2.5, shrunk by 1 to -1.5 .. 1.5.
  plain_grid grid = shaped(11, 0.5F);
  std::vector<pdb_atom_record> atoms(3);
  const std::vector<float> radii = {1.0F, 1.0F, 1.0F};
  // With radius 1 this atom reaches 1.4, still inside the shrunk upper end of 1.5, so nothing
  // sticks out.
  atoms[1].x = 0.4F;
  int o[3] = {-1, -1, -1};
  EXPECT_EQ(sphere_overhang(atoms.data(), radii.data(), grid, 1.0F, 0, 3, &o[0], &o[1], &o[2]), 1);
  EXPECT_EQ(o[0], 0);
  EXPECT_EQ(o[1], 0);
  EXPECT_EQ(o[2], 0);
  // 0.3 spacing beyond the upper end on x; 1.2 spacings below on z.
  atoms[1].x = 0.65F;
  // Partial spacings round up. On x, 0.65 + 1 = 1.65 lies 0.15 or 0.3 spacings outside, which
  // counts as 1; on z, -2.1 lies 0.6 or 1.2 spacings outside, which counts as 2.
  atoms[2].z = -1.1F;
  EXPECT_EQ(sphere_overhang(atoms.data(), radii.data(), grid, 1.0F, 0, 3, &o[0], &o[1], &o[2]), 1);
  EXPECT_EQ(o[0], 1);
  EXPECT_EQ(o[1], 0);
  EXPECT_EQ(o[2], 2);
  // Atoms before `first` are left out.
  EXPECT_EQ(sphere_overhang(atoms.data(), radii.data(), grid, 1.0F, 2, 3, &o[0], &o[1], &o[2]), 1);
  EXPECT_EQ(o[0], 0);
  EXPECT_EQ(o[2], 2);
  // Starting at the count leaves no atoms to measure, and the call returns 0.
  EXPECT_EQ(sphere_overhang(atoms.data(), radii.data(), grid, 1.0F, 3, 3, &o[0], &o[1], &o[2]), 0);
}

TEST_F(SphereMapping, BadInputIsRefusedAndChangesNothing) {
  const int table = make_memory_table(0);
  const float sphere[4] = {0.0F, 0.0F, 0.0F, 1.0F};
  plain_grid grid = shaped(3, 1.0F);
  const plain_grid before = grid;
  // Zero spacing is special: the call prints a message and still returns 1, so a result of 1 alone
  // does not prove that a grid was made.
  EXPECT_EQ(
      printed([&] { EXPECT_EQ(map_spheres_to_new_grid(table, sphere, nullptr, 1, 0.0F, &grid, 0.0F, 1.0F, 4), 1); }),
      "cant have a grid of zero spacing!\n");
  float v[3] = {-1.0F, -1.0F, -1.0F};
  EXPECT_EQ(printed([&] {
              EXPECT_EQ(
                  sphere_set_volumes(0, sphere, nullptr, 1, sphere, nullptr, 1, 0.0F, 0.0F, 4, &v[0], &v[1], &v[2]), 1);
            }),
            "cant have a grid of zero spacing!\n");
  EXPECT_FLOAT_EQ(v[0], -1.0F);
  struct Case {
    const void* items;
    const float* radii;
    int count;
    float spacing;
    int kind;
  };
  const int errors = error_count();
  int refused = 0;
  // The rows are a zero and a negative count, two unknown kinds, null items, atoms without radii,
  // a spacing far too fine and a negative one. At 1e-4 the margin of 1 on each side alone needs
  // 20000 intervals per axis, or 8e12 nodes.
  for (const Case& c : {Case{sphere, nullptr, 0, 0.5F, 4}, Case{sphere, nullptr, -3, 0.5F, 4},
                        Case{sphere, nullptr, 1, 0.5F, 6}, Case{sphere, nullptr, 1, 0.5F, 0},
                        Case{nullptr, nullptr, 1, 0.5F, 4}, Case{sphere, nullptr, 1, 0.5F, tk::kSphereKindAtoms},
                        Case{sphere, nullptr, 1, 1e-4F, 4}, Case{sphere, nullptr, 1, -0.5F, 4}}) {
    EXPECT_EQ(map_spheres_to_new_grid(table, c.items, c.radii, c.count, 0.0F, &grid, c.spacing, 1.0F, c.kind), 0);
    EXPECT_EQ(sphere_set_volumes(0, c.items, c.radii, c.count, c.items, c.radii, c.count, 0.0F, c.spacing, c.kind,
                                 &v[0], &v[1], &v[2]),
              0);
    ++refused;
  }
  // Both functions are called for each row and each must queue exactly one error.
  EXPECT_EQ(error_count() - errors, 2 * refused);
  EXPECT_EQ(std::memcmp(&before, &grid, sizeof grid), 0);
  EXPECT_EQ(get_named_array("sph_to_grid", table), nullptr);
  EXPECT_EQ(vq_memory_count(), 0);
}

}  // namespace
