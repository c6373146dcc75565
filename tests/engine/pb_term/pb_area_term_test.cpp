#include "engine/pb_term/pb_area_term.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/pb_term/solver_grid_bounds.h"
#include "engine/pb_term/solver_molecule.h"
#include "engine/pb_term/toolkit_object.h"
#include "engine/setup/area_index.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/toolkit/electrostatics/gaussian_model_reference.h"
#include "toolkit/molecules/object/molecule_object.h"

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

// The fine grid's nodes as the solver reports them at the standard status.
std::optional<std::array<std::int64_t, 3>> solverReportedNodes(const std::string& log) {
  const auto at = log.find("grid dimensions after mg adjustment=");
  if (at == std::string::npos) return std::nullopt;
  int x = 0;
  int y = 0;
  int z = 0;
  if (std::sscanf(log.c_str() + at, "grid dimensions after mg adjustment= %d %d %d", &x, &y, &z) != 3) {
    return std::nullopt;
  }
  return std::array<std::int64_t, 3>{x, y, z};
}

// Without -echo the core prints nothing: what the solver and the area
// calculation print during the term goes to the engine log.
TEST_F(PbAreaTermTest, TheToolkitsOutputGoesToTheEngineLogNotToStandardOutput) {
  std::vector<std::string> keys = kCoarse;
  keys.push_back("QEL_PRINTSTATUS STANDARD");
  testing::internal::CaptureStdout();
  term(keys);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::string text = log();
  EXPECT_NE(text.find("\nnumber of points = 80\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nmacrotype is forces\n"), std::string::npos) << text;
}

// The bounds are held against the grid the solver itself lays out.
TEST_F(PbAreaTermTest, TheBoundsSeeTheGridTheSolverLaysOut) {
  const vlt::engine::ToolkitObject quiet(vq_make_molecule, vq_delete_molecule);
  for (const float spacing : {0.5F, 0.3F}) {
    openLog();
    char key[40];
    std::snprintf(key, sizeof key, "QEL_GRIDSPACING %g", static_cast<double>(spacing));
    term({key, "QEL_CONVERGENCE 0.0001", "QEL_PRINTSTATUS STANDARD"});
    const auto reported = solverReportedNodes(log());
    ASSERT_TRUE(reported) << key;
    EXPECT_EQ(vlt::engine::forcesGridNodes(vlt::engine::solverMolecule(e()), spacing, quiet.handle()), reported)
        << key;
  }
}

// A grid beyond the node limit, or too coarse for the smallest atom (the
// sodium ion, 1.2 Angstrom), ends the unit with the key and its value named
// in the engine log and the core log; the solver never starts, so none of
// its grids is allocated.
TEST_F(PbAreaTermTest, GridsTooFineOrTooCoarseEndTheUnitBeforeTheSolverStarts) {
  struct Case {
    std::string key;
    std::string message;  // whole, or its start when a node count follows
  };
  const std::string limit = "; the Limit is 8388608";
  const std::string coarse =
      " Gives a Grid Spacing of 1000 Angstrom, Wider than the Smallest Atom Radius (1.2 Angstrom)";
  const std::vector<Case> cases = {
      {"QEL_GRIDSPACING 0.05", " EXTRA1  --  QEL_GRIDSPACING 0.05 Needs "},
      {"QEL_GRIDSCALE 20", " EXTRA1  --  QEL_GRIDSCALE 20 Needs "},
      {"QEL_GRIDSPACING 0.00001",
       " EXTRA1  --  QEL_GRIDSPACING 1e-05 Needs More Grid Nodes than a Grid can Hold" + limit},
      {"QEL_GRIDSPACING 1000", " EXTRA1  --  QEL_GRIDSPACING 1000" + coarse},
      {"QEL_GRIDSCALE 0.001", " EXTRA1  --  QEL_GRIDSCALE 0.001" + coarse},
      {"QEL_GRIDSPACING 1.25",
       " EXTRA1  --  QEL_GRIDSPACING 1.25 Gives a Grid Spacing of 1.25 Angstrom, Wider than the Smallest Atom Radius "
       "(1.2 Angstrom)"},
  };
  for (const Case& c : cases) {
    openLog();
    host_.messages.clear();
    const int reports = host_.faulty_reports;
    EXPECT_THROW(term({c.key, "QEL_PRINTSTATUS STANDARD"}), vlt_test::FatalStop) << c.key;
    EXPECT_EQ(host_.faulty_reports, reports + 1) << c.key;
    ASSERT_EQ(host_.messages.size(), 1U) << c.key;
    const std::string& message = host_.messages[0];
    if (c.message.ends_with(" Needs ")) {
      // " Needs 12944833 Grid Nodes (257 x 241 x 209); the Limit is 8388608"
      EXPECT_TRUE(message.starts_with(c.message) && message.ends_with(limit)) << message;
      EXPECT_NE(message.find(" Grid Nodes ("), std::string::npos) << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
    const std::string text = log();
    EXPECT_NE(text.find("\n" + message + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("grid dimensions"), std::string::npos) << text;
  }
  // A spacing of the smallest radius itself still resolves it.
  openLog();
  EXPECT_LT(term({"QEL_GRIDSPACING 1.2", "QEL_AREATERM 0.0"}), 0.0);
}

// Keys the term ignores are named in the engine log at every call and in
// the host's core log on the first call.
TEST_F(PbAreaTermTest, IgnoredKeysAreNamedInTheCoreLogOnce) {
  const std::vector<std::string> keys = {"QEL_GRIDSPACING 0", "QEL_GRIDSCALE -2", "QEL_INNERDIELECTRIC 0",
                                         "QEL_OUTERDIELECTRIC -80", "QEL_CONVERGENCE 0.0001"};
  const std::vector<std::string> warnings = {
      " QEL:WARNING: QEL_GRIDSPACING needs a value above 0; ignored",
      " QEL:WARNING: QEL_GRIDSCALE needs a value above 0; ignored",
      " QEL:WARNING: QEL_INNERDIELECTRIC needs a value above 0; ignored",
      " QEL:WARNING: QEL_OUTERDIELECTRIC needs a value above 0; ignored",
  };
  host_.messages.clear();
  term(keys);
  term(keys);
  EXPECT_EQ(host_.messages, warnings);
  const std::string text = log();
  for (const std::string& line : warnings) {
    const auto first = text.find(line + "\n");
    ASSERT_NE(first, std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find(line + "\n", first + 1), std::string::npos) << line << "\n" << text;
  }
}

}  // namespace
