#include "engine/dynamics/mutating_nonbonded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "engine/dynamics/nonbonded_energy.h"
#include "engine/dynamics/periodic_images.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/dynamics/mutation_fixture.h"

namespace {

using vlt::engine::Vector3;
using vlt_test::joined;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// The shared system's regions: methylcyclopropane mutates in, cyclobutane
// out. Neutral groups, and the ethane as one group of eight atoms (with 1-4
// pairs inside it); charged united-atom groups; pairs in the taper zone.
const std::vector<std::string> kSharedMutation = {
    "MUTATE-IN 4",   "MUTATE-OUT 8",  "NEUTRAL-GROUPS", "GROUP 29 29 30 31 32 33 34 35 36",
    "CHARGE 1 0.15", "CHARGE 2 -0.2", "CHARGE 3 0.3",   "CUTOFF 9.0",
    "TAPER 6.0"};
const std::vector<std::string> kBox = {"A-AXIS 30.0"};
const std::vector<std::string> kListed = {"A-AXIS 30.0", "NEIGHBOR-LIST", "NEIGHBOR-CUT 10.0", "NEIGHBOR-FREQ 1"};

struct System {
  std::string label;
  bool solvated;
  std::vector<std::string> keys;
};

const std::vector<System> kSystems = {
    {"every group pair, vacuum", false, kSharedMutation},
    {"every group pair, cell", false, joined(kSharedMutation, kBox)},
    {"neighbour list, cell", false, joined(kSharedMutation, kListed)},
    {"solvated, every group pair", true, vlt_test::kSolvatedKeys},
    {"solvated, fast water", true, joined(vlt_test::kSolvatedKeys, vlt_test::kFastWaterKeys)},
};

struct Couplings {
  double c_in, c_out, vdw_in, vdw_out;
};

// The defaults, halfway, a weak van der Waals coupling of the mutate-out
// region (its soft core far from the Lennard-Jones form), and the reverse.
const std::vector<Couplings> kCouplings = {
    {1.0, 0.0, 1.0, 0.0}, {0.5, 0.5, 0.5, 0.5}, {0.3, 0.8, 0.2, 0.1}, {0.0, 1.0, 0.0, 1.0}};

class MutatingNonbondedTest : public vlt_test::MutationFixture {
 protected:
  void prepare(const System& s) {
    if (s.solvated) {
      prepareSolvated(s.keys);
    } else {
      prepareShared(s.keys);
    }
  }

  void couple(const Couplings& c) { MutationFixture::couple(c.c_in, c.c_out, c.vdw_in, c.vdw_out); }

  // One neighbour state: 0 current, 1 lower, 2 upper.
  void state(int which, const Couplings& c) {
    auto& coupling = e().free_energy_state.coupling;
    const auto first = at(4 * which);
    coupling[first] = c.c_in;
    coupling[first + 1] = c.c_out;
    coupling[first + 2] = c.vdw_in;
    coupling[first + 3] = c.vdw_out;
    vlt::engine::fillSoftcoreTable(e().free_energy_state);
  }

  double h() const { return engine_->free_energy_state.accumulators[0]; }
  double hUpper() const { return engine_->free_energy_state.accumulators[1]; }
  double hLower() const { return engine_->free_energy_state.accumulators[2]; }
  double dhdl(int kind) const { return engine_->free_energy_state.more_accumulators[at(kind)]; }

  std::vector<Vector3> gradient() {
    const auto& g = e().gradient_components.array[term_array::nonbonded];
    return {g.begin(), g.begin() + e().atom_coordinates.count + 1};
  }

  struct Outputs {
    double vdw, chg, inter;
    std::array<double, 7> virial;
    std::vector<Vector3> gradient;
  };
  Outputs outputs() {
    return {e().energy_components.slot[slot::vdw], e().energy_components.slot[slot::charge],
            e().intermolecular_energy.value, e().virial_tensor.component, gradient()};
  }

  // The plain term on the same engine, cleared as the driver clears it.
  Outputs plain() {
    e().virial_tensor = {};
    e().intermolecular_energy = {};
    vlt::engine::enbn1(e());
    return outputs();
  }

  static void expectSame(const Outputs& got, const Outputs& want, const std::string& what, bool atomic_virial = true) {
    const auto near = [&](double a, double b, const std::string& name) {
      EXPECT_NEAR(a, b, 1e-11 * std::max(1.0, std::fabs(b))) << what << ": " << name;
    };
    near(got.vdw, want.vdw, "van der Waals");
    near(got.chg, want.chg, "charge");
    near(got.inter, want.inter, "intermolecular");
    for (std::size_t c = atomic_virial ? 1 : 4; c <= 6; ++c) near(got.virial[c], want.virial[c], "virial");
    for (std::size_t i = 1; i < want.gradient.size(); ++i) {
      for (std::size_t a = 0; a < 3; ++a) near(got.gradient[i][a], want.gradient[i][a], "gradient");
    }
  }

  void moveAtoms(int first, int last, const Vector3& by) {
    auto& c = e().atom_coordinates;
    for (int i = first; i <= last; ++i) {
      c.x[at(i)] += by[0];
      c.y[at(i)] += by[1];
      c.z[at(i)] += by[2];
    }
  }
};

TEST_F(MutatingNonbondedTest, GradientIsTheDerivativeOfTheEnergy) {
  for (const System& s : kSystems) {
    for (const Couplings& c : kCouplings) {
      prepare(s);
      couple(c);
      const std::string what =
          s.label + " at C_in " + std::to_string(c.c_in) + ", VDW_out " + std::to_string(c.vdw_out);
      ASSERT_NE(evaluate(), 0.0) << what;
      ASSERT_NE(h(), 0.0) << what << ": no pair of a mutated region with the environment";
      vlt_test::expectGradientMatchesDifferences(
          e(), term_array::nonbonded, [this](vlt::engine::Engine&) { return evaluate(); }, what);
    }
  }
}

// The region signs make the sums the derivatives along lambda with
// C_in = lambda, C_out = 1 - lambda (charges), likewise VDW_in and VDW_out;
// the lower and the upper state's energies are H at those couplings.
TEST_F(MutatingNonbondedTest, CouplingDerivativesAreTheSlopesOfH) {
  constexpr double kStep = 1.0e-5;
  constexpr int kCharge = 0, kVdw = 1;
  const auto along = [](int kind, double lambda) {
    return kind == kCharge ? Couplings{lambda, 1.0 - lambda, 0.7, 0.3} : Couplings{0.6, 0.4, lambda, 1.0 - lambda};
  };
  for (const System& s : {kSystems[1], kSystems[4]}) {
    prepare(s);
    for (int kind : {kCharge, kVdw}) {
      for (double lambda : {0.15, 0.5, 0.9}) {
        const std::string what =
            s.label + (kind == kCharge ? ", charges" : ", van der Waals") + " at " + std::to_string(lambda);
        const auto energyAt = [&](double l) {
          state(0, along(kind, l));
          evaluate();
          return h();
        };
        const double up = energyAt(lambda + kStep);
        const double down = energyAt(lambda - kStep);
        state(1, along(kind, lambda - kStep));
        state(2, along(kind, lambda + kStep));
        energyAt(lambda);
        const double numeric = (up - down) / (2.0 * kStep);
        ASSERT_GT(std::fabs(numeric), 1e-3) << what;
        EXPECT_NEAR(dhdl(kind), numeric, 1e-6 * std::max(1.0, std::fabs(numeric))) << what;
        EXPECT_NEAR(hLower(), down, 1e-12 * std::max(1.0, std::fabs(down))) << what;
        EXPECT_NEAR(hUpper(), up, 1e-12 * std::max(1.0, std::fabs(up))) << what;
      }
    }
  }
}

// Without a taper (taper start at the cutoff) the shift of the charge
// energy is 1/cutoff in both terms, and the plain term's centres are the
// group leads. With atoms as their own groups the 1-4 charge test of both
// terms asks the same marker, so 1-4 divisors compare too.
TEST_F(MutatingNonbondedTest, DefaultCouplingsGiveAMutateInRegionThePlainTerm) {
  const std::vector<std::string> keys = {"MUTATE-IN 22", "CHARGE 2 -0.2", "CHARGE 3 0.3", "CUTOFF 9.0", "TAPER 9.0"};
  const std::vector<std::string> groups = {"NEUTRAL-GROUPS", "GROUP 29 29 30 31 32 33 34 35 36"};
  const std::vector<std::string> divisors = {"CHG-SCALE 2.0", "VDW-SCALE 4.0"};
  for (const auto& [label, extra] :
       {std::pair{"groups, vacuum", groups}, std::pair{"groups, cell", joined(groups, kBox)},
        std::pair{"1-4 divisors, cell", joined(divisors, kBox)}}) {
    prepareShared(joined(keys, extra));
    evaluate();
    ASSERT_NE(h(), 0.0) << label;
    const Outputs mutating = outputs();
    expectSame(mutating, plain(), label);
  }
}

// Pairs of the mutate-in with the mutate-out region are never evaluated,
// and at the default couplings a mutate-out atom adds nothing with the
// environment: what is left is the plain term with the mutate-out
// molecule taken out of reach (its own pairs do not change).
TEST_F(MutatingNonbondedTest, AtTheDefaultCouplingsTheMutateOutRegionMeetsNothing) {
  prepareShared(
      {"MUTATE-IN 4", "MUTATE-OUT 8", "NEUTRAL-GROUPS", "CHARGE 2 -0.2", "CHARGE 3 0.3", "CUTOFF 9.0", "TAPER 9.0"});
  evaluate();
  const Outputs mutating = outputs();
  EXPECT_NE(dhdl(0), 0.0) << "the mutate-out charges still give their coupling derivative";
  moveAtoms(5, 8, {1000.0, 0.0, 0.0});
  expectSame(mutating, plain(), "mutate-out region out of reach");
}

// The water hydrogens carry no van der Waals parameters; a pair value for
// them with the ion changes the plain term but neither section here.
TEST_F(MutatingNonbondedTest, ClassesWithoutVanDerWaalsTakeChargesOnly) {
  // MUTATE-IN 19 leaves the water at the cell face in the environment,
  // MUTATE-IN 22 puts it in the mutate-in region.
  for (const char* region : {"MUTATE-IN 19", "MUTATE-IN 22"}) {
    const std::vector<std::string> keys = {region, "LAMBDA 0.6 0.0 0.6 0.0", "A-AXIS 30.0", "CUTOFF 9.0"};
    prepareShared(keys);
    evaluate();
    const Outputs without = outputs();
    const double plain_without = plain().vdw;
    prepareShared(joined(keys, {"VDWPR 7 8 2.0 0.1"}));
    evaluate();
    const Outputs with = outputs();
    EXPECT_NE(plain().vdw, plain_without) << region << ": the pair value is in the tables";
    EXPECT_EQ(with.vdw, without.vdw) << region;
    EXPECT_EQ(with.chg, without.chg) << region;
    EXPECT_EQ(with.gradient, without.gradient) << region;
  }
}

// Scaling the cell and the coordinates along one axis by lambda: the slope
// of the energy at lambda = 1 is that axis's virial, atomic when every
// atom is scaled, molecular when the molecules' centres are (each atom
// keeping its offset). Fast-water pairs add to the molecular virial only.
TEST_F(MutatingNonbondedTest, VirialIsTheSlopeOfTheEnergyUnderScaling) {
  constexpr double kStep = 1.0e-5;
  for (const System& s : {kSystems[1], kSystems[2], kSystems[4]}) {
    prepare(s);
    couple({0.4, 0.7, 0.3, 0.8});
    vlt::engine::bounds(e());
    auto& c = e().atom_coordinates;
    const auto& offset = e().molecule_offsets;
    const int n = c.count;
    const std::vector<double> edge(e().periodic_box.length.begin(), e().periodic_box.length.end());
    evaluate();
    const auto virial = e().virial_tensor.component;
    for (bool molecular : {false, true}) {
      if (!molecular && s.label.find("fast") != std::string::npos) continue;
      for (std::size_t axis = 0; axis < 3; ++axis) {
        auto& coordinate = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
        const auto& own = axis == 0 ? offset.x : axis == 1 ? offset.y : offset.z;
        const std::vector<double> saved(coordinate.begin(), coordinate.begin() + n + 1);
        const auto scaled = [&](double lambda) {
          for (int i = 1; i <= n; ++i) {
            const double centre = molecular ? saved[at(i)] - own[at(i)] : saved[at(i)];
            coordinate[at(i)] = lambda * centre + (saved[at(i)] - centre);
          }
          e().periodic_box.length[axis] = lambda * edge[axis];
          vlt::engine::lattice(e());
          return evaluate();
        };
        const double numeric = (scaled(1.0 + kStep) - scaled(1.0 - kStep)) / (2.0 * kStep);
        scaled(1.0);
        const double analytic = virial[axis + (molecular ? 4 : 1)];
        EXPECT_NEAR(analytic, numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
            << s.label << (molecular ? ", molecular" : ", atomic") << " axis " << axis;
      }
    }
  }
}

// With the water reach equal to the charge reach, the fast path gives what
// the general path gives: the charge shift sums to 0 over a neutral water,
// its hydrogens carry no van der Waals parameters, and two waters have no
// exclusions. The molecular virials agree once each atom has its offset
// from its molecule's centre.
TEST_F(MutatingNonbondedTest, FastWaterPathMatchesTheGeneralPath) {
  const std::vector<std::string> listed = {"MOLECULAR-VIRIAL",      "NEIGHBOR-LIST",    "NEIGHBOR-CUT 7.9",
                                           "NEIGHBOR-FREQ 1",       "WATER-CUTOFF 7.5", "WATER-TAPER 5.0",
                                           "NEIGHBOR-WATER-CUT 7.9"};
  for (const Couplings& c : {kCouplings[0], kCouplings[2]}) {
    prepareSolvated(joined(vlt_test::kSolvatedKeys, listed));
    couple(c);
    vlt::engine::bounds(e());
    evaluate();
    const Outputs general = outputs();
    const std::array<double, 3> sums{h(), dhdl(0), dhdl(1)};
    prepareSolvated(joined(joined(vlt_test::kSolvatedKeys, listed), {"FAST-WATER 8"}));
    couple(c);
    vlt::engine::bounds(e());
    evaluate();
    expectSame(outputs(), general, "fast water", false);
    EXPECT_NEAR(h(), sums[0], 1e-11 * std::max(1.0, std::fabs(sums[0])));
    EXPECT_NEAR(dhdl(0), sums[1], 1e-11 * std::max(1.0, std::fabs(sums[1])));
    EXPECT_NEAR(dhdl(1), sums[2], 1e-11 * std::max(1.0, std::fabs(sums[2])));
  }
}

// A thousand waters, so that the groups go out on several pair lanes: at
// the default couplings the mutating term is still the plain term, and
// every group pair, the neighbour list and the fast-water path give the
// same bits on one thread and on four.
TEST_F(MutatingNonbondedTest, OnThreadsAWaterBoxGivesThePlainTermAndTheSameBits) {
  // No taper zone: the two terms taper in different forms.
  const std::vector<std::string> box = {"MUTATE-IN 2",    "A-AXIS 31.0",  "CUTOFF 7.5",
                                        "TAPER 7.5",      "NEUTRAL-GROUPS", "CHARGE 1 0.2",
                                        "CHARGE 2 -0.2"};
  const std::vector<std::string> listed = {"NEIGHBOR-LIST", "NEIGHBOR-CUT 7.9", "NEIGHBOR-FREQ 1"};
  const std::vector<std::string> fast = {"FAST-WATER 3", "MOLECULAR-VIRIAL", "WATER-CUTOFF 7.0", "WATER-TAPER 5.5",
                                         "NEIGHBOR-WATER-CUT 7.5"};
  for (const auto& [label, keys] : {std::pair{"every group pair", box}, std::pair{"listed", joined(box, listed)},
                                    std::pair{"fast water", joined(joined(box, listed), fast)}}) {
    std::vector<Outputs> results;
    std::vector<std::array<double, 3>> sums;
    for (int threads : {1, 4}) {
      prepareWaterLattice(keys, 10);
      e().pair_search.threads.requested = threads;
      vlt::engine::bounds(e());
      evaluate();
      results.push_back(outputs());
      sums.push_back({h(), dhdl(0), dhdl(1)});
      if (std::string(label) == "every group pair") {
        ASSERT_NE(h(), 0.0);
        expectSame(results.back(), plain(), std::string(label) + " against the plain term");
      }
    }
    EXPECT_EQ(results[0].vdw, results[1].vdw) << label;
    EXPECT_EQ(results[0].chg, results[1].chg) << label;
    EXPECT_EQ(results[0].inter, results[1].inter) << label;
    EXPECT_EQ(results[0].virial, results[1].virial) << label;
    EXPECT_EQ(results[0].gradient, results[1].gradient) << label;
    EXPECT_EQ(sums[0], sums[1]) << label;
  }
}

TEST_F(MutatingNonbondedTest, FastChangeMovesTheCouplingsFromTheLowerToTheUpperState) {
  prepareShared(joined(kSharedMutation,
                       {"LAMBDA-MODE FAST-CHANGE", "LAMBDA-MINUS 0.2 0.9 0.1 0.8", "LAMBDA-PLUS 0.6 0.3 0.7 0.2"}));
  struct Case {
    int step, steps;
    std::array<double, 4> current;
  };
  // Before the first step the step count is not yet set.
  const std::vector<Case> cases = {
      {0, 0, {0.2, 0.9, 0.1, 0.8}}, {10, 40, {0.3, 0.75, 0.25, 0.65}}, {40, 40, {0.6, 0.3, 0.7, 0.2}}};
  const auto& f = e().free_energy_state;
  for (const Case& c : cases) {
    e().md_run_state.current_step = c.step;
    e().md_run_state.run_steps = c.steps;
    evaluate();
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(f.coupling[k], c.current[k], 1e-15) << "step " << c.step << " coupling " << k;
      // The soft-core table follows: L^4 and alpha (1 - L)^2.
      EXPECT_NEAR(f.softcore_table[3][k], std::pow(c.current[k], 4), 1e-15) << "step " << c.step;
      EXPECT_NEAR(f.softcore_table[7][k], f.alpha * std::pow(1.0 - c.current[k], 2), 1e-15) << "step " << c.step;
    }
    EXPECT_EQ(f.coupling[4], 0.2);
    EXPECT_EQ(f.coupling[11], 0.2);
  }
  EXPECT_NEAR(h(), hUpper(), 1e-12 * std::fabs(hUpper())) << "the last step is at the upper state";
}

TEST_F(MutatingNonbondedTest, NeighbourListIsRebuiltAtItsInterval) {
  for (const auto& [every, expected] :
       {std::pair{10, std::set<int>{0, 1, 11, 21}},
        std::pair{1, std::set<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}}}) {
    prepareShared(joined(joined(kSharedMutation, kListed), {"NEIGHBOR-FREQ " + std::to_string(every)}));
    const double first = evaluate();
    std::set<int> rebuilt;
    for (int step = 0; step <= 25; ++step) {
      e().md_run_state.current_step = step;
      e().neighbour_list.length = -7;  // makenlist sets it anew
      EXPECT_EQ(evaluate(), first) << "the same list whether rebuilt or not";
      if (e().neighbour_list.length != -7) rebuilt.insert(step);
    }
    EXPECT_EQ(rebuilt, expected) << "NEIGHBOR-FREQ " << every;
  }
}

}  // namespace
