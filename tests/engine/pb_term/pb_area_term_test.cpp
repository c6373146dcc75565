#include "engine/pb_term/pb_area_term.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/setup/area_index.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/toolkit/electrostatics/gaussian_model_reference.h"

namespace {

using vlt::engine::at;
using vlt::engine::Vector3;
namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;

struct Atom {
  Vector3 position;
  int atomic_number;
  const char* name;
  double charge;
};

// A small ion pair and a neutral carbon beside it, far enough apart that
// the spheres overlap only in part.
const std::array<Atom, 3> kAtoms = {{
    {{0.0, 0.0, 0.0}, 11, "NA ", 1.0},
    {{2.9, 0.4, 0.0}, 17, "CL ", -1.0},
    {{1.2, 2.6, 0.5}, 6, "C  ", 0.0},
}};

// Coarse grids keep the solves quick under the sanitizers.
const std::vector<std::string> kCoarse = {"QEL_GRIDSPACING 0.5", "QEL_CONVERGENCE 0.0001"};

class PbAreaTermTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
    e().bath_settings.target_temperature = 300.0;
    auto& sites = e().charge_list;
    for (std::size_t k = 0; k < kAtoms.size(); ++k) {
      const int atom = static_cast<int>(k) + 1;
      vlt_test::placeActiveAtom(e(), atom, kAtoms[k].position);
      e().atom_identities.atomic_number[at(atom)] = kAtoms[k].atomic_number;
      e().atom_identities.name[at(atom)].assign(kAtoms[k].name);
      sites.atom[at(atom)] = atom;
      sites.charge[at(atom)] = kAtoms[k].charge;
    }
    sites.count = static_cast<int>(kAtoms.size());
  }

  double term(const std::vector<std::string>& keys) {
    vlt_test::setKeyLines(e(), keys);
    vlt::engine::extra1(e());
    return e().energy_components.slot[at(slot::extra)];
  }
  Vector3 gradient(int atom) { return e().gradient_components.array[at(term_array::extra)][at(atom)]; }
};

double extraEnergy(vlt::engine::Engine& engine) {
  vlt::engine::extra1(engine);
  return engine.energy_components.slot[at(slot::extra)];
}

TEST_F(PbAreaTermTest, AreaGradientMatchesCentralDifferences) {
  // Without charges there is nothing to solve: the term is the tension
  // times the area, and the area object's forces enter with their sign
  // turned (they are minus the area's derivative).
  for (int atom = 1; atom <= 3; ++atom) e().charge_list.charge[at(atom)] = 0.0;
  vlt_test::setKeyLines(e(), {"QEL_AREATERM 1.0", "QEL_AREASCHEME 3"});
  ASSERT_GT(extraEnergy(e()), 0.0);
  // The point sets make the area rough on a small scale and its forces good
  // to about a tenth; a sign turned the wrong way would miss by twice the value.
  vlt_test::expectGradientMatchesDifferences(e(), term_array::extra, extraEnergy, "area term",
                                             {.step = 5.0e-2, .tolerance = 0.15});
}

TEST_F(PbAreaTermTest, SolvationGradientMatchesCentralDifferences) {
  // The ion pair alone, on the x axis: no area term, forces along x only.
  e().atom_coordinates.count = 2;
  e().charge_list.count = 2;
  e().atom_coordinates.y[2] = 0.0;
  std::vector<std::string> keys = kCoarse;
  keys.push_back("QEL_AREATERM 0.0");
  vlt_test::setKeyLines(e(), keys);
  ASSERT_LT(extraEnergy(e()), 0.0);
  // The grid solve is smooth only to its convergence and its grid.
  vlt_test::expectGradientMatchesDifferences(e(), term_array::extra, extraEnergy, "solvation term",
                                             {.step = 1.0e-2, .tolerance = 5.0e-2});
}

// The solver's loops run on the engine's threads: the term's energy and
// gradient are the same bits on one thread and on several.
TEST_F(PbAreaTermTest, TheTermGivesTheSameBitsOnEveryThreadCount) {
  std::vector<std::string> keys = kCoarse;
  keys.push_back("QEL_AREATERM 0.0");
  std::vector<double> reference;
  for (int threads : {1, 4}) {
    e().pair_search.threads.requested = threads;
    std::vector<double> out = {term(keys)};
    for (int atom = 1; atom <= 3; ++atom) {
      for (double g : gradient(atom)) out.push_back(g);
    }
    if (reference.empty()) reference = out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(reference[i]))
          << threads << " threads, value " << i;
    }
  }
  EXPECT_LT(reference[0], 0.0);
}

TEST_F(PbAreaTermTest, ReferenceSolveTakesOffTheSolutesOwnMedium) {
  // With the solute's dielectric outside too, both solves are the same.
  std::vector<std::string> keys = kCoarse;
  keys.insert(keys.end(), {"QEL_AREATERM 0.0", "QEL_INNERDIELECTRIC 2.0", "QEL_OUTERDIELECTRIC 2.0"});
  EXPECT_EQ(term(keys), 0.0);
  for (int atom = 1; atom <= 3; ++atom) EXPECT_EQ(gradient(atom), (Vector3{0.0, 0.0, 0.0})) << atom;
  // In water the ions are solvated. Without an outer key the solver's
  // water stands against the solute's dielectric all the same.
  keys.back() = "QEL_OUTERDIELECTRIC 80.0";
  const double water = term(keys);
  EXPECT_LT(water, 0.0);
  keys.pop_back();
  EXPECT_LT(term(keys), 0.0);
}

TEST_F(PbAreaTermTest, ALoneIonsEnergyIsItsContinuumSolvationInKcalPerMol) {
  // The sodium ion alone (radius 1.2) in the forces macro's model: inner 1,
  // outer 80, the fitted A of 11.8. The solver works in kT of its Coulomb
  // factor, 560.737 kT Angstrom per e^2, which is 332.05382 kcal/mol
  // Angstrom per e^2.
  e().atom_coordinates.count = 1;
  e().charge_list.count = 1;
  const qel_testing::GaussianProfile profile(1.2, 1.0, 80.0, 11.8);
  const double limit = qel_testing::model_reaction_energy(profile, 1.0, 0.0) * 332.05382 / qel_testing::kCoulomb;
  std::vector<std::string> keys = kCoarse;
  keys.push_back("QEL_AREATERM 0.0");
  const double energy = term(keys);
  RecordProperty("limit_kcal", std::to_string(limit));
  RecordProperty("term_kcal", std::to_string(energy));
  // On grids of 0.5 to 0.25 Angstrom this ion and a chlorine-sized one land
  // within 1.2 per cent of their continuum values; an energy left in kT
  // would be 69 per cent too large.
  EXPECT_NEAR(energy, limit, 0.03 * std::fabs(limit));
}

TEST_F(PbAreaTermTest, MutationRunsScaleTheGradientByTheChargeCoupling) {
  const double energy = term(kCoarse);
  std::vector<Vector3> plain;
  for (int atom = 1; atom <= 3; ++atom) plain.push_back(gradient(atom));
  auto& f = e().free_energy_state;
  f.mutation = 1;
  f.coupling[0] = 0.4;
  EXPECT_EQ(term(kCoarse), energy);  // unscaled
  for (int atom = 1; atom <= 3; ++atom) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(gradient(atom)[axis], 0.4 * plain[at(atom - 1)][axis], 1.0e-12) << atom << " " << axis;
    }
  }
  EXPECT_NEAR(f.accumulators[0], 0.4 * energy, 1.0e-12);
  EXPECT_NEAR(f.more_accumulators[0], energy, 1.0e-12);
}

TEST_F(PbAreaTermTest, FirstEvaluationWritesTheSolverMoleculeOnce) {
  term(kCoarse);
  ASSERT_TRUE(present(vlt::engine::kInitialMoleculeFile));
  const std::string first = read(vlt::engine::kInitialMoleculeFile);
  EXPECT_NE(first.find("CL"), std::string::npos) << first;
  e().atom_coordinates.x[1] = 0.3;
  term(kCoarse);
  EXPECT_EQ(read(vlt::engine::kInitialMoleculeFile), first);
}

TEST_F(PbAreaTermTest, KeyWarningsGoToTheLog) {
  term({"QEL_GRIDSCALE 2.0", "QEL_GRIDSPACING 0.8", "QEL_CONVERGENCE 0.0001"});
  EXPECT_EQ(log().rfind(" QEL:WARNING:\n Attempt to set grid space and grid scale\n", 0), 0u) << log();
}

TEST_F(PbAreaTermTest, VerboseRunsNameTheTensionOnceAndEveryEnergy) {
  e().output_switches.verbose = 1;
  std::vector<std::string> keys = kCoarse;
  keys.push_back("QEL_AREATERM -0.01");
  term(keys);
  term(keys);
  const std::string text = log();
  EXPECT_EQ(text.rfind(" Using a value for saa of ", 0), 0u) << text;
  EXPECT_EQ(text.find(" Using a value for saa of ", 1), std::string::npos) << text;
  std::size_t lines = 0;
  for (std::size_t at = text.find(" A: "); at != std::string::npos; at = text.find(" A: ", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << text;
}

}  // namespace
