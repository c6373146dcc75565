/*
 * Tests two ways of finding the pairs within a cutoff: the group neighbour list that makenlist
 * fills, and the sorted coordinate windows that lights builds and forEachLightsPair walks. The
 * list tests set cell, groups and cutoff by hand and compare the stored entries with partners
 * worked out from the positions. The lights tests set a cell and its replicas, then check the
 * wrapped points, the sort orders and the window widths, and finally compare the visited pairs
 * with a brute-force search over random points. Settings that either method refuses must throw
 * FatalStop and leave their message at the start of the log.
 */
#include "engine/dynamics/neighbour_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/dynamics/cell_replicas.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/setup/unit_cell.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::LightsWork;
using vlt::engine::Vector3;
using vlt_test::FatalStop;

const std::string kNeedsImageStop = " MAKENLIST  --  use_image must be true to use neighborlist";
const std::string kFullListStop = " MAKENLIST  --  too many neighbors  --  increase maxlist";
const std::string kTooFarStop = " LIGHTS  --  Cutoff Distance is Too Large for Method of Lights";
const std::string kOctahedronStop = " LIGHTS  --  Method of Lights not available for Truncated Octahedron";
const std::string kNonFiniteStop = " LIGHTS  --  Non-finite Coordinates or Cell; Check the Dynamics for Errors";

constexpr double kTolerance = 1e-9;
const std::vector<std::string> kBigCube{"A-AXIS 100"};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// cell() has to come first in a test or table row, since it replaces the engine and drops all that
// was set in it; groups() or reach() follow. A call to region() must come after groups(), which
// resets all three regions. Atoms, groups and points are numbered from 1, so slot 0 of their
// arrays stays unused.
class NeighbourListsTest : public vlt_test::EngineFixture {
 protected:
  // A fresh engine whose cell comes from the key lines (none: not periodic).
  void cell(const std::vector<std::string>& keys) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::setKeyLines(e(), keys);
    vlt::engine::unitcell(e());
    vlt::engine::lattice(e());
  }

  // One single-atom group per position, group g led by atom g, all groups in
  // the remaining-atoms region, the mutated regions empty.
  void groups(const std::vector<Vector3>& positions) {
    auto& atoms = e().atom_coordinates;
    auto& groups = e().atom_groups;
    atoms.count = static_cast<int>(positions.size());
    groups.count = atoms.count;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      atoms.x[i + 1] = positions[i][0];
      atoms.y[i + 1] = positions[i][1];
      atoms.z[i + 1] = positions[i][2];
      groups.lead[i + 1] = static_cast<int>(i + 1);
    }
    region(1, 0, 0);
    region(2, groups.count, 0);  // as the group set-up leaves a region that ends before it starts
    region(3, 1, groups.count);
  }

  // Both bounds are inclusive. The range arrays take region r at index r - 1, whereas the
  // neighbour list takes it at index r.
  void region(int r, int lowest, int highest) {
    e().mutation_ranges.lowest_group[at(r - 1)] = lowest;
    e().mutation_ranges.highest_group[at(r - 1)] = highest;
  }

  // The list stores its last entry as an offset from the first, so n entries have offset n - 1:
  // first 1 and offset 3 give list[1] to list[4], and offset -1 gives none. Use it only for a
  // region that holds groups; an empty one has 0 and 0, which would read list[0] as an entry.
  std::vector<int> entries(int g, int r) {
    const auto& list = e().neighbour_list;
    std::vector<int> found;
    const int first = list.first[at(g)][at(r)];
    for (int k = first; k <= first + list.last_offset[at(g)][at(r)]; ++k) found.push_back(list.list[at(k)]);
    return found;
  }

  void expectStop(const std::string& message, const std::string& name) {
    // rfind from position 0 can only match at the very start, so the message has to be the first
    // thing in the log.
    EXPECT_EQ(log().rfind("\n" + message + "\n", 0), 0u) << name;
  }

  // Cutoff and replicas as the interaction kind's switch leaves them.
  void reach(double off) {
    e().taper_coefficients.off = off;
    vlt::engine::replica(e(), off);
  }

  // Point k of the result is points[k - 1]; the leading 0.0 in each array fills slot 0.
  LightsWork lightsOf(const std::vector<Vector3>& points) {
    std::vector<double> x{0.0}, y{0.0}, z{0.0};
    for (const Vector3& p : points) {
      x.push_back(p[0]);
      y.push_back(p[1]);
      z.push_back(p[2]);
    }
    return vlt::engine::lights(e(), static_cast<int>(points.size()), x, y, z);
  }
};

TEST_F(NeighbourListsTest, ListsEachGroupsLaterPartnersWithinTheCutoff) {
  cell(kBigCube);
  // With the 3 A cutoff group 2 at x = 0 reaches 3, 4 and 9, the last at exactly 3 A. Group 1 is
  // too far from all the others, and group 10, though only 0.2 A from group 5, lies outside the
  // region 2 to 9 and so is no one's partner.
  groups({{-20, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2.5, 0, 0}, {4, 0, 0},
          {5, 0, 0}, {7, 0, 0}, {7.5, 0, 0}, {3, 0, 0}, {4.2, 0, 0}});
  region(3, 2, 9);
  e().cutoff_settings.neighbor_cutoff = 3.0;
  // Stale values in every row show that makenlist writes each checked entry itself, also for
  // groups without partners and for empty regions.
  for (auto& row : e().neighbour_list.first) row.fill(77);
  for (auto& row : e().neighbour_list.last_offset) row.fill(77);
  vlt::engine::makenlist(e());

  struct Row {
    int group;
    int first;
    int offset;
    std::vector<int> partners;
  };
  // A partner at exactly the cutoff is listed; groups before g are not.
  const std::vector<Row> rows{
      {1, 1, -1, {}},            {2, 1, 3, {2, 3, 4, 9}},  {3, 5, 3, {3, 4, 5, 9}}, {4, 9, 3, {4, 5, 6, 9}},
      {5, 13, 3, {5, 6, 7, 9}},  {6, 17, 3, {6, 7, 8, 9}}, {7, 21, 1, {7, 8}},      {8, 23, 0, {8}},
      {9, 24, 0, {9}},           {10, 25, -1, {}},
  };
  const auto& list = e().neighbour_list;
  // Five groups with 4 entries, then 2, 1 and 1, give 24. A group inside the region counts itself
  // as its first partner.
  EXPECT_EQ(list.length, 24);
  for (const Row& row : rows) {
    const std::string name = "group " + std::to_string(row.group);
    EXPECT_EQ(list.first[at(row.group)][3], row.first) << name;
    EXPECT_EQ(list.last_offset[at(row.group)][3], row.offset) << name;
    EXPECT_EQ(entries(row.group, 3), row.partners) << name;
    // An empty region is set to 0 and 0, while a region with groups but no partner in reach has
    // offset -1, as groups 1 and 10 show in region 3.
    for (int skipped : {1, 2}) {
      EXPECT_EQ(list.first[at(row.group)][at(skipped)], 0) << name << " region " << skipped;
      EXPECT_EQ(list.last_offset[at(row.group)][at(skipped)], 0) << name << " region " << skipped;
    }
  }
}

TEST_F(NeighbourListsTest, MeasuresLeadAtomsThroughTheNearestImage) {
  // The monoclinic rows put the second atom at z = 20 sin 120 = 17.32. The cell vector c is (-10,
  // 0, 17.32), so taking it off leaves 10 A along x; wrapping z by a straight edge of 20 would
  // give 2.68 A instead.
  const double s120 = std::sin(radians(120.0));
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    Vector3 second;
    double cutoff;
    std::vector<int> partners_of_first;
  };
  // In the cube the separation of 18 becomes -2 across the face. In the octahedron (12, 12, 12)
  // becomes (-3, -3, -3) by the half diagonal (15, 15, 15), a length of 5.2 A; without that shift
  // it would be 20.8 A.
  const std::vector<Case> cases{
      {"20 A cube, 2 A across the face", {"A-AXIS 20"}, {19, 0, 0}, 2.5, {1, 2}},
      {"20 A cube, 2 A not less", {"A-AXIS 20"}, {19, 0, 0}, 1.9, {1}},
      // Along c of this cell the nearest image is 10 A away, not 2.68 A.
      {"monoclinic, 10 A not 2.68 A", {"A-AXIS 20", "BETA 120"}, {1, 0, 20 * s120}, 5.0, {1}},
      {"monoclinic, within reach", {"A-AXIS 20", "BETA 120"}, {1, 0, 20 * s120}, 10.5, {1, 2}},
      {"octahedron corner, 5.2 A", {"OCTAHEDRON", "A-AXIS 30"}, {13, 12, 12}, 6.0, {1, 2}},
  };
  for (const Case& c : cases) {
    cell(c.keys);
    groups({{1, 0, 0}, c.second});
    e().cutoff_settings.neighbor_cutoff = c.cutoff;
    vlt::engine::makenlist(e());
    EXPECT_EQ(entries(1, 3), c.partners_of_first) << c.name;
  }
}

// Group 1 pairs with all groups under the cutoff of 9. Between water groups the cutoff is 6, so
// group 2 lists group 3 at 5 A but not group 4 at 7 A, and a water group does not list itself.
// With fast_water 0 the water cutoff and first water group have no effect, and the self entries
// return.
TEST_F(NeighbourListsTest, FastWaterPairsUseTheWaterReach) {
  struct Case {
    int fast_water;
    std::vector<std::vector<int>> partners;  // of groups 1..4
    std::vector<int> offsets;
  };
  // Group 1 is solute; 2, 3 and 4 are fast-code water at 0, 5 and 7 A.
  const std::vector<Case> cases{
      {1, {{1, 2, 3, 4}, {3}, {4}, {}}, {3, 0, 0, -1}},
      {0, {{1, 2, 3, 4}, {2, 3, 4}, {3, 4}, {4}}, {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    cell(kBigCube);
    groups({{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, {7, 0, 0}});
    e().cutoff_settings.neighbor_cutoff = 9.0;
    e().cutoff_settings.water_neighbor_cutoff = 6.0;
    e().mutation_ranges.fast_water = c.fast_water;
    e().mutation_ranges.fast_water_group = 2;
    vlt::engine::makenlist(e());
    for (int g = 1; g <= 4; ++g) {
      const std::string name = "FAST-WATER " + std::to_string(c.fast_water) + " group " + std::to_string(g);
      EXPECT_EQ(entries(g, 3), c.partners[at(g - 1)]) << name;
      EXPECT_EQ(e().neighbour_list.last_offset[at(g)][3], c.offsets[at(g - 1)]) << name;
    }
  }
}

TEST_F(NeighbourListsTest, StopsBeforeTheListOverflows) {
  // 1341 groups at one point fill region 3 with 1341 * 1342 / 2 = 899811
  // entries; a one-group region 1 adds one entry for each group up to it.
  struct Case {
    int region_one;
    bool stops;
  };
  // Group 189 as region 1 gives 899811 + 189 = 900000 entries, which just fill the list; group 190
  // asks for one more and must stop the run.
  for (const Case c : {Case{189, false}, Case{190, true}}) {
    const std::string name = "region 1 at group " + std::to_string(c.region_one);
    cell(kBigCube);
    groups(std::vector<Vector3>(1341, Vector3{}));
    region(1, c.region_one, c.region_one);
    e().cutoff_settings.neighbor_cutoff = 1.0;
    if (c.stops) {
      EXPECT_THROW(vlt::engine::makenlist(e()), FatalStop) << name;
      expectStop(kFullListStop, name);
    } else {
      vlt::engine::makenlist(e());
    }
    const auto& list = e().neighbour_list;
    EXPECT_EQ(list.length, vlt::engine::kMaxNeighbourEntries) << name;
    // The last slot holds 1341 either way: as the last group's own entry when that fits, otherwise
    // as the partner of group 1340. The stop thus comes with the list full but nothing stored past
    // its end.
    EXPECT_EQ(list.list[at(vlt::engine::kMaxNeighbourEntries)], 1341) << name;
    // The last group's own entry is the one that does not fit.
    EXPECT_EQ(list.first[1341][3], c.stops ? 0 : vlt::engine::kMaxNeighbourEntries) << name;
  }
}

TEST_F(NeighbourListsTest, NeedsTheImageFlag) {
  cell({});
  groups({{0, 0, 0}, {1, 0, 0}});
  e().cutoff_settings.neighbor_cutoff = 9.0;
  EXPECT_THROW(vlt::engine::makenlist(e()), FatalStop);
  EXPECT_EQ(host_.faulty_reports, 1);
  expectStop(kNeedsImageStop, "no cell");
  // The engine is fresh from cell(), so a 0 here means the stop came before this entry was set.
  EXPECT_EQ(e().neighbour_list.first[1][3], 0);
}

TEST_F(NeighbourListsTest, LightsRefusesCellsItCannotServe) {
  // Every ordered comparison with a NaN is false, so such a coordinate has no place in a sorted
  // order; one in a single point must be enough to stop.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    double off;
    Vector3 point;
    std::string message;
  };
  const std::vector<Case> cases{
      {"replicas three cells deep", {"A-AXIS 10"}, 16.0, {1, 2, 3}, kTooFarStop},
      {"truncated octahedron", {"OCTAHEDRON", "A-AXIS 30"}, 6.0, {1, 2, 3}, kOctahedronStop},
      {"a coordinate that is not a number", {"A-AXIS 20"}, 6.0, {1, nan, 3}, kNonFiniteStop},
  };
  for (const Case& c : cases) {
    cell(c.keys);
    reach(c.off);
    EXPECT_THROW(lightsOf({{0, 0, 0}, c.point}), FatalStop) << c.name;
    expectStop(c.message, c.name);
  }
}

TEST_F(NeighbourListsTest, LightsWrapsThePointsAndAppendsEachReplica) {
  // A 10 A cube with a 9 A cutoff: 2 x 2 x 2 cells, 7 replicas, edges 20.
  cell({"A-AXIS 10"});
  reach(9.0);
  const LightsWork work = lightsOf({{1, 2, 3}, {11, 4, -6}});
  ASSERT_EQ(work.count, 16);
  struct Point {
    int number;
    Vector3 at;
  };
  // Copy k of atom i is point 2k + i, with k = 0 for the atom itself, so point 12 is atom 2 in
  // replica 5. Its (1, 4, 4) moves by (10, 0, 10) to (11, 4, 14), which wraps in the replicated
  // box of edge 20 to (-9, 4, -6).
  const std::vector<Point> points{
      {1, {1, 2, 3}},    {2, {1, 4, 4}},      // the second wrapped into the cell
      {4, {-9, 4, 4}},                        // replica 1, offset (1, 0, 0)
      {5, {1, -8, 3}},                        // replica 2, offset (0, 1, 0)
      {12, {-9, 4, -6}},                      // replica 5, offset (1, 0, 1)
      {15, {-9, -8, -7}},                     // replica 7, offset (1, 1, 1)
  };
  for (const Point& p : points) {
    const std::string name = "point " + std::to_string(p.number);
    EXPECT_NEAR(work.x[at(p.number)], p.at[0], kTolerance) << name;
    EXPECT_NEAR(work.y[at(p.number)], p.at[1], kTolerance) << name;
    EXPECT_NEAR(work.z[at(p.number)], p.at[2], kTolerance) << name;
  }
  // Along x both atoms share x = 1 and x = -9; within such a run the points
  // go by their number modulo 2, then by number.
  const std::vector<int> x_order{0, 4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13};
  EXPECT_EQ(work.axis[0].order, x_order);
  // rank is the inverse of order: point 4 stands first along x, so its rank is 1.
  for (int s = 1; s <= work.count; ++s) EXPECT_EQ(work.axis[0].rank[at(x_order[at(s)])], s);
}

TEST_F(NeighbourListsTest, LightsWindowHalfWidths) {
  const double s120 = std::sin(radians(120.0));
  // The triclinic cell's shape terms, from its angles.
  const double ca = std::cos(radians(70)), cb = std::cos(radians(80)), cg = std::cos(radians(100));
  // Windows are measured along the oblique cell axes, so each width must also cover the lean of
  // the later axes. Here z needs 5 / g = 5.50, y needs (5 + 0.378 * 5.50) / sin 100 = 7.19, and x
  // needs 5 + 0.174 * (7.19 + 5.50) = 7.20, all below half their edges and so not capped.
  const double t = (ca - cb * cg) / std::sin(radians(100));
  const double g = std::sqrt(1.0 - cb * cb - t * t);
  const double tz = 5.0 / g;
  const double ty = (5.0 + std::abs(t) * tz) / std::sin(radians(100));
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    double off;
    Vector3 half_width;
  };
  const std::vector<Case> cases{
      {"not periodic", {}, 7.0, {7, 7, 7}},
      {"orthogonal", {"A-AXIS 20", "B-AXIS 25", "C-AXIS 30"}, 6.0, {6, 6, 6}},
      // x: 8 + 0.5 * 8 / sin 120 = 12.6 is more than the half edge.
      {"monoclinic", {"A-AXIS 20", "BETA 120"}, 8.0, {10, 8, 8 / s120}},
      {"triclinic",
       {"A-AXIS 20", "B-AXIS 25", "C-AXIS 30", "ALPHA 70", "BETA 80", "GAMMA 100"},
       5.0,
       {5.0 + std::abs(cg) * ty + std::abs(cb) * tz, ty, tz}},
  };
  for (const Case& c : cases) {
    cell(c.keys);
    reach(c.off);
    const LightsWork work = lightsOf({{0, 0, 0}});
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(work.axis[i].half_width, c.half_width[i], kTolerance) << c.name;
  }
}

// The cell vectors: a along x, b in the xy plane.
std::array<Vector3, 3> cellVectors(const vlt::engine::PeriodicBox& box) {
  const double a = box.length[0], b = box.length[1], c = box.length[2];
  const double alpha = radians(box.angle[0]), beta = radians(box.angle[1]), gamma = radians(box.angle[2]);
  // For a unit vector along c, its product with the direction of b must be cos(alpha), which gives
  // cy; the length of 1 then gives cz. Gamma must not be 0 or 180, where its sine vanishes.
  const double cy = (std::cos(alpha) - std::cos(beta) * std::cos(gamma)) / std::sin(gamma);
  const double cz = std::sqrt(1.0 - std::cos(beta) * std::cos(beta) - cy * cy);
  return {Vector3{a, 0.0, 0.0}, Vector3{b * std::cos(gamma), b * std::sin(gamma), 0.0},
          Vector3{c * std::cos(beta), c * cy, c * cz}};
}

// twice counts the visits after a pair's first, so a pair met three times adds 2; a correct walk
// leaves it at 0.
struct Visits {
  std::set<std::pair<int, int>> pairs;  // lower point number first
  int twice = 0;
};

Visits visitsOf(const LightsWork& work) {
  Visits visits;
  vlt::engine::forEachLightsPair(work, [&visits](int p, int q) {
    // The walk may name a pair in either order, so it is sorted before it is stored. minmax
    // returns references to p and q, which insert copies into the set while both still exist.
    if (!visits.pairs.insert(std::minmax(p, q)).second) ++visits.twice;
  });
  return visits;
}

// Coordinates lie in [-spread, spread): the generator's 32-bit value is divided by 2^32, so 0
// gives -spread and 2147483648 gives 0. The standard fixes the mt19937 sequence for a seed, and
// the braces draw x, y and z in that order, so a seed always gives the same points.
std::vector<Vector3> randomPoints(int n, double spread, std::uint32_t seed) {
  std::mt19937 generator(seed);
  const auto next = [&generator, spread] {
    return spread * (2.0 * static_cast<double>(generator()) / 4294967296.0 - 1.0);
  };
  std::vector<Vector3> points;
  for (int i = 0; i < n; ++i) points.push_back({next(), next(), next()});
  return points;
}

TEST_F(NeighbourListsTest, LightsWindowsHoldEveryPairWithinTheCutoff) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    double off;
    int n;
    double spread;
    std::uint32_t seed;
  };
  const std::vector<Case> cases{
      {"not periodic", {}, 4.0, 120, 8.0, 11u},
      {"orthogonal, points outside the cell", {"A-AXIS 20", "B-AXIS 25", "C-AXIS 30"}, 6.0, 150, 30.0, 12u},
      {"replicated cube", {"A-AXIS 10"}, 9.0, 40, 4.9, 13u},
      {"monoclinic, x window capped", {"A-AXIS 20", "BETA 120"}, 8.0, 120, 15.0, 14u},
      {"triclinic",
       {"A-AXIS 20", "B-AXIS 25", "C-AXIS 30", "ALPHA 70", "BETA 80", "GAMMA 100"},
       5.0, 150, 20.0, 15u},
      {"replicated triclinic", {"A-AXIS 12", "ALPHA 80", "BETA 75", "GAMMA 95"}, 7.0, 30, 3.5, 16u},
  };
  for (const Case& c : cases) {
    cell(c.keys);
    reach(c.off);
    const std::vector<Vector3> given = randomPoints(c.n, c.spread, c.seed);
    const LightsWork work = lightsOf(given);

    // The same points and their replica copies, shifted by whole cell vectors
    // (replicated points are given inside the cell, so that the copies are
    // numbered as the shifts).
    std::vector<Vector3> all{Vector3{}};
    const auto& box = e().periodic_box;
    const auto& cells = e().replica_cells;
    const int copies = box.use_replica != 0 ? cells.count : 0;
    const auto vectors = box.use_box != 0 ? cellVectors(box) : std::array<Vector3, 3>{};
    // Numbers the copies as lights does, n points to a replica: copy k of point i becomes k * n +
    // i. The shifts are left unwrapped, since image() below reduces the separations.
    for (int k = 0; k <= copies; ++k) {
      for (const Vector3& p : given) {
        Vector3 r = p;
        for (std::size_t v = 0; v < 3; ++v) {
          const int multiple = k == 0 ? 0 : cells.offset[at(k)][v];
          for (std::size_t i = 0; i < 3; ++i) r[i] += multiple * vectors[v][i];
        }
        all.push_back(r);
      }
    }
    // An assertion that ends the test, because the loops below use the point numbers of work as
    // indices into all.
    ASSERT_EQ(work.count, static_cast<int>(all.size()) - 1) << c.name;

    for (const auto& axis : work.axis) {
      std::vector<int> seen(all.size(), 0);
      for (int s = 1; s <= work.count; ++s) {
        if (s > 1) {
          EXPECT_LE(axis.sorted[at(s - 1)], axis.sorted[at(s)]) << c.name;
        }
        const int p = axis.order[at(s)];
        ++seen[at(p)];
        EXPECT_EQ(axis.rank[at(p)], s) << c.name;
      }
      // Each point seen exactly once, slot 0 left out, means that the order along this axis
      // neither drops nor repeats a point.
      EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), work.count) << c.name;
    }

    const Visits visits = visitsOf(work);
    EXPECT_EQ(visits.twice, 0) << c.name;

    // Pairs within the cutoff that the windows miss, and, where the cell
    // axes are the Cartesian ones, candidates farther than the cutoff along an axis.
    const bool orthogonal = box.use_box == 0 || box.orthogonal != 0;
    int within = 0;
    std::vector<std::pair<int, int>> missed, too_wide;
    // The reference is a search over all pairs, without sorting or windows; the replicated cube
    // with 40 points in 8 cells has 320 points and 51040 pairs. p < q matches the order in which
    // visitsOf stores a pair.
    for (int p = 1; p <= work.count; ++p) {
      for (int q = p + 1; q <= work.count; ++q) {
        Vector3 d{all[at(p)][0] - all[at(q)][0], all[at(p)][1] - all[at(q)][1], all[at(p)][2] - all[at(q)][2]};
        vlt::engine::image(e(), d[0], d[1], d[2], 0);
        const bool listed = visits.pairs.contains({p, q});
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= c.off * c.off) {
          ++within;
          if (!listed) missed.emplace_back(p, q);
        } else if (listed && orthogonal &&
                   std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])}) > c.off + kTolerance) {
          too_wide.emplace_back(p, q);
        }
      }
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector; the same holds for too_wide.
    EXPECT_TRUE(missed.empty()) << c.name << ": " << missed.size() << " missed, first " << missed.front().first
                                << " " << missed.front().second;
    EXPECT_TRUE(too_wide.empty()) << c.name << ": " << too_wide.size() << " too wide, first "
                                  << too_wide.front().first << " " << too_wide.front().second;
    // Without enough pairs in reach the check for missed pairs would pass while testing next to
    // nothing.
    EXPECT_GT(within, 50) << c.name << ": too few pairs to tell";
  }
}

TEST_F(NeighbourListsTest, LightsMeetsPairsHalfACellApartOnce) {
  // With the cutoff at the half edge, each of these points lies in the
  // other's window along x: once forward, once past the end of the order.
  cell({"A-AXIS 20"});
  reach(10.0);
  const LightsWork work = lightsOf({{0, 0, 0}, {10, 0, 0}, {-5, 3, 0}, {5, 3, 0}});
  const Visits visits = visitsOf(work);
  EXPECT_EQ(visits.twice, 0);
  // Pairs 1-2 and 3-4 are exactly 10 A apart along x, half the edge, and are the ones at risk of a
  // second visit. The other four are 5 A apart along x, 2-3 through the cell face, where 15
  // becomes -5.
  const std::set<std::pair<int, int>> all_pairs{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  EXPECT_EQ(visits.pairs, all_pairs);
}

}  // namespace
