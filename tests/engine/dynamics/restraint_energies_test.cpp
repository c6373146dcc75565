#include "engine/dynamics/restraint_energies.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dynamics/periodic_images.h"
#include "engine/setup/unit_cell.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::Vector3;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;

constexpr double kTolerance = 1e-9;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Four atoms b-c along z with a in the xz plane, so that the dihedral
// a-b-c-d is phi (0 when a and d are on the same side).
std::vector<Vector3> dihedralAtoms(double phi) {
  return {Vector3{1.2, 0.0, -0.5}, Vector3{0.0, 0.0, 0.0}, Vector3{0.0, 0.0, 1.5},
          Vector3{1.2 * std::cos(radians(phi)), 1.2 * std::sin(radians(phi)), 2.0}};
}

class RestraintEnergiesTest : public vlt_test::EngineFixture {
 protected:
  // A fresh engine holding these atoms, all active, each its own molecule
  // unless molecules says otherwise; every atom has mass 1.
  void place(const std::vector<Vector3>& positions, const std::vector<int>& molecules = {}) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    auto& c = e().atom_coordinates;
    c.count = static_cast<int>(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
      c.x[k + 1] = positions[k][0];
      c.y[k + 1] = positions[k][1];
      c.z[k + 1] = positions[k][2];
      e().active_atoms.flag[k + 1] = 1;
      e().atom_identities.mass[k + 1] = 1.0;
      e().molecule_lists.molecule_of[k + 1] = molecules.empty() ? static_cast<int>(k) + 1 : molecules[k];
    }
    e().active_atoms.count = c.count;
  }

  void cell(const std::vector<std::string>& keys) {
    vlt_test::setKeyLines(e(), keys);
    vlt::engine::unitcell(e());
    vlt::engine::lattice(e());
  }

  double restraints() {
    vlt::engine::egeom1(e());
    return e().energy_components.slot[at(slot::restraint)];
  }

  Vector3 gradient(int array, int atom) { return e().gradient_components.array[at(array)][at(atom)]; }
  double virial(int component) { return e().virial_tensor.component[at(component)]; }

  void restrainDistance(int a, int b, double lower, double upper, double force) {
    auto& r = e().restraint_lists;
    r.distance_count = 1;
    r.distance_atoms = {a, b};
    r.distance_lower = lower;
    r.distance_upper = upper;
    r.distance_force = force;
  }

  void restrainDihedral(double lower, double upper, double force) {
    auto& r = e().restraint_lists;
    r.dihedral_count = 1;
    r.dihedral_atoms = {1, 2, 3, 4};
    r.dihedral_lower = lower;
    r.dihedral_upper = upper;
    r.dihedral_force = force;
  }

  void restrainPosition(int atom, const Vector3& target, double radius, double force) {
    auto& r = e().restraint_lists;
    r.position_count = 1;
    r.position_atom = atom;
    r.position_target = target;
    r.position_radius = radius;
    r.position_force = force;
  }
};

TEST_F(RestraintEnergiesTest, PositionRestraintHasAFlatBottom) {
  struct Case {
    Vector3 atom;
    double radius, energy, gradient_x, virial_x;
  };
  // Target (1, 2, 3), k = 100, the atom displaced along x.
  const std::vector<Case> cases = {
      {{1.5, 2.0, 3.0}, 1.0, 0.0, 0.0, 0.0},      // inside the flat bottom
      {{2.0, 2.0, 3.0}, 1.0, 0.0, 0.0, 0.0},      // on its edge
      {{3.0, 2.0, 3.0}, 1.0, 100.0, 200.0, 400.0},  // 1 beyond: dE/dx = 2 k, virial g dx^2 = 100 * 4
      {{1.0, 2.0, 3.0}, 0.0, 0.0, 0.0, 0.0},      // on the target itself
      {{-1.0, 2.0, 3.0}, 0.5, 225.0, -300.0, 600.0},
  };
  for (const Case& c : cases) {
    place({Vector3{0.0, 0.0, 0.0}, c.atom});
    restrainPosition(2, {1.0, 2.0, 3.0}, c.radius, 100.0);
    EXPECT_NEAR(restraints(), c.energy, kTolerance) << c.atom[0];
    EXPECT_NEAR(gradient(term_array::restraint, 2)[0], c.gradient_x, kTolerance) << c.atom[0];
    EXPECT_EQ(gradient(term_array::restraint, 2)[1], 0.0);
    EXPECT_NEAR(virial(1), c.virial_x, kTolerance) << c.atom[0];
    EXPECT_EQ(e().intermolecular_energy.value, 0.0);
  }
  place({Vector3{0.0, 0.0, 0.0}, Vector3{3.0, 2.0, 3.0}});
  restrainPosition(2, {1.0, 2.0, 3.0}, 1.0, 100.0);
  e().active_atoms.flag[2] = 0;
  EXPECT_EQ(restraints(), 0.0);
  EXPECT_EQ(gradient(term_array::restraint, 2), (Vector3{0.0, 0.0, 0.0}));
}

TEST_F(RestraintEnergiesTest, DistanceRestraintBetweenItsBounds) {
  struct Case {
    double r, energy, de_dr;
  };
  // Bounds 3 and 4, k = 10: E = k (r - bound)^2 outside them.
  const std::vector<Case> cases = {
      {3.5, 0.0, 0.0}, {3.0, 0.0, 0.0}, {4.0, 0.0, 0.0},
      {4.5, 2.5, 10.0}, {2.5, 2.5, -10.0}, {0.0, 90.0, 0.0},  // coincident atoms: no direction, no force
  };
  for (const Case& c : cases) {
    place({Vector3{0.0, 0.0, 0.0}, Vector3{0.6 * c.r, 0.0, 0.8 * c.r}}, {1, 1});
    restrainDistance(1, 2, 3.0, 4.0, 10.0);
    EXPECT_NEAR(restraints(), c.energy, kTolerance) << c.r;
    const Vector3 on_b = gradient(term_array::restraint, 2);
    EXPECT_NEAR(on_b[0], 0.6 * c.de_dr, kTolerance) << c.r;
    EXPECT_NEAR(on_b[2], 0.8 * c.de_dr, kTolerance) << c.r;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(gradient(term_array::restraint, 1)[k], -on_b[k]);
    // Within one molecule nothing is intermolecular.
    EXPECT_EQ(e().intermolecular_energy.value, 0.0);
  }
}

TEST_F(RestraintEnergiesTest, DistanceRestraintBetweenMoleculesTakesTheNearestImage) {
  struct Case {
    std::string label;
    bool box;
    std::vector<int> molecules;
    double energy, intermolecular;
  };
  // Atoms at x = -9.5 and 9.5: 19 apart, or 1 apart across the face of a
  // 20 Angstrom cell. Bounds 3 and 4, k = 10.
  const std::vector<Case> cases = {
      {"vacuum, two molecules", false, {1, 2}, 10.0 * 15.0 * 15.0, 10.0 * 15.0 * 15.0},
      {"box, one molecule", true, {1, 1}, 10.0 * 15.0 * 15.0, 0.0},
      {"box, two molecules", true, {1, 2}, 10.0 * 2.0 * 2.0, 10.0 * 2.0 * 2.0},
  };
  for (const Case& c : cases) {
    place({Vector3{-9.5, 0.0, 0.0}, Vector3{9.5, 0.0, 0.0}}, c.molecules);
    if (c.box) cell({"A-AXIS 20.0"});
    restrainDistance(1, 2, 3.0, 4.0, 10.0);
    EXPECT_NEAR(restraints(), c.energy, kTolerance) << c.label;
    EXPECT_NEAR(e().intermolecular_energy.value, c.intermolecular, kTolerance) << c.label;
  }
  // Across the face the atoms are too close: a is pushed away from b's
  // image at x = -10.5, towards +x, so its gradient points to -x.
  place({Vector3{-9.5, 0.0, 0.0}, Vector3{9.5, 0.0, 0.0}}, {1, 2});
  cell({"A-AXIS 20.0"});
  restrainDistance(1, 2, 3.0, 4.0, 10.0);
  restraints();
  EXPECT_NEAR(gradient(term_array::restraint, 1)[0], -2.0 * 10.0 * 2.0, kTolerance);
  EXPECT_NEAR(gradient(term_array::restraint, 2)[0], 2.0 * 10.0 * 2.0, kTolerance);
}

TEST_F(RestraintEnergiesTest, DihedralRestraintBounds) {
  struct Case {
    double lower, upper, phi, energy;
  };
  const std::vector<Case> cases = {
      {170.0, -170.0, 180.0, 0.0},    // a range across 180
      {170.0, -170.0, 175.0, 0.0},
      {170.0, -170.0, -175.0, 0.0},
      {170.0, -170.0, 170.0, 0.0},    // on a bound
      {170.0, -170.0, 160.0, 100.0},  // 10 below the lower bound
      {170.0, -170.0, -160.0, 100.0},
      {-30.0, 60.0, 0.0, 0.0},
      {-30.0, 60.0, 90.0, 900.0},
      {-30.0, 60.0, -60.0, 900.0},
      {-30.0, 60.0, 180.0, 14400.0},  // 120 beyond the upper bound, 150 beyond the lower one
      {10.0, 20.0, -170.0, 28900.0},  // 170 on from 20 across 180
      {45.0, 45.0, 45.0, 0.0},
  };
  for (const Case& c : cases) {
    place(dihedralAtoms(c.phi));
    restrainDihedral(c.lower, c.upper, 1.0);
    EXPECT_NEAR(restraints(), c.energy, 1e-7) << c.lower << ".." << c.upper << " at " << c.phi;
  }
}

// dE/dphi in kcal/mol per radian, read from the force on atom d: moving d
// along (-sin phi, cos phi, 0) turns the dihedral at 1/1.2 radian per Angstrom.
double dEdPhi(const Vector3& gradient_d, double phi) {
  return 1.2 * (-std::sin(radians(phi)) * gradient_d[0] + std::cos(radians(phi)) * gradient_d[1]);
}

TEST_F(RestraintEnergiesTest, DihedralRestraintForceFollowsTheNearerBound) {
  struct Case {
    double lower, upper, phi, delta;  // delta: degrees beyond the bound that counts
  };
  const std::vector<Case> cases = {
      {170.0, -170.0, 160.0, -10.0},
      {170.0, -170.0, -160.0, 10.0},
      {-30.0, 60.0, 90.0, 30.0},
      // Exactly opposite the middle of -90..90, both bounds are 90 away:
      // the upper one counts, so the force turns phi back up past 180.
      {-90.0, 90.0, 180.0, 90.0},
  };
  const double k = 0.5;
  for (const Case& c : cases) {
    place(dihedralAtoms(c.phi));
    restrainDihedral(c.lower, c.upper, k);
    EXPECT_NEAR(restraints(), k * c.delta * c.delta, 1e-7);
    EXPECT_NEAR(dEdPhi(gradient(term_array::restraint, 4), c.phi), 2.0 * k * c.delta * 180.0 / std::numbers::pi,
                1e-7)
        << c.lower << ".." << c.upper << " at " << c.phi;
  }
}

TEST_F(RestraintEnergiesTest, DihedralRestraintSkipsALineAndCountsAcrossMolecules) {
  std::vector<Vector3> line = dihedralAtoms(60.0);
  line[0] = {0.0, 0.0, -1.0};  // a, b, c on one line
  place(line);
  restrainDihedral(0.0, 0.0, 1.0);
  EXPECT_EQ(restraints(), 0.0);
  EXPECT_EQ(gradient(term_array::restraint, 4), (Vector3{0.0, 0.0, 0.0}));

  struct Case {
    std::vector<int> molecules;
    double intermolecular;
  };
  for (const Case& c : std::vector<Case>{{{1, 1, 1, 1}, 0.0}, {{1, 1, 1, 2}, 3600.0}}) {
    place(dihedralAtoms(60.0), c.molecules);
    restrainDihedral(0.0, 0.0, 1.0);
    EXPECT_NEAR(restraints(), 3600.0, 1e-7);
    EXPECT_NEAR(e().intermolecular_energy.value, c.intermolecular, 1e-7);
  }
  // With no active atom among the four the restraint is skipped.
  place(dihedralAtoms(60.0));
  restrainDihedral(0.0, 0.0, 1.0);
  for (int atom = 1; atom <= 4; ++atom) e().active_atoms.flag[at(atom)] = 0;
  EXPECT_EQ(restraints(), 0.0);
}

TEST_F(RestraintEnergiesTest, BasinOverEveryPairWithAnActiveAtom) {
  // Depth -5, width 0.1: a pair 1 apart gives 5 (1 - exp(-0.1)); a pair
  // beyond the floor (0.1 r^2 >= 50) gives the full 5 and no force.
  const double near = 5.0 * (1.0 - std::exp(-0.1));
  place({Vector3{0.0, 0.0, 0.0}, Vector3{1.0, 0.0, 0.0}, Vector3{100.0, 0.0, 0.0}});
  auto& r = e().restraint_lists;
  r.use_basin = 1;
  r.basin_depth = -5.0;
  r.basin_width = 0.1;
  EXPECT_NEAR(restraints(), near + 5.0 + 5.0, kTolerance);
  // dE/dx of atom 2 = 2 w |D| exp(-w r^2) r, pulling it towards atom 1.
  EXPECT_NEAR(gradient(term_array::restraint, 2)[0], 2.0 * 0.1 * 5.0 * std::exp(-0.1), kTolerance);
  EXPECT_EQ(gradient(term_array::restraint, 3), (Vector3{0.0, 0.0, 0.0}));
  EXPECT_NEAR(virial(1), 2.0 * 0.1 * 5.0 * std::exp(-0.1), kTolerance);

  // Atoms 1 and 2 inactive: their pair drops out, both pairs with atom 3 stay.
  e().active_atoms.flag[1] = 0;
  e().active_atoms.flag[2] = 0;
  EXPECT_NEAR(restraints(), 10.0, kTolerance);
  EXPECT_EQ(gradient(term_array::restraint, 1), (Vector3{0.0, 0.0, 0.0}));

  r.use_basin = 0;
  EXPECT_EQ(restraints(), 0.0);
}

TEST_F(RestraintEnergiesTest, WallAroundTheOrigin) {
  place({Vector3{0.0, 0.0, 0.0}, Vector3{3.0, 4.0, 12.0}});
  auto& r = e().restraint_lists;
  r.use_wall = 1;
  r.wall_radius = 20.0;
  const double at_origin = 2048.0 / std::pow(22.5, 12) - 64.0 / std::pow(22.5, 6);
  e().active_atoms.flag[2] = 0;
  EXPECT_NEAR(restraints(), at_origin, 1e-15);
  EXPECT_EQ(gradient(term_array::restraint, 1), (Vector3{0.0, 0.0, 0.0}));

  // At distance 13: s = 9.5.
  e().active_atoms.flag[1] = 0;
  e().active_atoms.flag[2] = 1;
  e().virial_tensor = {};
  EXPECT_NEAR(restraints(), -8.706e-5, 0.0005e-5);
  const Vector3 g = gradient(term_array::restraint, 2);
  EXPECT_NEAR(g[0], -1.2688e-5, 0.00005e-5);
  EXPECT_NEAR(g[1], -1.6918e-5, 0.00005e-5);
  EXPECT_NEAR(g[2], -5.0754e-5, 0.00005e-5);
  EXPECT_NEAR(virial(1), -2.782e-5, 0.0005e-5);
  EXPECT_NEAR(virial(2), -4.945e-5, 0.0005e-5);
  EXPECT_NEAR(virial(3), -44.507e-5, 0.0005e-5);
}

TEST_F(RestraintEnergiesTest, EverySlotAndArrayIsRewrittenAtEachCall) {
  place({Vector3{0.0, 0.0, 0.0}, Vector3{5.0, 0.0, 0.0}});
  restrainDistance(1, 2, 3.0, 4.0, 10.0);
  e().energy_components.slot[at(slot::restraint)] = 99.0;
  e().gradient_components.array[at(term_array::restraint)][1] = {7.0, 7.0, 7.0};
  EXPECT_NEAR(restraints(), 10.0, kTolerance);
  EXPECT_NEAR(gradient(term_array::restraint, 1)[0], -20.0, kTolerance);
  EXPECT_EQ(gradient(term_array::restraint, 1)[1], 0.0);
}

struct Geometry {
  std::string label;
  std::vector<Vector3> atoms;
  std::vector<int> molecules;
  std::vector<std::string> cell;  // key lines, or none for vacuum
  std::function<void(Engine&)> restrain;
  bool separations_only = true;  // the energy sees only separations of atoms
};

void dihedralRange(Engine& e, double lower, double upper) {
  auto& r = e.restraint_lists;
  r.dihedral_count = 1;
  r.dihedral_atoms = {1, 2, 3, 4};
  r.dihedral_lower = lower;
  r.dihedral_upper = upper;
  r.dihedral_force = 0.02;
}

std::vector<Geometry> differenceGeometries() {
  const std::vector<Vector3> pair = {Vector3{0.3, -0.2, 0.1}, Vector3{2.1, 1.4, -0.9}};
  const auto distance = [](double lower, double upper) {
    return [=](Engine& e) {
      auto& r = e.restraint_lists;
      r.distance_count = 1;
      r.distance_atoms = {1, 2};
      r.distance_lower = lower;
      r.distance_upper = upper;
      r.distance_force = 7.0;
    };
  };
  // The pair is 2.6077 apart: well beyond each bound and just beyond each
  // flat-bottom edge.
  return {
      {"position beyond its radius", {Vector3{0.7, -1.1, 2.3}}, {}, {},
       [](Engine& e) {
         auto& r = e.restraint_lists;
         r.position_count = 1;
         r.position_atom = 1;
         r.position_target = {0.2, 0.1, 0.4};
         r.position_radius = 0.5;
         r.position_force = 30.0;
       },
       false},
      {"distance below the lower bound", pair, {}, {}, distance(2.7, 4.0)},
      {"distance just below the lower edge", pair, {}, {}, distance(2.62, 4.0)},
      {"distance just above the upper edge", pair, {}, {}, distance(1.0, 2.60)},
      {"distance above the upper bound", pair, {}, {}, distance(1.0, 2.0)},
      {"distance across a cell face",
       {Vector3{-9.3, 0.4, 0.2}, Vector3{9.1, -0.3, 0.6}},
       {1, 2},
       {"A-AXIS 20.0"},
       distance(2.0, 2.5)},
      {"distance across a monoclinic face",
       {Vector3{-9.3, 0.4, 6.2}, Vector3{9.1, -0.3, -6.6}},
       {1, 2},
       {"A-AXIS 20.0", "B-AXIS 18.0", "C-AXIS 16.0", "BETA 105.0"},
       distance(4.0, 4.5)},
      {"dihedral outside a range across 180", dihedralAtoms(160.0), {}, {},
       [](Engine& e) { dihedralRange(e, 170.0, -170.0); }},
      {"dihedral near 180 beyond a range", dihedralAtoms(175.0), {}, {},
       [](Engine& e) { dihedralRange(e, -170.0, 170.0); }},
      // The angle comes from acos, which keeps only about half its digits
      // at 180 degrees itself: the torsions sit either side of it.
      {"dihedral just below 180", dihedralAtoms(179.0), {}, {},
       [](Engine& e) { dihedralRange(e, 10.0, 20.0); }},
      {"dihedral just above -180", dihedralAtoms(-179.0), {}, {},
       [](Engine& e) { dihedralRange(e, 10.0, 20.0); }},
      {"dihedral below its range", dihedralAtoms(-75.0), {}, {}, [](Engine& e) { dihedralRange(e, -30.0, 60.0); }},
      {"dihedral above its range", dihedralAtoms(100.0), {}, {}, [](Engine& e) { dihedralRange(e, -30.0, 60.0); }},
      {"basin",
       {Vector3{0.0, 0.0, 0.0}, Vector3{1.1, 0.4, -0.3}, Vector3{-0.8, 1.7, 0.9}, Vector3{25.0, 0.0, 0.0}},
       {},
       {},
       [](Engine& e) {
         e.restraint_lists.use_basin = 1;
         e.restraint_lists.basin_depth = -4.0;
         e.restraint_lists.basin_width = 0.3;
       }},
      {"wall",
       {Vector3{3.0, 4.0, 12.0}, Vector3{-5.2, 8.1, 9.4}, Vector3{0.5, -0.4, 0.2}},
       {},
       {},
       [](Engine& e) {
         e.restraint_lists.use_wall = 1;
         e.restraint_lists.wall_radius = 15.0;
       },
       false},
  };
}

TEST_F(RestraintEnergiesTest, GradientMatchesFiniteDifferences) {
  const auto evaluate = [](Engine& engine) {
    vlt::engine::egeom1(engine);
    return engine.energy_components.slot[at(slot::restraint)];
  };
  for (const Geometry& g : differenceGeometries()) {
    place(g.atoms, g.molecules);
    if (!g.cell.empty()) cell(g.cell);
    g.restrain(e());
    EXPECT_GT(std::fabs(evaluate(e())), 1e-6) << g.label << ": the geometry must feel the restraint";
    vlt_test::expectGradientMatchesDifferences(e(), term_array::restraint, evaluate, g.label);
  }
}

TEST_F(RestraintEnergiesTest, PairAndDihedralVirialIsPositionTimesGradient) {
  // In vacuum, for restraints that only see separations: each diagonal
  // virial component equals the sum over atoms of x times dE/dx.
  for (const Geometry& g : differenceGeometries()) {
    if (!g.cell.empty() || !g.separations_only) continue;
    place(g.atoms, g.molecules);
    g.restrain(e());
    restraints();
    for (int k = 0; k < 3; ++k) {
      double sum = 0.0;
      for (int atom = 1; atom <= e().atom_coordinates.count; ++atom) {
        const auto& c = e().atom_coordinates;
        const double x = k == 0 ? c.x[at(atom)] : k == 1 ? c.y[at(atom)] : c.z[at(atom)];
        sum += x * gradient(term_array::restraint, atom)[static_cast<std::size_t>(k)];
      }
      EXPECT_NEAR(virial(k + 1), sum, 1e-9 * std::max(1.0, std::fabs(sum))) << g.label << " component " << k + 1;
    }
  }
}

class GroupSpringTest : public RestraintEnergiesTest {
 protected:
  // Mutate-in region atoms 1-2, mutate-out region 3-5, atom 6 the rest.
  void regions(double spring) {
    auto& m = e().mutation_ranges;
    m.first_atom = {1, 3, 6};
    m.last_atom = {2, 5, e().atom_coordinates.count};
    e().free_energy_state.use_spring = 1;
    e().free_energy_state.spring = spring;
  }
  double spring() {
    vlt::engine::mspring1(e());
    return e().energy_components.slot[at(slot::extra)];
  }
};

TEST_F(GroupSpringTest, HarmonicSpringBetweenRegionCentres) {
  place({Vector3{1.0, 0.0, 0.0}, Vector3{3.0, 2.0, 0.0}, Vector3{0.0, 0.0, 1.0}, Vector3{0.0, 3.0, 1.0},
         Vector3{-3.0, 0.0, 4.0}, Vector3{50.0, 50.0, 50.0}});
  // Masses 1, 3 in; 2, 2, 2 out.
  const std::array<double, 6> mass = {1.0, 3.0, 2.0, 2.0, 2.0, 9.0};
  for (std::size_t k = 0; k < mass.size(); ++k) e().atom_identities.mass[k + 1] = mass[k];
  regions(4.0);
  e().energy_components.slot[at(slot::extra)] = 1.5;  // what the Poisson-Boltzmann term booked
  // Centres: in (2, 1, 0), out (-1, 1, 2): u = (3, 0, -2). Mass-weighted:
  // in (2.5, 1.5, 0), out (-1, 1, 2): v = (3.5, 0.5, -2).
  EXPECT_NEAR(spring(), 1.5 + 4.0 * 13.0 / 2.0, kTolerance);
  for (int atom : {1, 2}) {
    const Vector3 g = gradient(term_array::extra, atom);
    EXPECT_NEAR(g[0], 2.0 * 3.0, kTolerance);
    EXPECT_NEAR(g[1], 0.0, kTolerance);
    EXPECT_NEAR(g[2], 2.0 * -2.0, kTolerance);
  }
  for (int atom : {3, 4, 5}) {
    const Vector3 g = gradient(term_array::extra, atom);
    EXPECT_NEAR(g[0], -4.0 / 3.0 * 3.0, kTolerance);
    EXPECT_NEAR(g[2], -4.0 / 3.0 * -2.0, kTolerance);
  }
  EXPECT_EQ(gradient(term_array::extra, 6), (Vector3{0.0, 0.0, 0.0}));
  const std::array<double, 3> kuv = {4.0 * 3.0 * 3.5, 0.0, 4.0 * -2.0 * -2.0};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(virial(c + 1), kuv[static_cast<std::size_t>(c)], kTolerance);
    EXPECT_NEAR(virial(c + 4), kuv[static_cast<std::size_t>(c)], kTolerance);
  }
}

TEST_F(GroupSpringTest, CentresAtOnePointFeelNothing) {
  place({Vector3{1.0, 1.0, 1.0}, Vector3{-1.0, -1.0, -1.0}, Vector3{2.0, 0.0, 0.0}, Vector3{-1.0, 0.0, 0.0},
         Vector3{-1.0, 0.0, 0.0}, Vector3{8.0, 0.0, 0.0}});
  regions(4.0);
  EXPECT_EQ(spring(), 0.0);
  for (int atom = 1; atom <= 6; ++atom) EXPECT_EQ(gradient(term_array::extra, atom), (Vector3{0.0, 0.0, 0.0}));
}

TEST_F(GroupSpringTest, RegionsAcrossACellFaceMeetAtTheNearestImage) {
  place({Vector3{9.0, 0.0, 0.0}, Vector3{9.5, 0.0, 0.0}, Vector3{-9.0, 0.0, 0.0}, Vector3{-9.5, 0.0, 0.0},
         Vector3{-9.25, 0.0, 0.0}, Vector3{0.0, 0.0, 0.0}});
  cell({"A-AXIS 20.0"});
  regions(2.0);
  // Centres at 9.25 and -9.25: 18.5 apart, 1.5 through the face.
  EXPECT_NEAR(spring(), 2.0 * 1.5 * 1.5 / 2.0, kTolerance);
  EXPECT_NEAR(gradient(term_array::extra, 1)[0], 2.0 / 2.0 * -1.5, kTolerance);
  EXPECT_NEAR(gradient(term_array::extra, 3)[0], -2.0 / 3.0 * -1.5, kTolerance);
}

TEST_F(GroupSpringTest, GradientMatchesFiniteDifferences) {
  place({Vector3{1.0, 0.2, 0.0}, Vector3{3.0, 2.0, -0.4}, Vector3{0.0, 0.3, 1.0}, Vector3{0.5, 3.0, 1.0},
         Vector3{-3.0, 0.0, 4.0}, Vector3{5.0, 5.0, 5.0}});
  regions(3.0);
  const auto evaluate = [](Engine& engine) {
    engine.energy_components.slot[at(slot::extra)] = 0.0;
    engine.gradient_components.array[at(term_array::extra)] = {};
    vlt::engine::mspring1(engine);
    return engine.energy_components.slot[at(slot::extra)];
  };
  vlt_test::expectGradientMatchesDifferences(e(), term_array::extra, evaluate, "group spring");
}

}  // namespace
