#include "engine/dynamics/energy_gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/set_up_driver.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::Vector3;
using vlt_test::FatalStop;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Restraints that see only separations, so the total stays free of net
// force and torque: the ion to the far water, the butane dihedral, a basin.
const std::vector<std::string> kRestraintKeys = {"RESTRAIN-DISTANCE 39 20 4.5 5.0 0.5",
                                                 "RESTRAIN-DIHEDRAL 37 41 40 38 -30.0 30.0 0.01", "BASIN 0.5 0.01"};

class EnergyGradientTest : public vlt_test::EngineFixture {
 protected:
  // A fresh engine with the shared system set up from these key lines,
  // the run keywords read first as the dynamics driver does.
  void prepare(const std::vector<std::string>& keys) {
    engine_ = vlt::engine::makeEngine(host_);
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    vlt_test::placeShared(e());
    vlt_test::setSharedKeys(e(), keys);
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    openLog();  // without the set-up's own lines
  }

  double evaluate(std::vector<Vector3>& derivs) {
    derivs.assign(at(e().atom_coordinates.count + 1), Vector3{});
    double energy = 0.0;
    vlt::engine::gradient(e(), energy, derivs);
    return energy;
  }

  double slot(int s) { return e().energy_components.slot[at(s)]; }

  double coordinate(int atom, std::size_t axis) {
    const auto& c = e().atom_coordinates;
    return axis == 0 ? c.x[at(atom)] : axis == 1 ? c.y[at(atom)] : c.z[at(atom)];
  }

  // Five-point central differences of the total energy against derivs,
  // coordinate by coordinate (relative 1e-6 against max(1, |numeric|)).
  // Their error falls with the fourth power of the step, so the step can be
  // large enough to rise above the rounding of the energy: a charged pair
  // in the taper zone, whose correction polynomial has degree 7, leaves
  // about 1e-10 kcal/mol of it, while the stiff water bonds make the
  // error of a plain two-point difference too large at such steps.
  void expectMatchesDifferences(const std::vector<Vector3>& derivs, const std::string& what) {
    constexpr double kStep = 1.0e-3;
    std::vector<Vector3> scratch;
    auto& c = e().atom_coordinates;
    for (int atom = 1; atom <= c.count; ++atom) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        double& x = axis == 0 ? c.x[at(atom)] : axis == 1 ? c.y[at(atom)] : c.z[at(atom)];
        const double saved = x;
        const auto at_offset = [&](double steps) {
          x = saved + steps * kStep;
          return evaluate(scratch);
        };
        const double numeric =
            (8.0 * (at_offset(1.0) - at_offset(-1.0)) - (at_offset(2.0) - at_offset(-2.0))) / (12.0 * kStep);
        x = saved;
        EXPECT_NEAR(derivs[at(atom)][axis], numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
            << what << ": atom " << atom << " axis " << axis;
      }
    }
  }
};

struct Setting {
  std::string label;
  std::vector<std::string> keys;
  bool vacuum;
};

std::vector<Setting> settings() {
  std::vector<std::string> box = kRestraintKeys;
  box.push_back("A-AXIS 30.0");
  return {{"vacuum", kRestraintKeys, true}, {"periodic box", box, false}};
}

TEST_F(EnergyGradientTest, TotalIsTheSumOfTheTermsInVacuumAndInABox) {
  // The terms this system and key text switch on, and those no routine fills.
  const std::vector<int> filled = {1, 2, 4, 8, 9, 10, 13, 15, 23};
  for (const Setting& s : settings()) {
    prepare(s.keys);
    std::vector<Vector3> derivs;
    const double energy = evaluate(derivs);
    double sum = 0.0;
    for (int k = 1; k <= vlt::engine::kEnergySlots; ++k) {
      sum += slot(k);
      const bool expected = std::find(filled.begin(), filled.end(), k) != filled.end();
      EXPECT_EQ(slot(k) != 0.0, expected) << s.label << ": slot " << k;
    }
    EXPECT_DOUBLE_EQ(energy, sum) << s.label;
    for (int atom = 1; atom <= vlt_test::kSharedAtoms; ++atom) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        double of_terms = 0.0;
        for (int a = 1; a <= vlt::engine::kGradientArrays; ++a) {
          of_terms += e().gradient_components.array[at(a)][at(atom)][axis];
        }
        EXPECT_NEAR(derivs[at(atom)][axis], of_terms, 1e-12 * std::max(1.0, std::fabs(of_terms)))
            << s.label << ": atom " << atom;
      }
    }
  }
}

TEST_F(EnergyGradientTest, GradientIsTheDerivativeOfTheTotal) {
  for (const Setting& s : settings()) {
    prepare(s.keys);
    std::vector<Vector3> derivs;
    evaluate(derivs);
    expectMatchesDifferences(derivs, s.label);
  }
}

TEST_F(EnergyGradientTest, NoNetForceAndInVacuumNoNetTorque) {
  for (const Setting& s : settings()) {
    prepare(s.keys);
    std::vector<Vector3> derivs;
    evaluate(derivs);
    Vector3 force{};
    Vector3 torque{};
    double scale = 0.0;  // sum of |g| and of |r| |g|, for the rounding of the sums
    double torque_scale = 0.0;
    for (int atom = 1; atom <= vlt_test::kSharedAtoms; ++atom) {
      const Vector3& g = derivs[at(atom)];
      const Vector3 r{coordinate(atom, 0), coordinate(atom, 1), coordinate(atom, 2)};
      const double size = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
      scale += size;
      torque_scale += size * std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      for (std::size_t k = 0; k < 3; ++k) force[k] += g[k];
      torque[0] += r[1] * g[2] - r[2] * g[1];
      torque[1] += r[2] * g[0] - r[0] * g[2];
      torque[2] += r[0] * g[1] - r[1] * g[0];
    }
    ASSERT_GT(scale, 1.0) << s.label;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(force[k], 0.0, 1e-12 * scale) << s.label << " axis " << k;
      if (s.vacuum) {
        EXPECT_NEAR(torque[k], 0.0, 1e-12 * torque_scale) << s.label << " axis " << k;
      }
    }
  }
}

TEST_F(EnergyGradientTest, SecondEvaluationGivesTheSameBits) {
  for (const Setting& s : settings()) {
    prepare(s.keys);
    std::vector<Vector3> first;
    std::vector<Vector3> second;
    const double energy = evaluate(first);
    const auto slots = e().energy_components.slot;
    const auto virial = e().virial_tensor.component;
    const double intermolecular = e().intermolecular_energy.value;
    EXPECT_EQ(evaluate(second), energy) << s.label;
    EXPECT_EQ(e().energy_components.slot, slots) << s.label;
    EXPECT_EQ(e().virial_tensor.component, virial) << s.label;
    EXPECT_EQ(e().intermolecular_energy.value, intermolecular) << s.label;
    EXPECT_EQ(second, first) << s.label;
  }
}

std::string fixed13(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%13.4f", value);
  return text.data();
}

TEST_F(EnergyGradientTest, EvaluationBeforeTheFirstStepIsLogged) {
  // The group spring books into slot 24, which the record shows.
  prepare({"MUTATE-IN 4", "MUTATE-OUT 8", "SPRING-MUTATE 2.0"});
  std::vector<Vector3> derivs;
  const double energy = evaluate(derivs);
  ASSERT_GT(slot(vlt::engine::slot::extra), 0.0);
  e().md_run_state.current_step = 1;
  evaluate(derivs);
  EXPECT_EQ(log(), "Solv: " + fixed13(slot(vlt::engine::slot::extra)) + " Total: " + fixed13(energy) + "\n");
}

// The non-bonded outputs to the bit, in hexadecimal: energies, the
// intermolecular energy, the molecular virial and the gradients of two atoms.
std::string nonbondedBits(const Engine& e) {
  namespace slot = vlt::engine::slot;
  const auto& g = e.gradient_components.array[at(vlt::engine::term_array::nonbonded)];
  const auto& v = e.virial_tensor.component;
  std::array<char, 512> text{};
  std::snprintf(text.data(), text.size(), "vdw %a chg %a inter %a vir %a %a %a g1 %a %a %a g20 %a %a %a",
                e.energy_components.slot[at(slot::vdw)], e.energy_components.slot[at(slot::charge)],
                e.intermolecular_energy.value, v[4], v[5], v[6], g[1][0], g[1][1], g[1][2], g[20][0], g[20][1],
                g[20][2]);
  return text.data();
}

// The step-0 record of the shared system, pinned: the other tests show the
// value is the sum of terms whose gradients match their differences; this
// one shows every build (plain, sanitized, another compiler) gets the same
// digits. The record's four decimals change with a term, a parameter or a
// pair; the order in which the pair loop sums (its clusters, lanes, blocks)
// moves only the last bits, so the non-bonded outputs are pinned whole. The
// pair loop's arithmetic is plain IEEE without contraction: no build may
// differ from another in a bit of them.
TEST_F(EnergyGradientTest, SharedSystemPrintsTheSamePotentialInEveryBuild) {
  struct Pinned {
    std::string record;
    std::string nonbonded;
  };
  const std::vector<Pinned> expected = {
      {"Solv:        0.0000 Total:      799.0123\n",
       "vdw 0x1.db031d4f95fap+3 chg 0x1.58b8305f45cp-4 inter 0x1.c460024c923f2p+7"
       " vir -0x1.b5b1693a27294p+6 -0x1.a0b78bb0f6bd3p+6 -0x1.75ca5f8e24679p+2"
       " g1 -0x1.bc841e2d2564cp-9 -0x1.29d24b8ea399fp-8 -0x1.487feadd6bea3p-9"
       " g20 0x1.c87c9f6d08d2fp-2 -0x1.3f052119e852p-4 0x1.666565a160b8ep-4"},
      {"Solv:        0.0000 Total:      575.3035\n",
       "vdw 0x1.e04edc9df252cp+3 chg 0x1.649d2e08d254p+1 inter 0x1.3d463c8a14616p+1"
       " vir -0x1.ae37821d581cp+2 0x1.b1c2733d4fd6p+1 -0x1.0730aa27fd12p-3"
       " g1 -0x1.816ed174f8f8dp-13 -0x1.719fb70b64361p-11 -0x1.0d35c5c36482bp-13"
       " g20 -0x1.4190fe7adedc6p+4 -0x1.a112bbc3dc905p+0 0x1.163dccb8b1bf7p-1"},
  };
  const std::vector<Setting> all = settings();
  for (std::size_t k = 0; k < all.size(); ++k) {
    prepare(all[k].keys);
    std::vector<Vector3> derivs;
    evaluate(derivs);
    EXPECT_EQ(log(), expected[k].record) << all[k].label;
    EXPECT_EQ(nonbondedBits(e()), expected[k].nonbonded) << all[k].label;
  }
}

TEST_F(EnergyGradientTest, SwitchedOffTermsStayZero) {
  prepare({"BONDTERM NONE", "TORSIONTERM NONE", "RESTRAINTERM NONE", "RESTRAIN-DISTANCE 39 20 4.5 5.0 0.5"});
  std::vector<Vector3> derivs;
  evaluate(derivs);
  for (int s : {vlt::engine::slot::bond, vlt::engine::slot::torsion, vlt::engine::slot::restraint}) {
    EXPECT_EQ(slot(s), 0.0) << "slot " << s;
  }
  for (int a : {vlt::engine::term_array::bond, vlt::engine::term_array::torsion, vlt::engine::term_array::restraint}) {
    for (int atom = 1; atom <= vlt_test::kSharedAtoms; ++atom) {
      EXPECT_EQ(e().gradient_components.array[at(a)][at(atom)], (Vector3{0.0, 0.0, 0.0})) << "array " << a;
    }
  }
  EXPECT_NE(slot(vlt::engine::slot::angle), 0.0);
  expectMatchesDifferences(derivs, "bonds, torsions and restraints off");
}

TEST_F(EnergyGradientTest, OnlyLennardJonesVanDerWaalsIsConfigured) {
  prepare({});
  e().vdw_settings.vdw_type.assign("BUCKINGHAM");
  std::vector<Vector3> derivs;
  EXPECT_THROW(evaluate(derivs), FatalStop);
  EXPECT_EQ(log().rfind("\n Not configured for non-LJ vdw terms\n", 0), 0u) << log();
  // The valence terms ran before the check, the non-bonded term did not.
  EXPECT_NE(slot(vlt::engine::slot::bond), 0.0);
  EXPECT_NE(slot(vlt::engine::slot::torsion), 0.0);
  EXPECT_EQ(slot(vlt::engine::slot::vdw), 0.0);
}

TEST_F(EnergyGradientTest, NoAtomsNoEnergyAndNothingWritten) {
  prepare({});
  e().atom_coordinates.count = 0;
  e().potential_switches = {};
  std::vector<Vector3> derivs(3, Vector3{7.0, 7.0, 7.0});
  double energy = 1.0;
  vlt::engine::gradient(e(), energy, derivs);
  EXPECT_EQ(energy, 0.0);
  EXPECT_EQ(derivs, std::vector<Vector3>(3, Vector3{7.0, 7.0, 7.0}));
}

}  // namespace
