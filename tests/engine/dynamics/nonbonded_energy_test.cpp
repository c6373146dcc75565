#include "engine/dynamics/nonbonded_energy.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dynamics/nonbonded_fast_path.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/set_up_driver.h"
#include "engine/setup/unit_cell.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"
#include "tests/engine/dynamics/topology_links.h"

namespace {

using vlt::engine::Vector3;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;

constexpr double kElectric = 332.05382;
constexpr const char* kReplicaNotice = "cutoffs too large for speed method";

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

struct Atom {
  Vector3 r;
  int atom_class = 1;
  double charge = 0.0;
  int molecule = 1;
};

// The Lennard-Jones form with its minimum -eps at r = rv.
double lennardJones(double rv, double eps, double r) {
  const double s6 = std::pow(rv / r, 6);
  return eps * (s6 * s6 - 2.0 * s6);
}

// Coulomb's energy shifted so that, untapered, it is 0 at the shift distance.
double shiftedCoulomb(double qq, double r, double shift_distance) {
  return kElectric * qq * (1.0 / r - 1.0 / shift_distance);
}

class NonbondedEnergyTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    defaults();
  }

  // A fresh engine for the next case of a table.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    console_.str("");
    defaults();
  }

  // The force-field defaults of the non-bonded settings, a charge cutoff of
  // 9 without taper, and the console captured.
  void defaults() {
    auto& t = e().term_settings;
    t.dielectric = 1.0;
    t.charge_scale = 1.0;
    t.charge_use12 = 1;
    t.charge_use13 = 1;
    t.charge_use14 = -1;
    e().vdw_settings.vdw_scale = 1.0;
    reach(9.0, 9.0);
    e().files.setError(&console_);
  }

  void reach(double cutoff, double taper_start) {
    e().cutoff_settings.charge_cutoff = cutoff;
    e().cutoff_settings.charge_taper = taper_start;
  }

  // Atoms with their classes, charges and molecules; each atom is its own
  // charge site and centre, as the charge set-up leaves it.
  void place(const std::vector<Atom>& atoms) {
    auto& c = e().atom_coordinates;
    auto& sites = e().charge_list;
    c.count = static_cast<int>(atoms.size());
    sites.count = c.count;
    for (int i = 1; i <= c.count; ++i) {
      const Atom& a = atoms[at(i - 1)];
      c.x[at(i)] = a.r[0];
      c.y[at(i)] = a.r[1];
      c.z[at(i)] = a.r[2];
      e().atom_identities.atom_class[at(i)] = a.atom_class;
      e().molecule_lists.molecule_of[at(i)] = a.molecule;
      sites.atom[at(i)] = i;
      sites.site_of_atom[at(i)] = i;
      sites.charge[at(i)] = a.charge;
      sites.neutral_centre[at(i)] = i;
      sites.neighbor_centre[at(i)] = i;
    }
  }

  void pairTable(int a, int b, double rv, double eps, double rv14, double eps14) {
    auto& t = e().vdw_pair_tables;
    for (const auto& [p, q] : {std::array{a, b}, std::array{b, a}}) {
      t.radius[at(p)][at(q)] = rv;
      t.depth[at(p)][at(q)] = eps;
      t.radius14[at(p)][at(q)] = rv14;
      t.depth14[at(p)][at(q)] = eps14;
    }
  }

  // Three classes, plain and 1-4 values made by the arithmetic and geometric rules.
  void threeClasses() {
    const std::array<double, 4> half{0.0, 1.7, 1.9, 1.5};
    const std::array<double, 4> depth{0.0, 0.15, 0.09, 0.2};
    for (int a = 1; a <= 3; ++a) {
      for (int b = a; b <= 3; ++b) {
        const double rv = half[at(a)] + half[at(b)];
        const double eps = std::sqrt(depth[at(a)] * depth[at(b)]);
        pairTable(a, b, rv, eps, 0.9 * rv, 0.5 * eps);
      }
    }
  }

  void bond(int a, int b) { vlt_test::linkBond(e(), a, b); }
  void partner13(int a, int b) { vlt_test::linkPartner13(e(), a, b); }
  void partner14(int a, int b) { vlt_test::linkPartner14(e(), a, b); }

  void cell(const std::vector<std::string>& keys) {
    vlt_test::setKeyLines(e(), keys);
    vlt::engine::unitcell(e());
    vlt::engine::lattice(e());
  }

  // As the energy driver runs the term: virial and intermolecular energy
  // cleared first, since the term only adds to them.
  double evaluate() {
    e().virial_tensor = {};
    e().intermolecular_energy = {};
    vlt::engine::enbn1(e());
    return e().energy_components.slot[slot::vdw] + e().energy_components.slot[slot::charge];
  }

  Vector3 gradientOf(int atom) { return e().gradient_components.array[term_array::nonbonded][at(atom)]; }

  void expectGradientMatches(const std::string& what) {
    vlt_test::expectGradientMatchesDifferences(
        e(), term_array::nonbonded, [this](vlt::engine::Engine&) { return evaluate(); }, what);
  }

  // The energy with every coordinate x_a replaced by reference_a + lambda
  // (x_a - reference_a) along one axis: its slope at lambda = 1 is the
  // virial along that axis.
  double scaledEnergy(std::size_t axis, double lambda, const std::vector<Vector3>& reference) {
    auto& c = e().atom_coordinates;
    std::vector<double> saved;
    for (int i = 1; i <= c.count; ++i) {
      double& x = axis == 0 ? c.x[at(i)] : axis == 1 ? c.y[at(i)] : c.z[at(i)];
      saved.push_back(x);
      x = reference[at(i)][axis] + lambda * (x - reference[at(i)][axis]);
    }
    const double energy = evaluate();
    for (int i = 1; i <= c.count; ++i) {
      double& x = axis == 0 ? c.x[at(i)] : axis == 1 ? c.y[at(i)] : c.z[at(i)];
      x = saved[at(i - 1)];
    }
    return energy;
  }

  // The step is long enough to keep the rounding of the charge correction
  // polynomial (terms of thousands summing to nearly 0) out of the slope.
  double scalingSlope(std::size_t axis, const std::vector<Vector3>& reference) {
    constexpr double h = 1.0e-4;
    return (scaledEnergy(axis, 1.0 + h, reference) - scaledEnergy(axis, 1.0 - h, reference)) / (2.0 * h);
  }

  std::ostringstream console_;
};

// One pair along x, atom 2 at distance r from atom 1: the energy and the
// force that the Lennard-Jones and shifted Coulomb forms give by hand.
TEST_F(NonbondedEnergyTest, OnePairAtInsideAndBeyondTheCutoff) {
  struct Case {
    const char* what;
    double r, rv, eps, q1, q2;
    double energy;
    double force;  // dE/dr
  };
  const double qq = 0.5 * -0.25;
  const std::vector<Case> cases = {
      {"at the well minimum", 3.5, 3.5, 0.2, 0.5, -0.25, -0.2 + shiftedCoulomb(qq, 3.5, 9.0),
       -kElectric * qq / (3.5 * 3.5)},
      {"inside, repulsive", 3.0, 3.5, 0.2, 0.0, 0.0, lennardJones(3.5, 0.2, 3.0),
       0.2 * (-12.0 * std::pow(3.5, 12) / std::pow(3.0, 13) + 12.0 * std::pow(3.5, 6) / std::pow(3.0, 7))},
      // The shifted charge energy vanishes at the cutoff; the pair still counts.
      {"exactly at the cutoff", 9.0, 9.0, 0.3, 0.5, -0.25, -0.3, -kElectric * qq / 81.0},
      {"beyond the cutoff", 9.0 + 1e-9, 9.0, 0.3, 0.5, -0.25, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    fresh();
    place({{{1.0, 2.0, -1.0}, 1, c.q1}, {{1.0 + c.r, 2.0, -1.0}, 2, c.q2}});
    pairTable(1, 2, c.rv, c.eps, 0.0, 0.0);
    const double energy = evaluate();
    EXPECT_NEAR(energy, c.energy, 1e-12 * std::max(1.0, std::fabs(c.energy))) << c.what;
    EXPECT_NEAR(gradientOf(1)[0], -c.force, 1e-10 * std::max(1.0, std::fabs(c.force))) << c.what;
    EXPECT_NEAR(gradientOf(2)[0], c.force, 1e-10 * std::max(1.0, std::fabs(c.force))) << c.what;
    EXPECT_EQ(gradientOf(1)[1], 0.0) << c.what;
    EXPECT_EQ(gradientOf(2)[2], 0.0) << c.what;
  }
}

// The cutoff test of both pair loops, the plain one (which the entry takes
// for a cell that needs replicas) and the fast path: a pair whose centres lie
// exactly the cutoff apart counts, one a little farther does not, also when
// the separation is that of the nearest image across a cell face.
TEST_F(NonbondedEnergyTest, BothLoopsCountAPairExactlyAtTheCutoff) {
  struct Reach {
    const char* what;
    std::vector<std::string> cell;
    double at_cutoff;  // x of atom 2, with atom 1 at x = 1
    double beyond;
  };
  const std::vector<Reach> reaches = {
      {"in vacuum", {}, 10.0, 10.0 + 1e-9},
      {"across the cell face", {"A-AXIS 20.0"}, 12.0, 12.0 - 1e-9},  // the image 20 - 11 away
  };
  const double qq = 0.5 * -0.25;
  for (const Reach& r : reaches) {
    for (const bool plain : {true, false}) {
      for (const bool counted : {true, false}) {
        SCOPED_TRACE(::testing::Message() << r.what << (plain ? ", plain loop" : ", fast path")
                                          << (counted ? ", at the cutoff" : ", beyond it"));
        fresh();
        openLog();
        if (!r.cell.empty()) cell(r.cell);
        place({{{1.0, 2.0, -1.0}, 1, 0.5}, {{counted ? r.at_cutoff : r.beyond, 2.0, -1.0}, 2, -0.25}});
        pairTable(1, 2, 9.0, 0.3, 0.0, 0.0);
        double energy = 0.0;
        if (plain) {
          vlt::engine::enbn1a(e());
          energy = e().energy_components.slot[slot::vdw] + e().energy_components.slot[slot::charge];
        } else {
          ASSERT_TRUE(vlt::engine::nonbondedFastPathApplies(e()));
          energy = evaluate();
        }
        // At the cutoff the shifted charge energy is 0, its force is not.
        EXPECT_NEAR(energy, counted ? -0.3 : 0.0, 1e-12);
        EXPECT_NEAR(std::fabs(gradientOf(1)[0]), counted ? -kElectric * qq / 81.0 : 0.0, 1e-10);
        EXPECT_EQ(gradientOf(2)[0], -gradientOf(1)[0]);
      }
    }
  }
}

// Cutoff 9, taper from 6: the quintic taper is 1 - (10 s^3 - 15 s^4 + 6 s^5)
// with s = (rc - 6) / 3, so at rc = 7.5 it is 1/2 with slope -30/16/3.
TEST_F(NonbondedEnergyTest, TaperHalvesTheVanDerWaalsEnergyMidwayAndBringsChargesToZero) {
  reach(9.0, 6.0);
  place({{{0.0, 0.0, 0.0}, 1}, {{7.5, 0.0, 0.0}, 2}});
  pairTable(1, 2, 7.5, 0.4, 0.0, 0.0);
  EXPECT_NEAR(evaluate(), -0.2, 1e-12);
  // Only the taper's slope acts: dE/dr = -0.625 x (-0.4).
  EXPECT_NEAR(gradientOf(1)[0], -0.25, 1e-12);
  EXPECT_NEAR(gradientOf(2)[0], 0.25, 1e-12);

  // Charges alone: untapered up to the taper start, continuous through it,
  // and brought smoothly to 0 at the cutoff.
  fresh();
  reach(9.0, 6.0);
  const double qq = 0.8 * -0.6;
  const auto chargeEnergyAt = [&](double r) {
    place({{{0.0, 0.0, 0.0}, 1, 0.8}, {{r, 0.0, 0.0}, 2, -0.6}});
    return evaluate();
  };
  EXPECT_NEAR(chargeEnergyAt(5.0), shiftedCoulomb(qq, 5.0, 7.5), 1e-12);
  EXPECT_NEAR(chargeEnergyAt(6.0), shiftedCoulomb(qq, 6.0, 7.5), 1e-12);
  EXPECT_NEAR(chargeEnergyAt(6.0 + 1e-7), shiftedCoulomb(qq, 6.0 + 1e-7, 7.5), 1e-9);
  EXPECT_NEAR(chargeEnergyAt(9.0), 0.0, 1e-9);
  EXPECT_NEAR(chargeEnergyAt(9.0 - 1e-4), 0.0, 1e-9);
  EXPECT_LT(chargeEnergyAt(7.5), 0.0);
}

// Default pair use: 1-2 and 1-3 pairs skipped, 1-4 pairs with the 1-4
// parameters, the well depth over VDW-SCALE and the charge over CHG-SCALE.
TEST_F(NonbondedEnergyTest, BondedPartnersAreSkippedOrScaledByTheirPairUse) {
  enum class Relation { none, bond, one_three, one_four, one_three_and_four };
  enum class Kind { skipped, full, scaled };
  struct Case {
    const char* what;
    Relation relation;
    std::array<int, 3> use;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"unrelated", Relation::none, {1, 1, -1}, Kind::full},
      {"1-2", Relation::bond, {1, 1, -1}, Kind::skipped},
      {"1-3", Relation::one_three, {1, 1, -1}, Kind::skipped},
      {"1-4", Relation::one_four, {1, 1, -1}, Kind::scaled},
      {"1-3 and 1-4: the 1-4 use wins", Relation::one_three_and_four, {1, 1, -1}, Kind::scaled},
      {"1-2 with use 0", Relation::bond, {0, 1, -1}, Kind::full},
      {"1-3 with use -1", Relation::one_three, {1, -1, -1}, Kind::scaled},
      {"1-4 with use 1 (NONE)", Relation::one_four, {1, 1, 1}, Kind::skipped},
  };
  const double r = 3.2;
  const double qq = 0.5 * -0.25;
  for (const Case& c : cases) {
    fresh();
    e().term_settings.charge_use12 = c.use[0];
    e().term_settings.charge_use13 = c.use[1];
    e().term_settings.charge_use14 = c.use[2];
    e().vdw_settings.vdw_scale = 2.0;
    e().term_settings.charge_scale = 1.25;
    place({{{0.0, 0.0, 0.0}, 1, 0.5}, {{0.0, r, 0.0}, 2, -0.25}});
    pairTable(1, 2, 3.5, 0.2, 3.0, 0.1);
    if (c.relation == Relation::bond) bond(1, 2);
    if (c.relation == Relation::one_three || c.relation == Relation::one_three_and_four) partner13(1, 2);
    if (c.relation == Relation::one_four || c.relation == Relation::one_three_and_four) partner14(1, 2);
    double expected = 0.0;
    if (c.kind == Kind::full) expected = lennardJones(3.5, 0.2, r) + shiftedCoulomb(qq, r, 9.0);
    if (c.kind == Kind::scaled) expected = lennardJones(3.0, 0.1 / 2.0, r) + shiftedCoulomb(qq, r, 9.0) / 1.25;
    EXPECT_NEAR(evaluate(), expected, 1e-12) << c.what;
    if (c.kind == Kind::skipped) {
      EXPECT_EQ(gradientOf(1), (Vector3{0.0, 0.0, 0.0})) << c.what;
    }
  }
}

// The 1-4 charge test looks at the partner's centre, the 1-4 van der Waals
// test at the partner itself.
TEST_F(NonbondedEnergyTest, OneFourChargeScalingFollowsThePartnersCentre) {
  e().term_settings.charge_scale = 2.0;
  place({{{0.0, 0.0, 0.0}, 1, 0.5}, {{3.0, 0.0, 0.0}, 1, 0.4}, {{0.0, 4.0, 0.0}, 1, -0.3}});
  pairTable(1, 1, 3.5, 0.2, 3.0, 0.1);
  partner14(1, 2);
  e().charge_list.neutral_centre[3] = 2;
  const double r13 = 4.0, r12 = 3.0, r23 = 5.0;
  // Centre distances: (1, 2) 3, (1, 3) 3, (2, 3) 0; all inside the cutoff.
  const double expected = lennardJones(3.0, 0.1, r12) + shiftedCoulomb(0.5 * 0.4, r12, 9.0) / 2.0 +
                          lennardJones(3.5, 0.2, r13) + shiftedCoulomb(0.5 * -0.3, r13, 9.0) / 2.0 +
                          lennardJones(3.5, 0.2, r23) + shiftedCoulomb(0.4 * -0.3, r23, 9.0);
  EXPECT_NEAR(evaluate(), expected, 1e-12);
}

// Two bonded pairs whose satellites take the other atom as centre, and a
// lone atom: the cutoff test and taper go by the centres, the energies by
// the atoms, and the gradient is that of the energy in every coordinate.
class NonbondedEnergyGroupsTest : public NonbondedEnergyTest {
 protected:
  static std::vector<Atom> groups() {
    // Groups that are not neutral, so that the charge correction acts.
    return {{{0.0, 0.0, 0.0}, 1, 0.45, 1},   {{1.1, 0.4, -0.3}, 2, -0.35, 1}, {{7.2, 0.5, 0.2}, 3, -0.3, 2},
            {{6.3, -0.4, 0.9}, 1, 0.4, 2},   {{3.4, 5.2, 1.7}, 2, 0.2, 3}};
  }
  void prepareGroups(const std::vector<Atom>& atoms) {
    reach(9.0, 6.0);
    place(atoms);
    threeClasses();
    bond(1, 2);
    bond(3, 4);
    e().charge_list.neutral_centre[2] = 1;
    e().charge_list.neutral_centre[4] = 3;
  }
};

TEST_F(NonbondedEnergyGroupsTest, GradientMatchesDifferencesWithCentresInTheTaperZone) {
  prepareGroups(groups());
  const double energy = evaluate();
  // The centre pair 1-3 lies in the taper zone; every pair adds something.
  EXPECT_NE(energy, 0.0);
  expectGradientMatches("groups in vacuum");
  Vector3 sum{};
  Vector3 torque{};
  const auto& c = e().atom_coordinates;
  for (int i = 1; i <= c.count; ++i) {
    const Vector3 g = gradientOf(i);
    const Vector3 r{c.x[at(i)], c.y[at(i)], c.z[at(i)]};
    for (std::size_t k = 0; k < 3; ++k) sum[k] += g[k];
    torque[0] += r[1] * g[2] - r[2] * g[1];
    torque[1] += r[2] * g[0] - r[0] * g[2];
    torque[2] += r[0] * g[1] - r[1] * g[0];
  }
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(sum[k], 0.0, 1e-10);
    EXPECT_NEAR(torque[k], 0.0, 1e-10);
  }
}

// The cell vectors as the periodic images lay them out: a along x, b in
// the xy plane; for the truncated octahedron the body diagonal half vector.
std::vector<Vector3> latticeVectors(const vlt::engine::PeriodicBox& box) {
  const auto& [a, b, c] = box.length;
  if (box.octahedron != 0) return {{a, 0.0, 0.0}, {0.5 * a, 0.5 * a, 0.5 * a}, {0.5 * a, -0.5 * a, 0.5 * a}};
  return {{a, 0.0, 0.0},
          {b * box.gamma_cos, b * box.gamma_sin, 0.0},
          {c * box.beta_cos, c * box.beta_term, c * box.gamma_term}};
}

// Molecule 2 and the lone atom moved by whole cell vectors, so that pairs
// reach across the cell faces: the energy must be that of the same
// molecules side by side in vacuum, in every cell shape.
TEST_F(NonbondedEnergyGroupsTest, PairsAcrossACellFaceTakeTheCellsNearestImage) {
  prepareGroups(groups());
  const double vacuum = evaluate();
  const double vacuum_between = e().intermolecular_energy.value;
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::array<int, 3> molecule2, lone;  // multiples of the cell vectors
  };
  const std::vector<Case> cases = {
      {"orthogonal", {"A-AXIS 30.0", "B-AXIS 28.0", "C-AXIS 32.0"}, {-1, 0, 0}, {0, 1, -1}},
      {"monoclinic", {"A-AXIS 30.0", "BETA 115.0"}, {0, 0, 1}, {-1, 0, -1}},
      {"triclinic", {"A-AXIS 30.0", "B-AXIS 31.0", "C-AXIS 29.0", "ALPHA 80.0", "BETA 105.0", "GAMMA 95.0"},
       {1, -1, 1}, {0, 0, -1}},
      {"truncated octahedron", {"A-AXIS 30.0", "OCTAHEDRON"}, {0, 1, 0}, {-1, 0, 1}},
  };
  for (const Case& c : cases) {
    fresh();
    openLog();
    cell(c.keys);
    const std::vector<Vector3> cellVector = latticeVectors(e().periodic_box);
    std::vector<Atom> atoms = groups();
    for (std::size_t i = 2; i < atoms.size(); ++i) {
      const auto& n = i < 4 ? c.molecule2 : c.lone;
      for (std::size_t v = 0; v < 3; ++v) {
        for (std::size_t k = 0; k < 3; ++k) atoms[i].r[k] += n[v] * cellVector[v][k];
      }
    }
    prepareGroups(atoms);
    EXPECT_NEAR(evaluate(), vacuum, 1e-9) << c.what;
    EXPECT_NEAR(e().intermolecular_energy.value, vacuum_between, 1e-9) << c.what;
    EXPECT_EQ(e().periodic_box.use_replica, 0) << c.what;
    expectGradientMatches(c.what);
    EXPECT_EQ(console_.str(), "") << c.what;
    EXPECT_EQ(log(), "") << c.what;
  }
}

// Intramolecular pairs add to the energy but not to the intermolecular part.
TEST_F(NonbondedEnergyTest, IntermolecularEnergyTakesOnlyPairsOfDifferentMolecules) {
  reach(9.0, 6.0);
  threeClasses();
  const std::vector<Atom> atoms = {
      {{0.0, 0.0, 0.0}, 1, 0.4, 1}, {{3.6, 0.0, 0.0}, 2, -0.2, 1}, {{1.0, 6.5, 0.5}, 3, -0.3, 2}};
  place(atoms);
  const double total = evaluate();
  const double between = e().intermolecular_energy.value;

  std::vector<Atom> far = atoms;
  far[2].r = {500.0, 0.0, 0.0};
  place(far);
  const double within = evaluate();
  EXPECT_NE(within, 0.0);
  EXPECT_EQ(e().intermolecular_energy.value, 0.0);
  EXPECT_NEAR(between, total - within, 1e-12);

  std::vector<Atom> apart = atoms;
  apart[1].molecule = 3;
  place(apart);
  EXPECT_NEAR(evaluate(), total, 1e-12);
  EXPECT_NEAR(e().intermolecular_energy.value, total, 1e-12);

  // The energy driver clears the sum; the term adds to what it finds.
  place(atoms);
  e().intermolecular_energy.value = 1.5;
  vlt::engine::enbn1(e());
  EXPECT_NEAR(e().intermolecular_energy.value, 1.5 + between, 1e-12);
}

// Scaling the coordinates along one axis: the slope of the energy is the
// sum over pairs of the separation times the pair force along that axis.
TEST_F(NonbondedEnergyGroupsTest, VirialIsTheSlopeOfTheEnergyUnderScaling) {
  struct Case {
    const char* what;
    bool own_centres;
  };
  for (const Case& c : {Case{"own centres", true}, Case{"group centres", false}}) {
    fresh();
    prepareGroups(groups());
    if (c.own_centres) {
      e().charge_list.neutral_centre[2] = 2;
      e().charge_list.neutral_centre[4] = 4;
    }
    const std::vector<Vector3> origin(6, Vector3{0.0, 0.0, 0.0});
    evaluate();
    const auto virial = e().virial_tensor.component;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(virial[axis + 1], scalingSlope(axis, origin), 1e-6) << c.what << " axis " << axis;
    }
  }
}

// The molecular virial: molecules moved as rigid bodies, their centres
// scaled and each atom's offset from its centre kept.
TEST_F(NonbondedEnergyGroupsTest, MolecularVirialIsTheSlopeUnderScalingOfTheMoleculeCentres) {
  const std::vector<Atom> atoms = groups();
  prepareGroups(atoms);
  std::vector<Vector3> centre(6, Vector3{0.0, 0.0, 0.0});
  const std::array<Vector3, 4> molecule_centre = {
      Vector3{}, Vector3{0.5, 0.1, 0.0}, Vector3{6.8, 0.0, 0.5}, Vector3{3.0, 4.0, 2.0}};
  auto& offsets = e().molecule_offsets;
  for (int i = 1; i <= 5; ++i) {
    const Atom& a = atoms[at(i - 1)];
    centre[at(i)] = molecule_centre[at(a.molecule)];
    offsets.x[at(i)] = a.r[0] - centre[at(i)][0];
    offsets.y[at(i)] = a.r[1] - centre[at(i)][1];
    offsets.z[at(i)] = a.r[2] - centre[at(i)][2];
  }
  // Scaling the molecule centres about the origin with the offsets kept is
  // scaling every atom about its own offset point x - centre.
  std::vector<Vector3> fixed(6, Vector3{0.0, 0.0, 0.0});
  for (int i = 1; i <= 5; ++i) {
    for (std::size_t k = 0; k < 3; ++k) fixed[at(i)][k] = atoms[at(i - 1)].r[k] - centre[at(i)][k];
  }
  evaluate();
  const auto virial = e().virial_tensor.component;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(virial[axis + 4], scalingSlope(axis, fixed), 1e-6) << "axis " << axis;
  }
}

// Without the charge set-up the site list is empty: no charges, and each
// atom stands for itself in the cutoff test.
TEST_F(NonbondedEnergyTest, WithoutChargeSitesEachAtomIsItsOwnCentreAndUncharged) {
  reach(9.0, 6.0);
  threeClasses();
  place({{{0.0, 0.0, 0.0}, 1, 0.5}, {{7.0, 0.0, 0.0}, 2, -0.5}, {{6.4, 3.0, 0.3}, 3, 0.2}});
  e().charge_list = vlt::engine::ChargeList{};
  const double energy = evaluate();
  EXPECT_EQ(e().energy_components.slot[slot::charge], 0.0);
  EXPECT_LT(energy, 0.0);
  expectGradientMatches("no charge sites");

  // The van der Waals energy is the same as with sites of charge 0.
  fresh();
  reach(9.0, 6.0);
  threeClasses();
  place({{{0.0, 0.0, 0.0}, 1}, {{7.0, 0.0, 0.0}, 2}, {{6.4, 3.0, 0.3}, 3}});
  EXPECT_NEAR(evaluate(), energy, 1e-12);
}

TEST_F(NonbondedEnergyTest, LightsRunsThePlainPairLoop) {
  reach(9.0, 6.0);
  threeClasses();
  place({{{0.0, 0.0, 0.0}, 1, 0.5}, {{7.0, 0.0, 0.0}, 2, -0.5}, {{3.0, 2.0, 0.3}, 3, 0.2}});
  const double plain = evaluate();
  const Vector3 force = gradientOf(3);
  e().cutoff_settings.use_lights = 1;
  EXPECT_NE(plain, 0.0);
  EXPECT_EQ(evaluate(), plain);
  EXPECT_EQ(gradientOf(3), force);
}

// Slot 14 and arrays 7 and 8 are cleared and never filled; one atom gives
// nothing, and with a cutoff that needs replicas the notice goes to the
// console's error stream, not to the log.
TEST_F(NonbondedEnergyTest, OneAtomLeavesEverythingZeroAndTheReplicaNoticeGoesToTheConsole) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"no cell", {}, ""},
      {"cell the cutoff fits", {"A-AXIS 20.0"}, ""},
      {"cell too small for the cutoff", {"A-AXIS 12.0"}, std::string("\n") + kReplicaNotice + "\n"},
  };
  for (const Case& c : cases) {
    fresh();
    openLog();
    cell(c.keys);
    place({{{1.0, 1.0, 1.0}, 1, 0.7}});
    pairTable(1, 1, 3.0, 0.2, 3.0, 0.2);
    for (int slot : {slot::vdw, slot::vdw14, slot::charge}) e().energy_components.slot[at(slot)] = 5.0;
    for (int array : {term_array::vdw, term_array::charge, term_array::nonbonded}) {
      e().gradient_components.array[at(array)][1] = {1.0, 2.0, 3.0};
    }
    EXPECT_EQ(evaluate(), 0.0) << c.what;
    EXPECT_EQ(e().energy_components.slot[slot::vdw14], 0.0) << c.what;
    for (int array : {term_array::vdw, term_array::charge, term_array::nonbonded}) {
      EXPECT_EQ(e().gradient_components.array[at(array)][1], (Vector3{0.0, 0.0, 0.0})) << c.what;
    }
    EXPECT_EQ(console_.str(), c.console) << c.what;
    EXPECT_EQ(log(), "") << c.what;
  }
}

// The shared system through the whole set-up, with neutral groups and a
// taper zone that many pairs reach: slots 13 and 15 only, and the gradient
// of their sum.
TEST_F(NonbondedEnergyTest, SharedSystemAfterSetUp) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) {
    const double turn = 1.1 * i;
    e().atom_coordinates.x[at(i)] = 0.9 * i;
    e().atom_coordinates.y[at(i)] = 3.0 * std::cos(turn);
    e().atom_coordinates.z[at(i)] = 3.0 * std::sin(turn);
  }
  const std::vector<std::string> keys = {"PARAMETERS shared.prm", "NEUTRAL-GROUPS", "CUTOFF 8.0", "TAPER 0.4"};
  vlt_test::setKeyLines(e(), keys);
  openLog();
  vlt::engine::mechanic(e());
  ASSERT_EQ(e().output_switches.abort, 0);
  ASSERT_NE(e().charge_list.neutral_centre[31], 31);  // an ethane hydrogen stands with its carbon
  evaluate();
  EXPECT_NE(e().energy_components.slot[slot::vdw], 0.0);
  EXPECT_NE(e().energy_components.slot[slot::charge], 0.0);
  EXPECT_NE(e().intermolecular_energy.value, 0.0);
  // The charge correction polynomial sums terms of some hundreds to values
  // near 0; a longer step keeps its rounding out of the differences.
  vlt_test::expectGradientMatchesDifferences(
      e(), term_array::nonbonded, [this](vlt::engine::Engine&) { return evaluate(); }, "shared system", {1e-4, 1e-6});
  Vector3 sum{};
  for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) {
    for (std::size_t k = 0; k < 3; ++k) sum[k] += gradientOf(i)[k];
  }
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(sum[k], 0.0, 1e-9);
}

}  // namespace
