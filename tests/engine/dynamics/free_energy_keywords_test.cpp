/*
 * Feeds lists of key lines to kdeltag and checks the engine state it leaves behind. The tests are
 * mostly tables: for each case prepare builds a new engine, installs the shared topology and the
 * key lines, and kdeltag then runs on it. Accepted input goes through runCleanly, which also
 * demands an empty log and no faulty report; refused input must throw FatalStop after one faulty
 * report, with the expected message first in the log. Many expected values depend on the order of
 * the key lines, because later lines override earlier ones.
 */
#include "engine/dynamics/free_energy_keywords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt_test::FatalStop;
using vlt_test::kSharedAtoms;

// One value kdeltag sets, read back from the engine.
struct Setting {
  const char* name;
  // Returns double so that flags, counts and real values fit one table; the small integers used
  // here convert exactly.
  std::function<double(const Engine&)> get;
};

const Setting kIsothermal{"isothermal", [](const Engine& e) { return e.bath_settings.isothermal; }};
const Setting kIsobaric{"isobaric", [](const Engine& e) { return e.bath_settings.isobaric; }};
const Setting kPressure{"pressure", [](const Engine& e) { return e.bath_settings.target_pressure; }};
const Setting kPistonMass{"piston mass", [](const Engine& e) { return e.bath_settings.piston_mass; }};
const Setting kInfinitePiston{"infinite piston", [](const Engine& e) { return e.bath_settings.infinite_piston; }};
const Setting kAndersen{"Andersen", [](const Engine& e) { return e.bath_settings.andersen; }};
const Setting kTemperatureScale{"temperature scale", [](const Engine& e) { return e.bath_settings.temperature_scale; }};
const Setting kDisplayLines{"display lines", [](const Engine& e) { return e.mutation_ranges.display_lines; }};
const Setting kMolecularScaling{"molecular scaling",
                                [](const Engine& e) { return e.free_energy_state.molecular_scaling; }};
const Setting kMolecularVirial{"molecular virial",
                               [](const Engine& e) { return e.free_energy_state.molecular_virial; }};
const Setting kMutation{"mutation", [](const Engine& e) { return e.free_energy_state.mutation; }};
const Setting kStatPeriod{"stat period", [](const Engine& e) { return e.md_run_state.stat_period; }};
const Setting kUseSpring{"spring flag", [](const Engine& e) { return e.free_energy_state.use_spring; }};
const Setting kSpring{"spring", [](const Engine& e) { return e.free_energy_state.spring; }};
const Setting kHydrogen{"hydrogen soft core", [](const Engine& e) { return e.free_energy_state.hydrogen_softcore; }};
const Setting kFastChange{"fast change", [](const Engine& e) { return e.free_energy_state.fast_change; }};
const Setting kAlpha{"alpha", [](const Engine& e) { return e.free_energy_state.alpha; }};
const Setting kRatio{"soft core ratio", [](const Engine& e) { return e.free_energy_state.softcore_ratio; }};
const Setting kFastWater{"FAST-WATER flag", [](const Engine& e) { return e.mutation_ranges.fast_water; }};
const Setting kFastWaterFirst{"FAST-WATER atom", [](const Engine& e) { return e.mutation_ranges.fast_water_first; }};
const Setting kCorrelate{"correlate", [](const Engine& e) { return e.free_energy_state.correlate; }};
const Setting kCorrelationBlock{"block", [](const Engine& e) { return e.correlation_data.bedfile_skip; }};
const Setting kExtend{"extend", [](const Engine& e) { return e.md_run_state.extend; }};
const Setting kTotalSteps{"TOTNSTEP", [](const Engine& e) { return e.md_run_state.total_steps_before; }};

// Only the settings listed in expected are compared, so a case says nothing about other fields it
// may change.
struct KeywordCase {
  std::vector<std::string> keys;
  std::vector<std::pair<Setting, double>> expected;
};

// The twelve values are three groups of four: LAMBDA fills 0 to 3, LAMBDA-MINUS 4 to 7 and
// LAMBDA-PLUS 8 to 11. Even slots belong to the mutate-in space and odd slots to the mutate-out
// space, with defaults of 1 and 0.
struct Coupling {
  std::vector<std::string> keys;
  std::array<double, 12> expected;
};

// Index 0 is the mutate-in region, 1 the mutate-out region and 2 the remaining atoms. Atom numbers
// start at 1 and both ends are included, so first = last + 1 means an empty region.
struct RegionCase {
  std::vector<std::string> keys;
  std::array<int, 3> first;
  std::array<int, 3> last;
  std::array<int, 3> on;
};

struct StopCase {
  std::vector<std::string> keys;
  // Held without the newlines around it; the test adds them before comparing.
  std::string message;
};

std::string label(const std::vector<std::string>& keys) {
  std::string text = "keys:";
  for (const std::string& key : keys) text += " | " + key;
  return text;
}

// Clears the default 1 in the mutate-in slots. Without these lines a run with MUTATE-OUT but no
// MUTATE-IN is stopped for nonzero values in the mutate-in space.
const std::vector<std::string> kNoInSpace = {"LAMBDA 0 0 0 0", "LAMBDA-MINUS 0 0 0 0", "LAMBDA-PLUS 0 0 0 0"};

// Takes keys by value, so the shared list is not changed. The extra lines go last and therefore
// win over an earlier line with the same keyword.
std::vector<std::string> plus(std::vector<std::string> keys, const std::vector<std::string>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

class KdeltagTest : public vlt_test::EngineFixture {
 protected:
  // A new engine keeps values of one case from leaking into the next. The count is set after
  // connectShared, so the number passed in is the one kdeltag sees; the topology stays that of the
  // shared atoms even for a larger count.
  void prepare(const std::vector<std::string>& keys, int atoms = kSharedAtoms) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::connectShared(e());
    e().atom_coordinates.count = atoms;
    vlt_test::setKeyLines(e(), keys);
  }

  // host_ is not reset between cases, so the zero check covers all the runs made so far in the
  // test.
  void runCleanly(const std::vector<std::string>& keys, int atoms = kSharedAtoms) {
    prepare(keys, atoms);
    vlt::engine::kdeltag(e());
    EXPECT_EQ(log(), "") << label(keys);
    EXPECT_EQ(host_.faulty_reports, 0) << label(keys);
  }
};

// Every setting is set by kdeltag itself, whatever the areas held before.
TEST_F(KdeltagTest, KeyFileWithoutTheseKeywordsGivesThePlainRun) {
  // Neither line is a keyword kdeltag acts on, so what it leaves behind is its defaults.
  prepare({"VERBOSE", "CUTOFF 9.0"});
  Engine& x = e();
  // The values from here on differ from the defaults expected below, so a field kdeltag failed to
  // set would show. The group fields are the exception: they must come through unchanged.
  x.bath_settings = {};
  x.bath_settings.target_pressure = 7.0;
  x.bath_settings.isothermal = x.bath_settings.isobaric = 1;
  x.bath_settings.piston_mass = 3.0;
  x.bath_settings.andersen = x.bath_settings.temperature_scale = 0;
  x.free_energy_state.alpha = 2.0;
  x.free_energy_state.coupling.fill(0.25);
  x.free_energy_state.softcore_ratio = 9.0;
  x.free_energy_state.hydrogen_softcore = 9.0;
  x.free_energy_state.region_sign = {0.0, 0.0};
  x.free_energy_state.molecular_scaling = x.free_energy_state.molecular_virial = x.free_energy_state.mutation = 1;
  x.free_energy_state.use_spring = x.free_energy_state.correlate = x.free_energy_state.fast_change = 1;
  x.mutation_ranges.first_atom = {5, 6, 7};
  x.mutation_ranges.last_atom = {8, 9, 10};
  x.mutation_ranges.lowest_group = {1, 2, 3};
  x.mutation_ranges.highest_group = {4, 5, 6};
  x.mutation_ranges.fast_water_group = 11;
  x.mutation_ranges.fast_water_first = x.mutation_ranges.display_lines = 3;
  x.mutation_ranges.region_on = {1, 1, 0};
  x.mutation_ranges.fast_water = 1;
  x.md_run_state.total_steps_before = 50;
  x.md_run_state.stat_period = 7;
  x.md_run_state.extend = 1;
  x.md_run_state.run_sums.fill(4.0);
  x.md_run_state.run_squares.fill(4.0);
  x.correlation_data.bedfile_skip = 35;
  for (auto& text : x.statistic_labels.label) text.assign("junk");

  vlt::engine::kdeltag(x);

  EXPECT_EQ(log(), "");
  EXPECT_DOUBLE_EQ(x.bath_settings.target_pressure, 1.0);
  EXPECT_EQ(x.bath_settings.isothermal, 0);
  EXPECT_EQ(x.bath_settings.isobaric, 0);
  EXPECT_DOUBLE_EQ(x.bath_settings.piston_mass, 0.002);
  EXPECT_EQ(x.bath_settings.andersen, 1);
  EXPECT_EQ(x.bath_settings.temperature_scale, 1);
  const auto& fe = x.free_energy_state;
  EXPECT_DOUBLE_EQ(fe.alpha, 0.5);
  EXPECT_EQ(fe.coupling, (std::array<double, 12>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
  EXPECT_DOUBLE_EQ(fe.softcore_ratio, 0.3);
  EXPECT_DOUBLE_EQ(fe.hydrogen_softcore, 0.01);
  EXPECT_EQ(fe.region_sign, (std::array<double, 2>{1.0, -1.0}));
  EXPECT_EQ((std::array<int, 6>{fe.molecular_scaling, fe.molecular_virial, fe.mutation, fe.use_spring, fe.correlate,
                                fe.fast_change}),
            (std::array<int, 6>{}));
  const auto& m = x.mutation_ranges;
  // Without mutation the first two regions are 0 to 0 and off, and the third holds all the atoms.
  EXPECT_EQ(m.first_atom, (std::array<int, 3>{0, 0, 1}));
  EXPECT_EQ(m.last_atom, (std::array<int, 3>{0, 0, kSharedAtoms}));
  EXPECT_EQ(m.region_on, (std::array<int, 3>{0, 0, 1}));
  EXPECT_EQ(m.fast_water, 0);
  // One past the last atom stands for no fast water, and likewise for no display limit.
  EXPECT_EQ(m.fast_water_first, kSharedAtoms + 1);
  EXPECT_EQ(m.display_lines, kSharedAtoms + 1);
  // The group fields belong to the atom-group set-up.
  EXPECT_EQ(m.lowest_group, (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(m.highest_group, (std::array<int, 3>{4, 5, 6}));
  EXPECT_EQ(m.fast_water_group, 11);
  EXPECT_EQ(x.md_run_state.total_steps_before, 0);
  EXPECT_EQ(x.md_run_state.stat_period, 100);
  EXPECT_EQ(x.md_run_state.extend, 0);
  EXPECT_EQ(x.md_run_state.run_sums, (std::array<double, 14>{}));
  EXPECT_EQ(x.md_run_state.run_squares, (std::array<double, 14>{}));
  EXPECT_EQ(x.correlation_data.bedfile_skip, 100);
  const std::array<std::string, 14> labels = {
      "TOTAL_E(CONS)",    "TOTAL_ENERGY", "POTENTIAL_ENERGY", "KINETIC_ENERGY", "INTERMOLECULAR",
      "TEMPERATURE",      "DH_D(L)(C)",   "DH_D(L)(VDW)",     "H(LAMBDA)",      "EXP(-H(L-DL)_KT)",
      "EXP(-H(L+DL)_KT)", "PRESSURE",     "DENSITY",          "VOLUME"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Labels are fixed at 20 characters, so the padding is compared as well.
    EXPECT_EQ(x.statistic_labels.label[i].view(), labels[i] + std::string(20 - labels[i].size(), ' ')) << i;
  }
}

// Keywords ignore case, but how much must match differs. ENSEMBLES and DELTAGX are not taken for
// the shorter keywords, whereas H-SOFTCORES still counts as H-SOFTCORE. The ensemble name is
// judged by its first three letters: NPTX acts as NPT, and NP changes nothing.
TEST_F(KdeltagTest, KeywordsSetTheirValues) {
  // The last readable value wins: after 2.5, the line with "high" leaves the pressure at 2.5.
  // STAT-PERIOD 2.5 is no integer and leaves 100. A piston mass of zero or less becomes 1e99 with
  // the infinite flag set. With 41 atoms, DRAW-ATOM 5000 falls back to 42, and with FAST-WATER 20
  // the out-of-range 45 falls back to 20, while 30 is in range and stands.
  const std::vector<KeywordCase> cases = {
      {{"ENSEMBLE NPT"}, {{kIsothermal, 1}, {kIsobaric, 1}}},
      {{"ensemble NVT"}, {{kIsothermal, 1}, {kIsobaric, 0}}},
      {{"ENSEMBLE NPH"}, {{kIsothermal, 0}, {kIsobaric, 1}}},
      {{"ENSEMBLE NVE"}, {{kIsothermal, 0}, {kIsobaric, 0}}},
      {{"ENSEMBLE NPTX"}, {{kIsothermal, 1}, {kIsobaric, 1}}},
      {{"ENSEMBLE NP"}, {{kIsothermal, 0}, {kIsobaric, 0}}},
      {{"ENSEMBLES NPT"}, {{kIsothermal, 0}, {kIsobaric, 0}}},
      {{"APPLIED-PRESSURE 2.5"}, {{kPressure, 2.5}}},
      {{"APPLIED-PRESSURE 2.5", "APPLIED-PRESSURE high"}, {{kPressure, 2.5}}},
      {{"APPLIED-PRESSURE"}, {{kPressure, 1.0}}},
      {{"PISTON-MASS 0"}, {{kPistonMass, 1e99}, {kInfinitePiston, 1}}},
      {{"PISTON-MASS -3.0"}, {{kPistonMass, 1e99}, {kInfinitePiston, 1}}},
      {{"PISTON-MASS 0.5"}, {{kPistonMass, 0.5}, {kInfinitePiston, 0}}},
      {{"PISTON-MASS"}, {{kPistonMass, 0.002}, {kInfinitePiston, 0}}},
      {{"DRAW-ATOM 20"}, {{kDisplayLines, 20}}},
      {{"DRAW-ATOM 41"}, {{kDisplayLines, 41}}},
      {{"DRAW-ATOM 5000"}, {{kDisplayLines, kSharedAtoms + 1}}},
      {{"MOLECULAR-SCALING"}, {{kMolecularScaling, 1}}},
      {{"MOLECULAR-SCALING", "ATOMIC-SCALING"}, {{kMolecularScaling, 0}}},
      {{"MOLECULAR-VIRIAL"}, {{kMolecularVirial, 1}}},
      {{"MOLECULAR-VIRIAL", "ATOMIC-VIRIAL"}, {{kMolecularVirial, 0}}},
      {{"DELTAG"}, {{kMutation, 1}}},
      {{"DELTAG", "DYNAMIC"}, {{kMutation, 0}}},
      {{"DELTAGX"}, {{kMutation, 0}}},
      {{"BERENSEN-PRESSURE"}, {{kAndersen, 0}}},
      {{"BERENSEN-PRESSURE", "ANDERSEN-PRESSURE"}, {{kAndersen, 1}}},
      {{"TEMPERATURE-ASSIGN"}, {{kTemperatureScale, 0}}},
      {{"TEMPERATURE-ASSIGN", "TEMPERATURE-SCALE"}, {{kTemperatureScale, 1}}},
      {{"STAT-PERIOD 10"}, {{kStatPeriod, 10}}},
      {{"STAT-PERIOD 2.5"}, {{kStatPeriod, 100}}},
      {{"MUTATE-IN 3", "MUTATE-OUT 5", "SPRING-MUTATE 2.5"}, {{kUseSpring, 1}, {kSpring, 2.5}}},
      {{"MUTATE-IN 3", "MUTATE-OUT 5", "SPRING-MUTATE"}, {{kUseSpring, 1}, {kSpring, 0.0}}},
      {{"H-SOFTCORE 0.2"}, {{kHydrogen, 0.2}}},
      {{"H-SOFTCORES 0.3"}, {{kHydrogen, 0.3}}},
      {{"H-SOFTCOR 0.3"}, {{kHydrogen, 0.01}}},
      {{"LAMBDA-MODE FAST-CHANGE"}, {{kFastChange, 1}}},
      {{"LAMBDA-MODE FAST-CHANGES"}, {{kFastChange, 1}}},
      {{"LAMBDA-MODE FAST"}, {{kFastChange, 0}}},
      {{"LJ-SOFTCORE 0.7"}, {{kAlpha, 0.7}}},
      {{"SOFTCORE-RATIO 0.4"}, {{kRatio, 0.4}}},
      {{"SOFTCORE-RATIO ,"}, {{kRatio, 0.3}}},
      {{"MOLECULAR-VIRIAL", "FAST-WATER 20"}, {{kFastWater, 1}, {kFastWaterFirst, 20}, {kDisplayLines, 20}}},
      {{"MOLECULAR-VIRIAL", "FAST-WATER 20", "DRAW-ATOM 30"}, {{kFastWaterFirst, 20}, {kDisplayLines, 30}}},
      {{"MOLECULAR-VIRIAL", "FAST-WATER 20", "DRAW-ATOM 45"}, {{kDisplayLines, 20}}},
      {{"CORRELATE"}, {{kCorrelate, 1}}},
      {{"NO-CORRELATE"}, {{kCorrelate, 1}}},
      {{"BEDFILE-CORR-SKIP 20"}, {{kCorrelationBlock, 20}}},
      {{"EXTEND"}, {{kExtend, 1}}},
      {{"EXTEND", "NO-EXTEND"}, {{kExtend, 0}}},
      {{"TOTNSTEP 1000"}, {{kTotalSteps, 1000}}},
  };
  for (const KeywordCase& c : cases) {
    runCleanly(c.keys);
    for (const auto& [setting, value] : c.expected) {
      // EXPECT_DOUBLE_EQ allows for rounding of a few units in the last place, which suits parsed
      // decimals such as 0.2.
      EXPECT_DOUBLE_EQ(setting.get(e()), value) << label(c.keys) << ": " << setting.name;
    }
  }
}

TEST_F(KdeltagTest, FastWaterLimitsTheDefaultDisplay) {
  // With no DRAW-ATOM line, the display limit comes from the first fast-water atom: 100 out of
  // 3000. MOLECULAR-VIRIAL is needed because FAST-WATER without it stops the run.
  runCleanly({"MOLECULAR-VIRIAL", "FAST-WATER 100"}, 3000);
  EXPECT_EQ(e().mutation_ranges.display_lines, 100);
  EXPECT_EQ(e().mutation_ranges.fast_water_first, 100);
}

TEST_F(KdeltagTest, LambdaLinesFillTheirStateInOrder) {
  // Values fill the slots from the left, and reading ends at the first unreadable one: in "0.2,0.3
  // x 0.6" the x leaves slots 2 and 3 at 1 and 0, and 0.6 is not used. A comma separates like a
  // blank, and a fifth value is ignored. A repeated line overwrites the slots it gives, so 0.9
  // becomes 0.7.
  const std::vector<Coupling> cases = {
      {{"LAMBDA 0.5"}, {0.5, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {{"LAMBDA 0.2 0.3 0.4 0.6"}, {0.2, 0.3, 0.4, 0.6, 1, 0, 1, 0, 1, 0, 1, 0}},
      {{"LAMBDA 0.2,0.3 x 0.6"}, {0.2, 0.3, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {{"LAMBDA 0.2 0.3 0.4 0.6 0.7"}, {0.2, 0.3, 0.4, 0.6, 1, 0, 1, 0, 1, 0, 1, 0}},
      {{"LAMBDA-MINUS 0.1 0.2"}, {1, 0, 1, 0, 0.1, 0.2, 1, 0, 1, 0, 1, 0}},
      {{"LAMBDA-PLUS 0.9 0.1 0.8 0.2"}, {1, 0, 1, 0, 1, 0, 1, 0, 0.9, 0.1, 0.8, 0.2}},
      {{"LAMBDA-PLUS 0.9", "lambda-plus 0.7 0.3"}, {1, 0, 1, 0, 1, 0, 1, 0, 0.7, 0.3, 1, 0}},
      {{"LAMBDA-PLUSES 0.5", "LAMBDAS 0.5"}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
  };
  for (const Coupling& c : cases) {
    runCleanly(c.keys);
    EXPECT_EQ(e().free_energy_state.coupling, c.expected) << label(c.keys);
  }
}

// Columns: 1 - λ, α λ (1 - λ), λ, λ^4, 6 λ^4, 4 λ^3, 12 λ^4, α (1 - λ)^2.
TEST_F(KdeltagTest, SoftCoreTableFollowsTheCouplingValues) {
  struct TableCase {
    std::vector<std::string> keys;
    // The row is the index of the coupling value, so rows 4 to 11 hold the MINUS and PLUS states.
    std::size_t row;
    std::array<double, 8> expected;
  };
  const std::vector<std::string> lambdas = {"LAMBDA 0.5 0.25 0.75 0"};
  // Row 1 has λ = 0.25 and the default α = 0.5: α λ (1 - λ) = 0.5 x 0.25 x 0.75 = 0.09375, and α
  // (1 - λ)^2 = 0.5 x 0.5625 = 0.28125. In the last case α is 0.2 and row 10 is the third
  // LAMBDA-PLUS value, 0.5, giving 0.2 x 0.25 = 0.05.
  const std::vector<TableCase> cases = {
      {lambdas, 0, {0.5, 0.125, 0.5, 0.0625, 0.375, 0.5, 0.75, 0.125}},
      {lambdas, 1, {0.75, 0.09375, 0.25, 0.00390625, 0.0234375, 0.0625, 0.046875, 0.28125}},
      {lambdas, 2, {0.25, 0.09375, 0.75, 0.31640625, 1.8984375, 1.6875, 3.796875, 0.03125}},
      {lambdas, 3, {1, 0, 0, 0, 0, 0, 0, 0.5}},
      {lambdas, 4, {0, 0, 1, 1, 6, 4, 12, 0}},
      {lambdas, 11, {1, 0, 0, 0, 0, 0, 0, 0.5}},
      {{"LJ-SOFTCORE 0.2", "LAMBDA-PLUS 1 0 0.5"}, 10, {0.5, 0.05, 0.5, 0.0625, 0.375, 0.5, 0.75, 0.05}},
  };
  for (const TableCase& c : cases) {
    runCleanly(c.keys);
    const auto& table = e().free_energy_state.softcore_table;
    for (std::size_t column = 0; column < 8; ++column) {
      // The table is indexed by column first, then by row.
      EXPECT_DOUBLE_EQ(table[column][c.row], c.expected[column])
          << label(c.keys) << " row " << c.row << " column " << column;
    }
  }
}

TEST_F(KdeltagTest, MutateInAndOutFormTheRegions) {
  constexpr int n = kSharedAtoms;
  // MUTATE-IN and MUTATE-OUT each name the last atom of their region. With 4 as the final
  // MUTATE-IN and MUTATE-OUT 9 the regions are 1 to 4, 5 to 9 and 10 to 41, whichever line comes
  // first. A region that was asked for stays on even when empty, as with 3 and 3; the third is off
  // once no atom is left. MUTATE-IN without a number counts as 0, but "three" is ignored.
  const std::vector<RegionCase> cases = {
      {{}, {0, 0, 1}, {0, 0, n}, {0, 0, 1}},
      {{"MUTATE-IN 3"}, {1, 0, 4}, {3, 0, n}, {1, 0, 1}},
      {plus(kNoInSpace, {"MUTATE-OUT 4"}), {0, 1, 5}, {0, 4, n}, {0, 1, 1}},
      {{"MUTATE-IN 3", "MUTATE-OUT 5"}, {1, 4, 6}, {3, 5, n}, {1, 1, 1}},
      {{"MUTATE-IN 3", "MUTATE-OUT 3"}, {1, 4, 4}, {3, 3, n}, {1, 1, 1}},
      {{"MUTATE-OUT 9", "MUTATE-IN 2", "MUTATE-IN 4"}, {1, 5, 10}, {4, 9, n}, {1, 1, 1}},
      {{"MUTATE-IN 41"}, {1, 0, 42}, {41, 0, n}, {1, 0, 0}},
      {{"MUTATE-IN 3", "MUTATE-OUT 41"}, {1, 4, 42}, {3, 41, n}, {1, 1, 0}},
      {{"MUTATE-IN 0"}, {1, 0, 1}, {0, 0, n}, {1, 0, 1}},
      {{"MUTATE-IN"}, {1, 0, 1}, {0, 0, n}, {1, 0, 1}},
      {{"MUTATE-IN three"}, {0, 0, 1}, {0, 0, n}, {0, 0, 1}},
      {{"MUTATE-IN 3", "MUTATE-OUT 5", "MOLECULAR-VIRIAL", "FAST-WATER 6"}, {1, 4, 6}, {3, 5, n}, {1, 1, 1}},
  };
  for (const RegionCase& c : cases) {
    runCleanly(c.keys);
    const auto& m = e().mutation_ranges;
    EXPECT_EQ(m.first_atom, c.first) << label(c.keys);
    EXPECT_EQ(m.last_atom, c.last) << label(c.keys);
    EXPECT_EQ(m.region_on, c.on) << label(c.keys);
  }
}

TEST_F(KdeltagTest, StatisticLinesSeedTheRunningSums) {
  // A line gives a label, an average and an optional deviation, turned into sums with the step
  // count known at that point. PRESSURE stands before TOTNSTEP, when the count is still 0, so its
  // sums stay 0. A missing deviation is taken from the last line that read one: VOLUME 3 uses
  // 0.25, giving 1000 x (9 + 0.0625) = 9062.5. A line with an unreadable deviation or no values
  // adds nothing.
  runCleanly({"PRESSURE 5.0 1.0", "TOTNSTEP 1000", "TOTAL_ENERGY -100.0 2.0", "temperature 300", "KINETIC_ENERGY 4 x",
              "DENSITY", "EXP(-H(L+DL)_KT) 0.5 0.25", "VOLUME 3", "TOTAL_E(CONS)X 1 1"});
  const auto& run = e().md_run_state;
  // Entries left at zero are compared too, which shows that the skipped lines changed nothing.
  std::array<double, 14> sums{};
  std::array<double, 14> squares{};
  sums[1] = -100000.0;      // 1000 x -100
  squares[1] = 10004000.0;  // 1000 x (10000 + 4)
  sums[5] = 300000.0;       // the deviation 2.0 of the line before
  squares[5] = 90004000.0;
  sums[10] = 500.0;
  squares[10] = 312.5;  // 1000 x (0.25 + 0.0625)
  sums[13] = 3000.0;    // the unreadable line did not count as a deviation read
  squares[13] = 9062.5;
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_DOUBLE_EQ(run.run_sums[i], sums[i]) << i;
    EXPECT_DOUBLE_EQ(run.run_squares[i], squares[i]) << i;
  }

  // No deviation has been read in this run, so it counts as 0: 10 x 3 = 30 and 10 x 9 = 90. The
  // 0.25 of the previous run must not carry over, or the squares would come to 90.625.
  runCleanly({"TOTNSTEP 10", "H(LAMBDA) 3"});
  EXPECT_DOUBLE_EQ(e().md_run_state.run_sums[8], 30.0);
  EXPECT_DOUBLE_EQ(e().md_run_state.run_squares[8], 90.0);
}

TEST_F(KdeltagTest, InconsistentSettingsStopTheRun) {
  // These texts are compared exactly, so the doubled blanks and the trailing blank in some of them
  // matter.
  const std::string lambda_range = "MD run failing - values of LAMBDA must be between 0.0 and 1.0";
  const std::string no_out = "MD run failing - no mutate-out, but nonzero values in the mutate-out space";
  const std::string no_in = "MD run failing - no mutate-in, but nonzero values in the mutate-in space";
  const std::string in_range = "MD run failing - value of MUTATE-IN must be between 0 and the number of atoms";
  const std::string out_range = "MD run failing - value of MUTATE-OUT must be between 0 and the number of atoms";
  const std::string order =
      "MD run failing - value of MUTATE-OUT  must be greater than or equal to value of  MUTATE-IN, since atoms to be "
      "mutated out follow  atoms to be mutated in";
  const std::string virial = "KDELTAG - water for fast code must  use molecular virial.";
  const std::string in_region = "KDELTAG - water for fast code must  not be in mutation region.";
  const std::string too_high = "KDELTAG - water for fast code is  too high to be in the system.";
  const std::string spring =
      "KDELTAG - atoms not defined for MUTATE-IN and MUTATE-OUT simultaneously, no spring allowed";
  const std::string block_positive = "KDELTAG - corrb must be greater than 0 ";
  // The number is right-aligned in a field of four, hence three blanks before the 5.
  const std::string block_multiple = "KDELTAG - corrb must be a multiple of corrper=   5";
  // Where several settings are wrong, the expected message fixes the order of the checks: soft
  // core parameter, soft core ratio, coupling range, then the empty mutation spaces. MUTATE-IN 50
  // is reported as out of range before the order of the two regions is looked at. The limits are
  // tight: 42 is one more than the 41 atoms. FAST-WATER 10 is refused because atom 10 still
  // belongs to the region 1 to 10, and without a number it counts as too high.
  const std::vector<StopCase> cases = {
      {{"LJ-SOFTCORE 0"}, "MD run failing - Lennard-Jones soft core parameter must be positive"},
      {{"LJ-SOFTCORE -0.5", "SOFTCORE-RATIO 0", "LAMBDA 2"},
       "MD run failing - Lennard-Jones soft core parameter must be positive"},
      {{"SOFTCORE-RATIO 0", "LAMBDA 2"}, "MD run failing - LJ/Coulomb soft core ratio must be positive"},
      {{"LAMBDA 0.5 1.2"}, lambda_range},
      {{"LAMBDA-MINUS 1 0 1 1.0001"}, lambda_range},
      {{"LAMBDA-PLUS -0.1"}, lambda_range},
      {{"LAMBDA 2", "MUTATE-OUT 4"}, lambda_range},
      {{"MUTATE-IN 3", "LAMBDA 1 0.5"}, no_out},
      {{"MUTATE-IN 3", "LAMBDA-PLUS 1 0 1 0.1"}, no_out},
      {{"MUTATE-OUT 4"}, no_in},
      {plus(kNoInSpace, {"LAMBDA-MINUS 0 0 0.1 0", "MUTATE-OUT 4"}), no_in},
      {{"MUTATE-IN 42"}, in_range},
      {{"MUTATE-IN -1"}, in_range},
      {{"MUTATE-IN 3", "MUTATE-OUT 42"}, out_range},
      {{"MUTATE-IN 50", "MUTATE-OUT 3"}, in_range},
      {{"MUTATE-IN 5", "MUTATE-OUT 3"}, order},
      {{"FAST-WATER 20"}, virial},
      {{"MUTATE-IN 10", "MOLECULAR-VIRIAL", "FAST-WATER 10"}, in_region},
      {{"MOLECULAR-VIRIAL", "FAST-WATER 42"}, too_high},
      {{"MOLECULAR-VIRIAL", "FAST-WATER"}, too_high},
      {{"SPRING-MUTATE 1.0"}, spring},
      {{"MUTATE-IN 3", "SPRING-MUTATE"}, spring},
      {{"BEDFILE-CORR-SKIP 0"}, block_positive},
      {{"BEDFILE-CORR-SKIP -5"}, block_positive},
      {{"BEDFILE-CORR-SKIP 12"}, block_multiple},
      {{"STAT-PERIOD 0"}, "KDELTAG - STAT-PERIOD must be greater than 0"},
      {{"STAT-PERIOD -100", "BEDFILE-CORR-SKIP 12"}, block_multiple},
  };
  for (const StopCase& c : cases) {
    prepare(c.keys);
    // Taken before the call because host_ lives through all the cases and the count keeps growing.
    const int reports = host_.faulty_reports;
    EXPECT_THROW(vlt::engine::kdeltag(e()), FatalStop) << label(c.keys);
    EXPECT_EQ(host_.faulty_reports, reports + 1) << label(c.keys);
    // With a start position of 0, rfind can only match at the beginning, so the message must be
    // the first thing logged. An earlier check that fired instead would fail the case.
    EXPECT_EQ(log().rfind("\n" + c.message + "\n", 0), 0u) << label(c.keys) << "\n" << log();
  }
}

}  // namespace
