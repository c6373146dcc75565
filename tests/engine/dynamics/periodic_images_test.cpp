/*
 * Drives the engine's periodic boundary code (`lattice`, `image`, `bounds` and `replica`) on cells
 * described by key lines and compares the results with hand-worked numbers or independent
 * formulas. The tests build a fresh engine through `cell()`, which parses the keys and derives the
 * lattice terms, so no state leaks from one table row to the next. `replica`, where used, then
 * widens the edges that `image` wraps over, while `bounds` moves molecules that `molecules()` has
 * laid out in the engine's 1-based arrays. Fatal stops surface as `FatalStop`, and the log is then
 * checked for the message.
 */
#include "engine/dynamics/periodic_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dynamics/cell_replicas.h"
#include "engine/setup/unit_cell.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::FatalStop;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTolerance = 1e-9;

// Each routine names itself in its stop message, so comparing the text also proves which routine
// caught the fault: `bounds` has to report BOUNDS and not the IMAGE stop.
const std::string kImageStop = " IMAGE  --  Non-finite Coordinates or Cell; Check the Dynamics for Errors";
const std::string kBoundsStop = " BOUNDS  --  Non-finite Coordinates or Cell; Check the Dynamics for Errors";
const std::string kMaxCellStop = " REPLICA  --  Increase MAXCELL or Decrease the Interaction Cutoffs";
const std::string kOctahedronStop = " REPLICA  --  Truncated Octahedron cannot be Replicated";

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The joined key lines identify the failing table row in an assertion message; an empty key list
// gives just "cell".
std::string label(const std::vector<std::string>& keys) {
  std::string text = "cell";
  for (const std::string& key : keys) text += " | " + key;
  return text;
}

// The cell vectors of a cell with edges a, b, c and angles alpha, beta,
// gamma: a along x, b in the xy plane.
std::array<Vector3, 3> cellVectors(double a, double b, double c, double alpha, double beta, double gamma) {
  // The third vector follows from its dot products. With a along x, its x share is cos beta; its
  // product with b then requires cx cos gamma + cy sin gamma = cos alpha, which gives cy. Unit
  // length leaves cz, so gamma must not be 0 or 180 degrees and the three angles must be able to
  // close a cell.
  const double cx = std::cos(radians(beta));
  const double cy = (std::cos(radians(alpha)) - std::cos(radians(beta)) * std::cos(radians(gamma))) /
                    std::sin(radians(gamma));
  const double cz = std::sqrt(1.0 - cx * cx - cy * cy);
  return {Vector3{a, 0.0, 0.0}, Vector3{b * std::cos(radians(gamma)), b * std::sin(radians(gamma)), 0.0},
          Vector3{c * cx, c * cy, c * cz}};
}

// Shifts r by n[0], n[1] and n[2] whole cell vectors. The position is taken by value, so the
// caller's copy stays as it was.
Vector3 plus(Vector3 r, const std::array<Vector3, 3>& cell, const std::array<int, 3>& n) {
  for (std::size_t v = 0; v < 3; ++v) {
    for (std::size_t i = 0; i < 3; ++i) r[i] += n[v] * cell[v][i];
  }
  return r;
}

// The wrap as first written: repeated subtraction, then repeated addition.
double wrapByLoop(double u, double edge) {
  // Both loops compare strictly, so a value exactly on either face stays there: with edge 20, 10
  // stays 10, -10 stays -10, and 30 becomes 10.
  const double half = 0.5 * edge;
  while (u > half) u -= edge;
  while (u < -half) u += edge;
  return u;
}

class PeriodicImagesTest : public vlt_test::EngineFixture {
 protected:
  // A fresh engine whose cell comes from the key lines.
  void cell(const std::vector<std::string>& keys) {
    // The order matters: the keys belong to the new engine, `unitcell` reads them, and `lattice`
    // works from the lengths and angles it leaves. Changes a test makes to the cell, the thread
    // request or the switches must come after this call, since the old engine is discarded.
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::setKeyLines(e(), keys);
    vlt::engine::unitcell(e());
    vlt::engine::lattice(e());
  }

  // `image` rewrites its three arguments in place; working on the by-value r turns that into a
  // returned result. k is the replica number, with 0 for the primary cell.
  Vector3 imageOf(Vector3 r, int k = 0) {
    vlt::engine::image(e(), r[0], r[1], r[2], k);
    return r;
  }

  // Atoms 1..n at the given positions, with masses, split into molecules
  // of consecutive atoms.
  void molecules(const std::vector<Vector3>& positions, const std::vector<double>& masses,
                 const std::vector<int>& sizes) {
    // Engine arrays count atoms from 1, so element i of the input goes to slot i + 1 and slot 0 is
    // left alone. The masses must be at least as many as the positions, and the sizes must add up
    // to the number of positions.
    auto& atoms = e().atom_coordinates;
    atoms.count = static_cast<int>(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
      atoms.x[i + 1] = positions[i][0];
      atoms.y[i + 1] = positions[i][1];
      atoms.z[i + 1] = positions[i][2];
      e().atom_identities.mass[i + 1] = masses[i];
    }
    auto& lists = e().molecule_lists;
    lists.count = static_cast<int>(sizes.size());
    int atom = 0;
    for (std::size_t m = 1; m <= sizes.size(); ++m) {
      // The range is inclusive at both ends, and `atom` still holds the last atom of the previous
      // molecule. Sizes 3, 1, 2 give 1-3, 4-4 and 5-6.
      lists.first_last[m] = {atom + 1, atom + sizes[m - 1]};
      lists.mass[m] = 0.0;
      for (int k = 0; k < sizes[m - 1]; ++k) {
        ++atom;
        lists.atoms[static_cast<std::size_t>(atom)] = atom;
        lists.molecule_of[static_cast<std::size_t>(atom)] = static_cast<int>(m);
        // The molecule mass is summed here because `bounds` needs it for the centre of mass; a
        // molecule of massless atoms keeps 0, which the straddling test relies on.
        lists.mass[m] += masses[static_cast<std::size_t>(atom - 1)];
      }
    }
  }

  Vector3 atom(int i) const {
    const auto& atoms = engine_->atom_coordinates;
    const auto k = static_cast<std::size_t>(i);
    return {atoms.x[k], atoms.y[k], atoms.z[k]};
  }
  Vector3 offset(int i) const {
    const auto& offsets = engine_->molecule_offsets;
    const auto k = static_cast<std::size_t>(i);
    return {offsets.x[k], offsets.y[k], offsets.z[k]};
  }

  // `rfind` with start position 0 can match only at the beginning, so this is a prefix test: the
  // stop message has to be the first thing in the log, while text after it is allowed.
  void expectStop(const std::string& message, const std::string& name) {
    EXPECT_EQ(log().rfind("\n" + message + "\n", 0), 0u) << name;
  }
};

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& name, double tolerance = kTolerance) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << name << " component " << i;
}

TEST_F(PeriodicImagesTest, LatticeTermsOfEachShape) {
  struct Case {
    std::vector<std::string> keys;
    Vector3 half;
    double volume;
    std::array<double, 6> terms;  // sin and cos of beta, sin and cos of gamma, T, G
    double three_quarter;
  };
  // Sine of 120 degrees. The monoclinic volume is 8000 times this, about 6928.2. The octahedron
  // fills half its cube, 27000 / 2 = 13500, and its three-quarter term is 0.75 * 30 = 22.5.
  const double s120 = std::sqrt(3.0) / 2.0;
  const std::vector<Case> cases = {
      {{"A-AXIS 20", "B-AXIS 30", "C-AXIS 40"}, {10, 15, 20}, 24000.0, {1, 0, 1, 0, 0, 1}, 0.0},
      {{"A-AXIS 20", "BETA 120"}, {10, 10, 10}, 8000.0 * s120, {s120, -0.5, 1, 0, 0, s120}, 0.0},
      {{"OCTAHEDRON", "A-AXIS 30"}, {15, 15, 15}, 13500.0, {1, 0, 1, 0, 0, 1}, 22.5},
  };
  for (const Case& c : cases) {
    const std::string name = label(c.keys);
    cell(c.keys);
    const auto& box = e().periodic_box;
    expectNear(box.half_length, c.half, name);
    EXPECT_NEAR(box.volume, c.volume, 1e-8) << name;
    const std::array<double, 6> terms{box.beta_sin,  box.beta_cos,  box.gamma_sin,
                                      box.gamma_cos, box.beta_term, box.gamma_term};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(terms[i], c.terms[i], 1e-12) << name << " term " << i;
    EXPECT_DOUBLE_EQ(box.octahedron_three_quarter, c.three_quarter) << name;
    // Before any call to `replica`, the edges that `image` wraps over must equal the plain cell's
    // own.
    EXPECT_EQ(e().replica_cells.edge, box.length) << name;
    EXPECT_EQ(e().replica_cells.half_edge, box.half_length) << name;
  }
}

TEST_F(PeriodicImagesTest, TriclinicTermsDescribeTheCellVectors) {
  cell({"A-AXIS 20", "B-AXIS 25", "C-AXIS 30", "ALPHA 70", "BETA 80", "GAMMA 100"});
  const auto& box = e().periodic_box;
  ASSERT_EQ(box.triclinic, 1);
  EXPECT_NEAR(box.beta_sin, std::sin(radians(80)), 1e-12);
  EXPECT_NEAR(box.gamma_cos, std::cos(radians(100)), 1e-12);
  // The third cell vector (c cos beta, c T, c G) must have length c and
  // make the angles alpha with the second and beta with the first.
  const Vector3 b{std::cos(radians(100)), std::sin(radians(100)), 0.0};
  // The stored terms are the third cell vector divided by its length c, so the checks below need
  // no edge lengths: unit length, then the two angles as dot products with unit vectors.
  const Vector3 c{box.beta_cos, box.beta_term, box.gamma_term};
  EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0, 1e-12);
  EXPECT_NEAR(c[0], std::cos(radians(80)), 1e-12);
  EXPECT_NEAR(b[0] * c[0] + b[1] * c[1], std::cos(radians(70)), 1e-12);
  const double ca = std::cos(radians(70)), cb = std::cos(radians(80)), cg = std::cos(radians(100));
  // The general triclinic volume formula, worked from the angles alone and therefore independent
  // of the stored terms.
  const double volume = 20.0 * 25.0 * 30.0 * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
  EXPECT_NEAR(box.volume, volume, 1e-8);
}

TEST_F(PeriodicImagesTest, WithoutACellNothingChanges) {
  cell({});
  auto& box = e().periodic_box;
  // Marker values that no cell produced. `lattice` must leave them alone when no cell is defined,
  // and `image` must then pass coordinates through, even with a NaN among them, without stopping.
  box.half_length = {1.0, 2.0, 3.0};
  box.volume = 7.0;
  e().replica_cells.edge = {4.0, 5.0, 6.0};
  vlt::engine::lattice(e());
  EXPECT_EQ(box.half_length, (Vector3{1.0, 2.0, 3.0}));
  EXPECT_EQ(box.volume, 7.0);
  EXPECT_EQ(e().replica_cells.edge, (Vector3{4.0, 5.0, 6.0}));
  EXPECT_EQ(imageOf({15.0, -31.0, kNaN})[0], 15.0);
  EXPECT_EQ(imageOf({15.0, -31.0, 0.0})[1], -31.0);
}

TEST_F(PeriodicImagesTest, ImageOfASeparation) {
  struct Case {
    std::vector<std::string> keys;
    Vector3 separation;
    Vector3 expected;
  };
  const double z120 = 20.0 * std::sin(radians(120));
  // Orthogonal axes wrap one by one: with edges 20, 30, 40, -51 gains 60 and becomes 9. In the
  // octahedron the point (12, 12, 12) fits the cube, but its sum 36 exceeds 22.5, so each
  // component moves 15 towards the other side, to -3. A sum of exactly 22.5 stays. In the last
  // row, (0, 0, 17.32) less the third cell vector (-10, 0, 17.32) leaves (10, 0, 0).
  const std::vector<Case> cases = {
      {{"A-AXIS 20"}, {15, 0, 0}, {-5, 0, 0}},
      {{"A-AXIS 20"}, {10, 0, 0}, {10, 0, 0}},
      {{"A-AXIS 20"}, {-10, 0, 0}, {-10, 0, 0}},
      {{"A-AXIS 20"}, {-15, 25, 31}, {5, 5, -9}},
      {{"A-AXIS 20", "B-AXIS 30", "C-AXIS 40"}, {-51, 44, 21}, {9, 14, -19}},
      {{"OCTAHEDRON", "A-AXIS 30"}, {12, 12, 12}, {-3, -3, -3}},
      {{"OCTAHEDRON", "A-AXIS 30"}, {-12, 12, -12}, {3, -3, 3}},
      {{"OCTAHEDRON", "A-AXIS 30"}, {20, 5, 5}, {-10, 5, 5}},
      {{"OCTAHEDRON", "A-AXIS 30"}, {7.5, 7.5, 7.5}, {7.5, 7.5, 7.5}},
      {{"A-AXIS 20", "BETA 120"}, {0, 0, z120}, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string name = label(c.keys);
    cell(c.keys);
    expectNear(imageOf(c.separation), c.expected, name);
  }
}

TEST_F(PeriodicImagesTest, ObliqueImagesRemoveWholeCellVectors) {
  struct Case {
    std::vector<std::string> keys;
    std::array<double, 6> cell;  // a, b, c, alpha, beta, gamma
  };
  const std::vector<Case> cases = {
      {{"A-AXIS 20", "B-AXIS 25", "C-AXIS 30", "BETA 110"}, {20, 25, 30, 90, 110, 90}},
      {{"A-AXIS 20", "B-AXIS 25", "C-AXIS 30", "ALPHA 70", "BETA 80", "GAMMA 100"}, {20, 25, 30, 70, 80, 100}},
  };
  // This point must already be its own nearest image in both cells, or the wrap would not return
  // it. Adding any whole number of cell vectors then has to be undone completely, including shifts
  // of several cells along all three axes at once.
  const Vector3 inside{1.5, -2.0, 0.7};
  const std::vector<std::array<int, 3>> shifts = {{1, 0, 0}, {0, -1, 0}, {0, 0, 2}, {-3, 2, 1}, {4, -5, -6}};
  for (const Case& c : cases) {
    cell(c.keys);
    const auto vectors = cellVectors(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    for (const auto& n : shifts) {
      const std::string name = label(c.keys) + " shift " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " +
                               std::to_string(n[2]);
      expectNear(imageOf(plus(inside, vectors, n)), inside, name, 1e-8);
    }
  }
}

TEST_F(PeriodicImagesTest, WrapMatchesRepeatedSubtraction) {
  cell({"A-AXIS 20"});
  for (double u = -95.0; u <= 95.0; u += 0.25) {
    // The quarter steps are exact in binary and hit the faces, where ties matter: at u = 30 the
    // loop gives 10, whereas a remainder rounded to the nearest even multiple would give -10. The
    // other two values bring in fractions with rounding error. Equality is exact, not within a
    // tolerance.
    for (const double v : {u, u + 0.1, u - 1.0 / 3.0}) {
      EXPECT_EQ(imageOf({v, 0.0, 0.0})[0], wrapByLoop(v, 20.0)) << v;
    }
  }
  // Separations far beyond any loop's reach: the same remainder.
  expectNear(imageOf({1.0e15 + 3.0, -1.0e15 - 3.0, 3.0e15 + 8.0}), {3.0, -3.0, 8.0}, "far");
  // At this size neighbouring doubles lie much further apart than an edge, so no particular
  // remainder is meaningful. What must hold is that the result is finite and within half an edge.
  const Vector3 huge = imageOf({1.0e300, -1.0e300, std::numeric_limits<double>::max()});
  for (const double u : huge) {
    EXPECT_GE(u, -10.0);
    EXPECT_LE(u, 10.0);
  }
}

TEST_F(PeriodicImagesTest, ImageInAReplicaCell) {
  cell({"A-AXIS 20"});
  // Cutoff 12 exceeds the half edge 10, so two cells are taken along each axis. That makes 8
  // cells, 7 of them replicas, and the wrap now runs over edges of 40.
  vlt::engine::replica(e(), 12.0);
  ASSERT_EQ(e().replica_cells.count, 7);
  expectNear(imageOf({3, 0, 0}, 0), {3, 0, 0}, "primary");
  // A replica number shifts the separation by its cell offset before the wrap: 3 and one edge of
  // 20 make 23, which is over the half edge 20 and wraps by 40 to -17.
  expectNear(imageOf({3, 0, 0}, 1), {-17, 0, 0}, "replica (1, 0, 0)");
  expectNear(imageOf({3, -4, 5}, 7), {-17, 16, -15}, "replica (1, 1, 1)");
  expectNear(imageOf({31, -4, 5}, 0), {-9, -4, 5}, "primary in the replica edges");
  // A replica number that names no replica is the primary cell, never a
  // read beyond the offsets.
  expectNear(imageOf({3, 0, 0}, 8), {3, 0, 0}, "beyond the count");
  expectNear(imageOf({3, 0, 0}, 1000), {3, 0, 0}, "beyond the capacity");
  expectNear(imageOf({3, 0, 0}, -1), {3, 0, 0}, "negative");
}

TEST_F(PeriodicImagesTest, NonFiniteSeparationOrCellStopsTheRun) {
  struct Case {
    std::vector<std::string> keys;
    Vector3 separation;
    int broken_edge;  // 0 none, 1: replica edge x zero, 2: replica edge z infinite
  };
  const std::vector<Case> cases = {
      {{"A-AXIS 20"}, {kNaN, 0, 0}, 0},
      {{"A-AXIS 20"}, {0, kInf, 0}, 0},
      {{"A-AXIS 20"}, {0, 0, -kInf}, 0},
      {{"A-AXIS 20", "BETA 120"}, {0, 0, kInf}, 0},
      {{"A-AXIS 20", "ALPHA 70", "BETA 80"}, {0, kNaN, 0}, 0},
      {{"OCTAHEDRON", "A-AXIS 30"}, {kInf, 0, 0}, 0},
      {{"A-AXIS 20", "B-AXIS -5"}, {1, 1, 1}, 0},
      {{"A-AXIS 20"}, {1, 1, 1}, 1},
      {{"A-AXIS 20"}, {1, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    const std::string name = label(c.keys) + " edge " + std::to_string(c.broken_edge);
    // Building the cell sits outside the throw check, so even the negative edge must get through
    // `unitcell` and `lattice`; the stop has to come from `image`. The edges are broken only
    // afterwards, because `lattice` would overwrite them.
    cell(c.keys);
    if (c.broken_edge == 1) e().replica_cells.edge[0] = 0.0;
    if (c.broken_edge == 2) e().replica_cells.edge[2] = kInf;
    EXPECT_THROW(imageOf(c.separation), FatalStop) << name;
    expectStop(kImageStop, name);
  }
}

TEST_F(PeriodicImagesTest, BoundsMovesAStraddlingWaterWhole) {
  cell({"A-AXIS 20"});
  const std::vector<Vector3> start = {{10.2, 3.0, -1.0}, {10.8, 3.76, -1.0}, {10.8, 2.24, -1.0},  // water
                                      {-4.0, 5.0, 6.0},                                         // ion
                                      {9.5, 0.0, 0.0},   {11.5, 0.0, 0.0}};                     // massless pair
  // The water's centre of mass lies at x = 10.267, beyond the face at 10, so all three atoms move
  // by -20 together and their distances survive. Wrapping atoms separately could split a molecule
  // across the cell.
  molecules(start, {15.999, 1.008, 1.008, 22.99, 0.0, 0.0}, {3, 1, 2});
  vlt::engine::bounds(e());
  // Offsets are measured from the centre of mass, so the wrap does not change them: the expected
  // values use the unwrapped positions and centre. In y the hydrogens at 3.76 and 2.24 balance
  // around the oxygen at 3.
  const double centre = (15.999 * 10.2 + 2.0 * 1.008 * 10.8) / 18.015;
  for (int i = 1; i <= 3; ++i) {
    const Vector3& r = start[static_cast<std::size_t>(i - 1)];
    expectNear(atom(i), {r[0] - 20.0, r[1], r[2]}, "water atom " + std::to_string(i));
    expectNear(offset(i), {r[0] - centre, r[1] - 3.0, 0.0}, "water offset " + std::to_string(i));
  }
  expectNear(atom(4), start[3], "ion");
  expectNear(offset(4), {0, 0, 0}, "ion offset");
  // No mass: centred on the plain mean, 10.5, which lies outside.
  expectNear(atom(5), {-10.5, 0, 0}, "massless atom 5");
  // Atom 5 started at 9.5, inside the cell, and still ends at -10.5, outside it: the centre
  // decides, and single atoms may stick out.
  expectNear(atom(6), {-8.5, 0, 0}, "massless atom 6");
  expectNear(offset(5), {-1, 0, 0}, "massless offset 5");
  expectNear(offset(6), {1, 0, 0}, "massless offset 6");
}

TEST_F(PeriodicImagesTest, BoundsWrapsIntoThePrimaryCell) {
  struct Case {
    std::vector<std::string> keys;
    double replica_cutoff;  // 0: no replica
    Vector3 position;
    Vector3 expected;
  };
  const auto vectors = cellVectors(20, 25, 30, 70, 80, 100);
  const Vector3 inside{1.5, -2.0, 0.7};
  // The second row repeats the first with replicas in use, when the replica half edge is 20. The
  // 15 must still become -5, so `bounds` wraps over the primary cell and not over the replicated
  // one.
  const std::vector<Case> cases = {
      {{"A-AXIS 20"}, 0.0, {15, -25, 10}, {-5, -5, 10}},
      {{"A-AXIS 20"}, 12.0, {15, -25, 10}, {-5, -5, 10}},
      {{"OCTAHEDRON", "A-AXIS 30"}, 0.0, {12, 12, 12}, {-3, -3, -3}},
      {{"A-AXIS 20", "B-AXIS 25", "C-AXIS 30", "ALPHA 70", "BETA 80", "GAMMA 100"}, 0.0,
       plus(inside, vectors, {2, -1, 1}), inside},
  };
  for (const Case& c : cases) {
    const std::string name = label(c.keys) + " replica cutoff " + std::to_string(c.replica_cutoff);
    cell(c.keys);
    if (c.replica_cutoff > 0.0) vlt::engine::replica(e(), c.replica_cutoff);
    molecules({c.position}, {12.011}, {1});
    vlt::engine::bounds(e());
    expectNear(atom(1), c.expected, name, 1e-8);
    expectNear(offset(1), {0, 0, 0}, name);
  }
}

TEST_F(PeriodicImagesTest, BoundsStopsOnNonFiniteCoordinates) {
  for (const double bad : {kNaN, kInf}) {
    cell({"A-AXIS 20"});
    // The fault sits in the second molecule and in y alone, so checking only the first molecule or
    // the first component would miss it.
    molecules({{1, 2, 3}, {2, bad, 3}}, {1.008, 1.008}, {1, 1});
    EXPECT_THROW(vlt::engine::bounds(e()), FatalStop) << bad;
    expectStop(kBoundsStop, "bounds");
  }
}

// Thousands of molecules, so that the threads take several ranges: the
// same coordinates as on one thread, and a fault in a later range still
// stops the run, from the calling thread.
TEST_F(PeriodicImagesTest, BoundsOnThreadsMovesAsOnOneAndStillStops) {
  constexpr int kMolecules = 5000;
  std::vector<Vector3> positions;
  for (int m = 0; m < kMolecules; ++m) {
    // x swings between -25 and 25 and z climbs from -30 to about 25, so many of these points lie
    // outside the half edge of 10 and really have to move.
    const double t = 0.37 * m;
    positions.push_back({25.0 * std::sin(t), 13.0 * std::cos(1.3 * t), 0.011 * m - 30.0});
  }
  const std::vector<double> masses(kMolecules, 12.011);
  const std::vector<int> sizes(kMolecules, 1);
  std::vector<std::vector<double>> moved;
  for (int threads : {1, 4}) {
    cell({"A-AXIS 20"});
    molecules(positions, masses, sizes);
    e().pair_search.threads.requested = threads;
    vlt::engine::bounds(e());
    const auto& atoms = e().atom_coordinates;
    // Slot 0 holds no atom, hence the + 1 at both ends. The x values are followed by the z values
    // in one vector, which is why the range check below starts at kMolecules.
    moved.emplace_back(atoms.x.begin() + 1, atoms.x.begin() + kMolecules + 1);
    moved.back().insert(moved.back().end(), atoms.z.begin() + 1, atoms.z.begin() + kMolecules + 1);
  }
  // Exact equality: the thread count may not change even the last bit of a coordinate.
  EXPECT_EQ(moved[0], moved[1]);
  for (const double z : std::vector<double>(moved[1].begin() + kMolecules, moved[1].end())) {
    EXPECT_LE(std::abs(z), 10.0);
  }
  cell({"A-AXIS 20"});
  std::vector<Vector3> broken = positions;
  // Element 4321 is atom 4322, late in the list. `EXPECT_THROW` sees an exception only on its own
  // thread, and one that escaped a worker thread would end the process.
  broken[4321][1] = kNaN;
  molecules(broken, masses, sizes);
  e().pair_search.threads.requested = 4;
  EXPECT_THROW(vlt::engine::bounds(e()), FatalStop);
  expectStop(kBoundsStop, "bounds on threads");
}

TEST_F(PeriodicImagesTest, ReplicasTheCutoffNeeds) {
  struct Case {
    std::vector<std::string> keys;
    double cutoff;
    std::array<int, 3> cells;
    int flag;
  };
  // The number of cells per axis is the cutoff over half the perpendicular width, rounded up. For
  // 20, 30, 40 and cutoff 25 that is 2.5, 1.67 and 1.25, so 3, 2 and 2. A cutoff equal to the half
  // width still needs one. With beta 120 the width across a and c shrinks to 17.32, half of it
  // 8.66, so cutoff 9.5 needs two there but one along b.
  const std::vector<Case> cases = {
      {{"A-AXIS 20"}, 9.0, {1, 1, 1}, 0},
      {{"A-AXIS 20"}, 10.0, {1, 1, 1}, 0},
      {{"A-AXIS 20"}, 12.0, {2, 2, 2}, 1},
      {{"A-AXIS 20", "B-AXIS 30", "C-AXIS 40"}, 25.0, {3, 2, 2}, 1},
      {{"A-AXIS 20", "B-AXIS 30", "C-AXIS 40"}, 12.0, {2, 1, 1}, 1},
      {{"A-AXIS 10"}, 20.0, {4, 4, 4}, 1},
      {{"A-AXIS 20", "BETA 120"}, 9.5, {2, 1, 2}, 1},
      {{"A-AXIS 20", "GAMMA 120"}, 9.5, {2, 2, 1}, 1},
      {{"OCTAHEDRON", "A-AXIS 30"}, 12.9, {1, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    const std::string name = label(c.keys) + " cutoff " + std::to_string(c.cutoff);
    cell(c.keys);
    vlt::engine::replica(e(), c.cutoff);
    const auto& cells = e().replica_cells;
    const auto& box = e().periodic_box;
    EXPECT_EQ(box.use_replica, c.flag) << name;
    // The count leaves out the primary cell: 3 * 2 * 2 cells give 11 replicas, and a single cell
    // gives 0.
    EXPECT_EQ(cells.count, c.cells[0] * c.cells[1] * c.cells[2] - 1) << name;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(cells.edge[i], c.cells[i] * box.length[i]) << name << " axis " << i;
      EXPECT_DOUBLE_EQ(cells.half_edge[i], 0.5 * c.cells[i] * box.length[i]) << name << " axis " << i;
    }
    // Replication by itself is silent; the report line appears in the test below, which turns on
    // the debug switch.
    EXPECT_EQ(log(), "") << name;
  }
}

TEST_F(PeriodicImagesTest, ReplicasRunWithTheFirstOffsetFastest) {
  cell({"A-AXIS 20"});
  e().output_switches.debug = 1;
  vlt::engine::replica(e(), 12.0);
  const auto& cells = e().replica_cells;
  // Counting the primary cell as 0, replica k is i + 2j + 4l for offsets i, j, l, so number 5 is
  // (1, 0, 1). Callers that pass replica numbers to `image` depend on this order.
  const std::vector<std::array<int, 3>> expected = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                                                    {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  ASSERT_EQ(cells.count, 7);
  for (std::size_t k = 1; k <= expected.size(); ++k) EXPECT_EQ(cells.offset[k], expected[k - 1]) << k;
  EXPECT_EQ(log(), " REPLICA  --  Period Boundary via  2 x  2 x  2 Set of Cell Replicates\n");
}

TEST_F(PeriodicImagesTest, ReplicaDoesNothingWithoutImages) {
  cell({});
  // Leftover values that a call without a cell must neither reset nor recompute, including the
  // replica flag.
  e().replica_cells.count = 5;
  e().replica_cells.edge = {1, 2, 3};
  e().periodic_box.use_replica = 1;
  vlt::engine::replica(e(), 12.0);
  EXPECT_EQ(e().replica_cells.count, 5);
  EXPECT_EQ(e().replica_cells.edge, (Vector3{1, 2, 3}));
  EXPECT_EQ(e().periodic_box.use_replica, 1);
}

TEST_F(PeriodicImagesTest, ReplicaStopsTheRun) {
  struct Case {
    std::vector<std::string> keys;
    double cutoff;
    std::string message;
  };
  // Edge 10 with cutoff 25 needs 5 cells per axis, while 4 per axis still pass in the test above.
  // The cutoffs 1e12 and infinity ask for more cells than an int can hold, so the limit must act
  // before such a number is converted. An octahedron of edge 30 reaches sqrt(3) / 4 * 30 = 12.99:
  // 12.9 passes above, 13.0 stops.
  const std::vector<Case> cases = {
      {{"A-AXIS 10"}, 25.0, kMaxCellStop},
      {{"A-AXIS 20"}, 1.0e12, kMaxCellStop},
      {{"A-AXIS 20"}, kInf, kMaxCellStop},
      {{"OCTAHEDRON", "A-AXIS 30"}, 13.0, kOctahedronStop},
  };
  for (const Case& c : cases) {
    const std::string name = label(c.keys) + " cutoff " + std::to_string(c.cutoff);
    cell(c.keys);
    EXPECT_THROW(vlt::engine::replica(e(), c.cutoff), FatalStop) << name;
    expectStop(c.message, name);
  }
}

}  // namespace
