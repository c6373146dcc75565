/*
 * Drives kvdw() on small hand-filled engines and compares the tables it leaves behind with values
 * worked out from the combining rules. The usual path is to build a fresh engine, set rules, class
 * values, atoms and keyword lines, call kvdw() once, then read the pair tables, the log and the
 * abort switch. Setup has to come before that call, because kvdw() converts radii in place and
 * derives the pair tables from them. The later tests cover the long-range and anti-taper
 * corrections, whose expected values come from an independent numerical integration with the same
 * tapers and class values as the engine.
 */
#include "engine/dynamics/vdw_parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/setup/atom_types.h"
#include "engine/setup/class_keys.h"
#include "engine/setup/parameter_file.h"
#include "engine/setup/versioned_names.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::FixedText;

// A Lennard-Jones minimum lies at 2^(1/6) times sigma, so multiplying by this turns a SIGMA radius
// into an R-MIN one.
constexpr double kRoot = 1.122462048309373;  // 2^(1/6)
constexpr double kPi = 3.141592653589793;
// Compared with the whole log in the range test, so a refused class must print exactly this text,
// once, and nothing else.
const std::string kClassRange = "\n KVDW  --  Only Atom Classes through 250 are Allowed\n";

// Negative arguments would wrap to a huge index, so pass only numbers from 0 up.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

// The defaults need no radius conversion: a minimum distance, given as a radius. Test cases fill
// the members by position, so their order matters: the third word in a case is the radius type,
// the fourth the radius size.
struct Rules {
  std::string radius_rule = "ARITHMETIC";
  std::string epsilon_rule = "GEOMETRIC";
  std::string radius_type = "R-MIN";
  std::string radius_size = "RADIUS";
};

// Also resets the potential form to plain Lennard-Jones with no Gaussian type, so the Gaussian
// coefficients stay out of tests that do not ask for them.
void setRules(Engine& e, const Rules& rules) {
  auto& v = e.vdw_settings;
  v.radius_rule.assign(rules.radius_rule);
  v.epsilon_rule.assign(rules.epsilon_rule);
  v.radius_type.assign(rules.radius_type);
  v.radius_size.assign(rules.radius_size);
  v.vdw_type.assign("LENNARD-JONES");
  v.gauss_type.assign("NONE");
}

// Writes the plain class tables directly, as if the values had already been read. The 1-4 tables
// and the zero-depth flags are left alone, so a test that needs them must set them itself or
// through key lines.
void setClass(Engine& e, int c, double radius, double depth, double reduction = 0.0) {
  auto& t = e.forcefield_tables;
  t.vdw_radius[at(c)] = radius;
  t.vdw_depth[at(c)] = depth;
  t.vdw_reduction[at(c)] = reduction;
}

struct Atom {
  int atom_class;
  double mass;
};

// Engine atom arrays count from 1, hence the i + 1. A second call with a shorter list leaves the
// old entries in place beyond the new count.
void setAtoms(Engine& e, const std::vector<Atom>& atoms) {
  e.atom_coordinates.count = static_cast<int>(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    e.atom_identities.atom_class[i + 1] = atoms[i].atom_class;
    e.atom_identities.mass[i + 1] = atoms[i].mass;
  }
}

class KvdwTest : public vlt_test::EngineFixture {
 protected:
  // The base class goes first because fresh() builds the engine from host_.
  void SetUp() override {
    EngineFixture::SetUp();
    fresh();
  }
  // Table-driven tests call this at the top of each case, so class values, overrides and the abort
  // switch of one case cannot leak into the next. The van der Waals switch starts at 1 so that a
  // test can see kvdw() turn it off.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    setRules(e(), {});
    e().potential_switches.vdw = 1;
  }
  // Goes through e() on each call, so it reaches the current engine even after fresh() has
  // replaced it.
  const vlt::engine::VdwPairTables& pairs() { return e().vdw_pair_tables; }
  vlt::engine::ForcefieldTables& tables() { return e().forcefield_tables; }
};

// Both orders of a pair in one table.
void expectPair(const vlt::engine::PerClassPair<double>& table, int a, int b, double expected, const char* what) {
  // The engine fills the full square table, so both [a][b] and [b][a] are read; a rule applied to
  // one half only would fail here.
  EXPECT_NEAR(table[at(a)][at(b)], expected, 1e-12) << what << " (" << a << ", " << b << ")";
  EXPECT_NEAR(table[at(b)][at(a)], expected, 1e-12) << what << " (" << b << ", " << a << ")";
}

// The expected radius is the pair distance, not a mean of the two radii: under the arithmetic rule
// 1.5 and 2.0 give 3.5.
struct RuleCase {
  Rules rules;
  std::array<double, 2> radius;
  std::array<double, 2> depth;
  double combined_radius;
  double combined_depth;
};

// Each case runs kvdw() on classes 1 and 2 and reads their mixed pair. No VDW14 values are given,
// so the 1-4 tables must hold the same numbers as the plain ones.
TEST_F(KvdwTest, CombiningRulesAndRadiusConventions) {
  // Worked values: GEOMETRIC radius 2 sqrt(1 * 4) = 4; CUBIC-MEAN 2 (1 + 8) / (1 + 4) = 3.6;
  // ARITHMETIC depth (0.04 + 0.09) / 2 = 0.065; HHG 4 * 0.0036 / (0.2 + 0.3)^2. A depth of -0.04
  // counts as 0.04. With SIGMA and DIAMETER, radii 1 and 3 are halved and scaled, (0.5 + 1.5)
  // 2^(1/6).
  const std::vector<RuleCase> cases = {
      {{}, {1.5, 2.0}, {0.04, 0.09}, 3.5, 0.06},
      {{"GEOMETRIC", "ARITHMETIC"}, {1.0, 4.0}, {0.04, 0.09}, 4.0, 0.065},
      {{"CUBIC-MEAN", "HARMONIC"}, {1.0, 2.0}, {0.04, 0.09}, 2.0 * 9.0 / 5.0, 2.0 * 0.0036 / 0.13},
      {{"ARITHMETIC", "HHG"}, {1.0, 2.0}, {0.04, 0.09}, 3.0, 4.0 * 0.0036 / 0.25},
      // Words other than the rule names fall back to the sum and the
      // geometric mean; the whole setting counts, so "GEOMETRICS" is other.
      {{"MEAN", "W-H"}, {1.0, 4.0}, {0.04, 0.09}, 5.0, 0.06},
      {{"GEOMETRICS", "GEOMETRIC"}, {1.0, 4.0}, {0.04, 0.09}, 5.0, 0.06},
      {{"ARITHMETIC", "GEOMETRIC"}, {0.0, 1.5}, {0.0, 0.09}, 1.5, 0.0},
      {{"GEOMETRIC", "ARITHMETIC"}, {0.0, 1.5}, {0.0, 0.09}, 0.0, 0.045},
      // Two empty classes give 0.0 even where the rule would divide by zero.
      {{"CUBIC-MEAN", "HARMONIC"}, {0.0, 0.0}, {0.0, 0.0}, 0.0, 0.0},
      {{"ARITHMETIC", "HHG"}, {0.0, 0.0}, {0.0, 0.0}, 0.0, 0.0},
      {{}, {1.5, 2.0}, {-0.04, 0.09}, 3.5, 0.06},
      {{"ARITHMETIC", "GEOMETRIC", "SIGMA"}, {1.0, 1.0}, {0.04, 0.04}, 2.0 * kRoot, 0.04},
      {{"ARITHMETIC", "GEOMETRIC", "R-MIN", "DIAMETER"}, {3.0, 4.0}, {0.04, 0.04}, 3.5, 0.04},
      {{"ARITHMETIC", "GEOMETRIC", "SIGMA", "DIAMETER"}, {1.0, 3.0}, {0.04, 0.04}, 2.0 * kRoot, 0.04},
  };
  for (const RuleCase& c : cases) {
    fresh();
    setRules(e(), c.rules);
    setClass(e(), 1, c.radius[0], c.depth[0]);
    setClass(e(), 2, c.radius[1], c.depth[1]);
    vlt::engine::kvdw(e());
    const std::string what = c.rules.radius_rule + "/" + c.rules.epsilon_rule + "/" + c.rules.radius_type + "/" +
                             c.rules.radius_size;
    expectPair(pairs().radius, 1, 2, c.combined_radius, what.c_str());
    expectPair(pairs().depth, 1, 2, c.combined_depth, what.c_str());
    expectPair(pairs().radius14, 1, 2, c.combined_radius, what.c_str());
    expectPair(pairs().depth14, 1, 2, c.combined_depth, what.c_str());
  }
}

TEST_F(KvdwTest, ClassValuesKeepTheConvertedRadius) {
  // The fourth word is not DIAMETER, so no halving takes place and only the sigma factor reaches
  // the stored radius.
  setRules(e(), {"ARITHMETIC", "GEOMETRIC", "SIGMA", "R-MIN"});
  setClass(e(), 1, 1.0, 0.25);
  vlt::engine::kvdw(e());
  EXPECT_DOUBLE_EQ(tables().vdw_radius[1], 1.122462048309373);

  fresh();
  setRules(e(), {"ARITHMETIC", "GEOMETRIC", "SIGMA", "DIAMETER"});
  // The negative depth shows that the class table itself ends up with the absolute value, not just
  // the combined pairs.
  setClass(e(), 1, 1.0, -0.25);
  vlt::engine::kvdw(e());
  EXPECT_DOUBLE_EQ(tables().vdw_radius[1], 0.5 * kRoot);
  EXPECT_DOUBLE_EQ(tables().vdw_radius14[1], 0.5 * kRoot);
  EXPECT_DOUBLE_EQ(tables().vdw_depth[1], 0.25);
  EXPECT_DOUBLE_EQ(tables().vdw_depth14[1], 0.25);
  // The stored radius is half of 2^(1/6), and a like pair adds it to itself.
  expectPair(pairs().radius, 1, 1, kRoot, "like pair");
}

struct VdwLineCase {
  std::vector<std::string> keys;
  std::array<double, 3> expected;  // radius, well depth, reduction of class 3
  int zero_depth;
};

// Class 3 starts at 2.0, 0.1 and 0.9. A VDW line always replaces the radius, so a bare "VDW 3"
// sets it to 0.0, while a depth or reduction that is missing or zero keeps the earlier value.
// Reading stops at the unreadable x, so the 0.5 behind it is not taken. A second line keeps the
// depth of the first: 1.7 with 0.2.
TEST_F(KvdwTest, VdwLinesReplaceClassValues) {
  const std::vector<VdwLineCase> cases = {
      {{"VDW 3 1.8 0.2 0.8"}, {1.8, 0.2, 0.8}, 0},
      {{"vdw 3 1.8 0.2"}, {1.8, 0.2, 0.9}, 0},
      {{"VDW 3"}, {0.0, 0.1, 0.9}, 0},
      {{"VDW 3 1.8 0.0 0.0"}, {1.8, 0.1, 0.9}, 0},
      {{"VDW 3 1.8 x 0.5"}, {1.8, 0.1, 0.9}, 0},
      {{"VDW 3 1.8 0.2", "VDW 3 1.7"}, {1.7, 0.2, 0.9}, 0},
      {{"VDWX 3 1.8 0.2", "VDW14 3 1.8 0.2"}, {2.0, 0.1, 0.9}, 1},
  };
  for (const VdwLineCase& c : cases) {
    fresh();
    setClass(e(), 3, 2.0, 0.1, 0.9);
    // A VDW line that leaves the class with a depth must clear this flag, even if the depth is the
    // old 0.1. VDWX and VDW14 lines are other keywords and leave it set.
    e().vdw_pair_tables.zero_depth[3] = 1;  // as if the parameter file had no depth
    vlt_test::setKeyLines(e(), c.keys);
    vlt::engine::kvdw(e());
    EXPECT_DOUBLE_EQ(tables().vdw_radius[3], c.expected[0]) << c.keys.front();
    EXPECT_DOUBLE_EQ(tables().vdw_depth[3], c.expected[1]) << c.keys.front();
    EXPECT_DOUBLE_EQ(tables().vdw_reduction[3], c.expected[2]) << c.keys.front();
    EXPECT_EQ(pairs().zero_depth[3], c.zero_depth) << c.keys.front();
  }

  fresh();
  setClass(e(), 4, 0.0, 0.0);
  vlt_test::setKeyLines(e(), {"VDW 4 1.5"});
  vlt::engine::kvdw(e());
  // Neither the class nor its line has a depth, so the class counts as having zero depth although
  // its new radius is taken.
  EXPECT_EQ(pairs().zero_depth[4], 1);
  EXPECT_DOUBLE_EQ(tables().vdw_radius[4], 1.5);
}

TEST_F(KvdwTest, OneFourValuesFillTheOneFourTables) {
  setClass(e(), 1, 1.5, 0.04);
  setClass(e(), 2, 2.0, 0.09);
  // Class 2 gets its own 1-4 values while class 1 falls back to its plain ones, so the mixed 1-4
  // radius is 1.5 + 1.6 = 3.1 while the plain pair stays at 1.5 + 2.0 = 3.5.
  vlt_test::setKeyLines(e(), {"VDW14 2 1.6 0.05"});
  vlt::engine::kvdw(e());
  expectPair(pairs().radius, 1, 2, 3.5, "radius");
  expectPair(pairs().depth, 1, 2, 0.06, "depth");
  expectPair(pairs().radius14, 1, 2, 3.1, "1-4 radius");
  expectPair(pairs().depth14, 1, 2, std::sqrt(0.04 * 0.05), "1-4 depth");
  expectPair(pairs().radius14, 2, 2, 3.2, "1-4 radius");
  expectPair(pairs().depth14, 2, 2, 0.05, "1-4 depth");
  expectPair(pairs().radius14, 1, 1, 3.0, "1-4 radius without VDW14");
  expectPair(pairs().depth14, 1, 1, 0.04, "1-4 depth without VDW14");

  // Without a depth the class keeps its 1-4 depth, here none, so the plain
  // depth stands in for it.
  fresh();
  setClass(e(), 2, 2.0, 0.09);
  vlt_test::setKeyLines(e(), {"VDW14 2 1.6"});
  vlt::engine::kvdw(e());
  expectPair(pairs().radius14, 2, 2, 3.2, "1-4 radius");
  expectPair(pairs().depth14, 2, 2, 0.09, "1-4 depth");
}

TEST_F(KvdwTest, PairOverridesReplaceTheCombinedValues) {
  setClass(e(), 7, 1.5, 0.04);
  setClass(e(), 12, 2.0, 0.09);
  // The first two lines name the same pair in either order, so they share one entry and the later
  // one wins. The last two lack a readable radius and depth together and are dropped without an
  // entry, a message or an abort.
  vlt_test::setKeyLines(e(), {"VDWPR 12 7 3.1 -0.2", "VDWPR 7 12 3.3 -0.25", "VDWPR 6 8 2.75", "VDWPR 6 x 2.75 0.1"});
  vlt::engine::kvdw(e());
  EXPECT_EQ(tables().vdwpr.length(), 1);
  // The key is three digits per class with the smaller class first, which is what makes 12 7 and 7
  // 12 meet.
  EXPECT_EQ(tables().vdwpr.entry(1).key, FixedText<6>("007012"));
  EXPECT_DOUBLE_EQ(tables().vdwpr.entry(1).values.radius, 3.3);
  // The override entry keeps the sign as typed; the absolute value is taken only on the way into
  // the pair tables, checked below as 0.25.
  EXPECT_DOUBLE_EQ(tables().vdwpr.entry(1).values.depth, -0.25);
  for (const auto* table : {&pairs().radius, &pairs().radius14}) expectPair(*table, 7, 12, 3.3, "radius");
  for (const auto* table : {&pairs().depth, &pairs().depth14}) expectPair(*table, 7, 12, 0.25, "depth");
  expectPair(pairs().radius, 7, 7, 3.0, "untouched pair");
  EXPECT_EQ(e().output_switches.abort, 0);

  // Sigma radii convert in the table; the diameter halving does not apply.
  fresh();
  setRules(e(), {"ARITHMETIC", "GEOMETRIC", "SIGMA", "DIAMETER"});
  vlt_test::setKeyLines(e(), {"VDWPR 7 12 3.0 0.25"});
  vlt::engine::kvdw(e());
  EXPECT_DOUBLE_EQ(tables().vdwpr.entry(1).values.radius, 3.0 * kRoot);
  expectPair(pairs().radius, 7, 12, 3.0 * kRoot, "sigma pair");
  expectPair(pairs().radius14, 7, 12, 3.0 * kRoot, "sigma pair");
}

// HBOND lines share the key scheme and the last-one-wins rule of VDWPR but do not touch the
// combined values: pair 6-7 stays at 1.75 + 0.0 with depth sqrt(0.16 * 0) = 0. Class 7 also keeps
// its zero radius, where a VDWPR line would have given it a token one.
TEST_F(KvdwTest, HydrogenBondPairsAreOnlyStored) {
  setClass(e(), 6, 1.75, 0.16);
  setClass(e(), 7, 0.0, 0.0);
  vlt_test::setKeyLines(e(), {"HBOND 7 6 1.8 5.0", "HBOND 6 7 1.9 4.0"});
  vlt::engine::kvdw(e());
  EXPECT_EQ(tables().hbond.length(), 1);
  EXPECT_EQ(tables().hbond.entry(1).key, FixedText<6>("006007"));
  EXPECT_DOUBLE_EQ(tables().hbond.entry(1).values.radius, 1.9);
  EXPECT_EQ(tables().vdwpr.length(), 0);
  expectPair(pairs().radius, 6, 7, 1.75, "radius");
  expectPair(pairs().depth, 6, 7, 0.0, "depth");
  EXPECT_DOUBLE_EQ(tables().vdw_radius[7], 0.0);
}

struct FullCase {
  std::string keyword;
  // A pointer to member, so the same loop can run against either table of whichever engine fresh()
  // has just made.
  vlt::engine::PairTable vlt::engine::ForcefieldTables::*table;
  std::string message;
};

TEST_F(KvdwTest, AFullPairTableRefusesNewPairs) {
  const std::vector<FullCase> cases = {
      {"VDWPR", &vlt::engine::ForcefieldTables::vdwpr, "\n KVDW  --  Too many Special VDW Pair Parameters\n"},
      {"HBOND", &vlt::engine::ForcefieldTables::hbond, "\n KVDW  --  Too many Hydrogen Bonding Pair Parameters\n"},
  };
  for (const FullCase& c : cases) {
    fresh();
    auto& table = tables().*c.table;
    // Occupies the 200 slots with pairs 1-k, so that slot k is known to belong to pair 1-k.
    for (int k = 1; k <= 200; ++k) table.entry(k).key = vlt::engine::pairKey(1, k);
    // Pair 7-12 is new and finds no free slot. Pair 9-1 has the same key as 1-9, so it must still
    // overwrite slot 9 in the full table.
    vlt_test::setKeyLines(e(), {c.keyword + " 7 12 3.3 0.25", c.keyword + " 9 1 2.5 0.5"});
    vlt::engine::kvdw(e());
    const std::string text = log();
    // The row is echoed before the search for a slot fails, so the message follows it directly.
    EXPECT_NE(text.find("      7  12        3.3000      0.2500\n" + c.message), std::string::npos) << text;
    // Equal first and last positions mean the message occurs once.
    EXPECT_EQ(text.find(c.message), text.rfind(c.message)) << "the repeated pair has its entry";
    EXPECT_EQ(e().output_switches.abort, 1);
    EXPECT_DOUBLE_EQ(table.entry(9).values.radius, 2.5);
    EXPECT_DOUBLE_EQ(table.entry(9).values.depth, 0.5);
    // The refused pair must not have pushed out an existing entry.
    for (int k = 1; k <= 200; ++k) ASSERT_NE(table.entry(k).key, FixedText<6>("007012"));
  }
}

struct RangeCase {
  std::vector<std::string> keys;
  int long_range_class = -1;  // -1: keyword absent
  int anti_taper_class = -1;
  bool refused = true;  // false: a VDW or VDW14 line with a class of 0 or below, which is no record
};

// Class numbers from the key text outside 1..250 never reach a table.
TEST_F(KvdwTest, ClassesOutsideTheTablesAreRefused) {
  // A class of 0 or below on a VDW or VDW14 line is skipped in silence, but the same number in a
  // pair line or as a correction class is refused. Class 1000 would not even fit the three digits
  // a pair key gives each class.
  const std::vector<RangeCase> cases = {
      {{"VDW 251 1.9 0.1"}},        {{"VDW 0 1.9 0.1"}, -1, -1, false},
      {{"VDW -4 1.9 0.1"}, -1, -1, false},                          {{"VDW"}, -1, -1, false},
      {{"VDW14 251 1.9 0.1"}},      {{"VDW14 0 1.9"}, -1, -1, false},
      {{"VDWPR 251 7 3.0 0.1"}},    {{"VDWPR 7 0 3.0 0.1"}},       {{"VDWPR 1000 1000 3.0 0.1"}},
      {{"HBOND 1000 7 1.8 4.0"}},   {{"HBOND 7 -7 1.8 4.0"}},      {{}, 0},
      {{}, 251},                    {{}, -1, 0},                   {{}, -1, 300},
  };
  for (const RangeCase& c : cases) {
    fresh();
    setClass(e(), 1, 1.9, 0.1);
    setAtoms(e(), {{1, 12.0}, {1, 12.0}});
    auto& s = e().cutoff_settings;
    // The cutoffs and tapers are real ones, so a correction with a valid class would come out
    // nonzero; the zeros expected below therefore show that the refused class was not used.
    s.charge_cutoff = 10.0;
    s.charge_taper = 6.5;
    s.water_cutoff = 9.0;
    s.water_taper = 7.0;
    // A class of 0 still switches the correction on, because only -1 stands for an absent keyword.
    s.use_long_range = c.long_range_class >= 0 ? 1 : 0;
    s.long_range_integer = c.long_range_class;
    s.use_anti_taper = c.anti_taper_class >= 0 ? 1 : 0;
    s.anti_taper_integer = c.anti_taper_class;
    vlt_test::setKeyLines(e(), c.keys);
    vlt::engine::kvdw(e());
    const std::string what = c.keys.empty() ? "corrections" : c.keys.front();
    EXPECT_EQ(log(), c.refused ? kClassRange : "") << what;
    EXPECT_EQ(e().output_switches.abort, c.refused ? 1 : 0) << what;
    EXPECT_EQ(tables().vdwpr.length() + tables().hbond.length(), 0) << what;
    // Class 1 holds known values as a witness that a write with a bad index has not landed on it.
    EXPECT_DOUBLE_EQ(tables().vdw_radius[1], 1.9) << what;
    EXPECT_DOUBLE_EQ(tables().vdw_radius14[1], 1.9) << what;
    EXPECT_EQ(s.long_range_energy_correction, 0.0) << what;
    EXPECT_EQ(s.anti_taper_energy_correction, 0.0) << what;
  }
}

TEST_F(KvdwTest, SitesAreTheAtomsWithARadius) {
  setClass(e(), 1, 1.9, 0.1);
  setClass(e(), 2, 0.0, 0.0);
  setClass(e(), 3, 1.2, 0.0);
  // Sites hold atom numbers, not classes. Atoms 2 and 4 have classes with a radius; class 3
  // qualifies although its depth is zero, because only the radius decides.
  setAtoms(e(), {{2, 1.0}, {1, 12.0}, {2, 1.0}, {3, 14.0}});
  vlt::engine::kvdw(e());
  EXPECT_EQ(pairs().site_count, 2);
  EXPECT_EQ(pairs().site[1], 2);
  EXPECT_EQ(pairs().site[2], 4);
  EXPECT_EQ(e().potential_switches.vdw, 1);

  // A pair override gives a class without radius a token one.
  fresh();
  setClass(e(), 1, 1.9, 0.1);
  setAtoms(e(), {{2, 1.0}, {1, 12.0}});
  vlt_test::setKeyLines(e(), {"VDWPR 2 1 2.6 0.05"});
  vlt::engine::kvdw(e());
  // The token radius arrives after the classes have been combined. That is why atom 1 becomes a
  // site while pair 2-2 still holds 0.0.
  EXPECT_DOUBLE_EQ(tables().vdw_radius[2], 0.001);
  EXPECT_EQ(pairs().site_count, 2);
  EXPECT_EQ(pairs().site[1], 1);
  expectPair(pairs().radius, 1, 2, 2.6, "override");
  expectPair(pairs().radius, 2, 2, 0.0, "combined before the override");

  fresh();
  setAtoms(e(), {{2, 1.0}, {5, 12.0}});
  // A depth without a radius makes no site, and with no sites at all kvdw() turns the van der
  // Waals term off.
  setClass(e(), 5, 0.0, 0.3);
  vlt::engine::kvdw(e());
  EXPECT_EQ(pairs().site_count, 0);
  EXPECT_EQ(e().potential_switches.vdw, 0);
}

// Coefficients come two to a term, so a two-term fit fills the first four slots and a four-term
// fit all eight.
struct GaussianCase {
  std::string vdw_type;
  std::string gauss_type;
  int terms;
  std::vector<double> coefficients;
};

// The engine starts with 9 terms and coefficients 1 to 8, values no fit sets, so untouched slots
// are easy to tell. Two-term fits must leave 5 to 8 as they were. LJ-22 must not pass for LJ-2,
// and a fit name has no effect unless the potential itself is GAUSSIAN.
TEST_F(KvdwTest, GaussianFitByType) {
  const std::vector<double> kept = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<GaussianCase> cases = {
      {"GAUSSIAN", "LJ-4", 4,
       {846706.7, 19.483929383599527, 2713.651, 9.256482463446396, -9.699172, 2.331323262896601, -0.715442,
        0.8058719618548087}},
      {"GAUSSIAN", "LJ-2", 2, {14487.1, 11.404150184702447, -5.55338, 1.5438568576991818, 5, 6, 7, 8}},
      {"GAUSSIAN", "MM3-2", 2, {2438.886, 9.342616, -6.197368, 1.564486, 5, 6, 7, 8}},
      {"GAUSSIAN", "MM2-2", 2, {3423.562, 9.692821, -6.50376, 1.585344, 5, 6, 7, 8}},
      {"GAUSSIAN", "IN-PLACE", 2, {500.0, 6.143, -18.831, 2.209, 5, 6, 7, 8}},
      {"GAUSSIAN", "NONE", 9, kept},
      {"GAUSSIAN", "LJ-22", 9, kept},
      {"LENNARD-JONES", "LJ-4", 9, kept},
  };
  for (const GaussianCase& c : cases) {
    fresh();
    auto& v = e().vdw_settings;
    v.vdw_type.assign(c.vdw_type);
    v.gauss_type.assign(c.gauss_type);
    v.gaussian_terms = 9;
    for (std::size_t k = 0; k < 8; ++k) v.gaussian_coefficient[k] = kept[k];
    vlt::engine::kvdw(e());
    EXPECT_EQ(v.gaussian_terms, c.terms) << c.vdw_type << " " << c.gauss_type;
    for (std::size_t k = 0; k < 8; ++k) {
      EXPECT_DOUBLE_EQ(v.gaussian_coefficient[k], c.coefficients[k]) << c.gauss_type << " coefficient " << k;
    }
  }
}

// Checked by hand: headings of an empty record, title, empty record,
// columns, empty record; rows 4X,I6,1X,2F12.4,F11.3 / 4X,I6,1X,2F12.4 /
// 3X,2I4,2X,2F12.4. One pass per keyword, so the VDW lines come first.
TEST_F(KvdwTest, EchoOfTheKeyLines) {
  // The class 251 message comes before the first heading because a heading is printed only with
  // the first accepted line of its pass. Pairs are echoed in the order typed, so 12 7 stays 12 7
  // although its key is sorted, and the missing 1-4 depth prints as 0.0000.
  vlt_test::setKeyLines(e(), {"VDWPR 12 7 3.1 -0.2", "VDW 251 1.0 0.1", "HBOND 6 7 1.75 5.0", "vdw 12 1.9 0.11 0.5",
                "VDW14 12 1.7", "VDWPR 7 12 3.3 0.25"});
  vlt::engine::kvdw(e());
  const std::string expected =
      "\n"
      " KVDW  --  Only Atom Classes through 250 are Allowed\n"
      "\n"
      " Additional van der Waals Parameters :\n"
      "\n"
      "      Class      Radius     Epsilon    Reduction\n"
      "\n"
      "        12       1.9000      0.1100      0.500\n"
      "\n"
      " Additional 1-4 van der Waals Parameters :\n"
      "\n"
      "      Class      Radius     Epsilon\n"
      "\n"
      "        12       1.7000      0.0000\n"
      "\n"
      " Additional van der Waals Parameters for Specific Pairs :\n"
      "\n"
      "      Classes     Radii Sum   Epsilon\n"
      "\n"
      "     12   7        3.1000     -0.2000\n"
      "      7  12        3.3000      0.2500\n"
      "\n"
      " Additional van der Waals Hydrogen Bonding Parameters :\n"
      "\n"
      "      Classes     Radii Sum   Epsilon\n"
      "\n"
      "      6   7        1.7500      5.0000\n";
  EXPECT_EQ(log(), expected);
}

// Runs the real chain instead of hand-filled tables: readprm() loads the classes, the shared
// molecule is connected and typed, and katom() gives the atoms the classes and masses that kvdw()
// reads.
TEST_F(KvdwTest, SharedParameterFile) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  const int unit = vlt::engine::freeunit(e());
  ASSERT_TRUE(e().files.open(unit, path("shared.prm"), vlt::engine::FileStatus::old_file));
  vlt::engine::readprm(e(), unit);
  e().files.close(unit);
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  vlt::engine::katom(e());
  // Starts the log anew just before kvdw(), so the empty log expected at the end speaks for kvdw()
  // alone.
  openLog();
  vlt::engine::kvdw(e());

  // SIGMA and DIAMETER: a class radius r becomes r 2^(1/6) / 2.
  expectPair(pairs().radius, 1, 1, 3.75 * kRoot, "CH3 pair");
  expectPair(pairs().depth, 1, 1, 0.1875, "CH3 pair");
  expectPair(pairs().radius, 1, 2, 3.8125 * kRoot, "CH3-CH2");
  expectPair(pairs().depth, 1, 2, std::sqrt(0.1875 * 0.09375), "CH3-CH2");
  expectPair(pairs().radius14, 1, 1, 3.5 * kRoot, "CH3 1-4");
  expectPair(pairs().depth14, 1, 1, 0.125, "CH3 1-4");
  // CH3 has 1-4 values of its own and CH2 has none, so the mixed radius is (3.5 + 3.875) / 2 =
  // 3.6875 before the sigma factor.
  expectPair(pairs().radius14, 1, 2, 3.6875 * kRoot, "CH3-CH2 1-4");
  expectPair(pairs().depth14, 1, 2, std::sqrt(0.125 * 0.09375), "CH3-CH2 1-4");
  expectPair(pairs().radius14, 2, 2, 3.875 * kRoot, "CH2 1-4");
  // A specific pair gives the full distance, so it takes the sigma factor but not the halving for
  // diameters.
  for (const auto* table : {&pairs().radius, &pairs().radius14}) expectPair(*table, 6, 8, 2.75 * kRoot, "OW-Na");
  for (const auto* table : {&pairs().depth, &pairs().depth14}) expectPair(*table, 6, 8, 0.125, "OW-Na");
  // HW has no radius, so the sum is the halved and scaled OW value alone.
  expectPair(pairs().radius, 6, 7, 3.15061 * kRoot / 2.0, "OW-HW");
  expectPair(pairs().depth, 6, 7, 0.0, "OW-HW");
  EXPECT_EQ(pairs().zero_depth[7], 1);
  EXPECT_EQ(pairs().zero_depth[6], 0);

  // Every atom but the four water hydrogens carries van der Waals values.
  std::vector<int> expected_sites;
  for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) {
    if (i != 21 && i != 22 && i != 24 && i != 25) expected_sites.push_back(i);
  }
  ASSERT_EQ(pairs().site_count, static_cast<int>(expected_sites.size()));
  for (std::size_t k = 0; k < expected_sites.size(); ++k) EXPECT_EQ(pairs().site[k + 1], expected_sites[k]);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(e().output_switches.abort, 0);
}

// Numerical quadrature for the expected corrections: composite Simpson on
// a much finer grid than the engine's.
double integrate(const std::function<double(double)>& f, double a, double b) {
  // Simpson's rule pairs up intervals, so this number has to stay even.
  constexpr int kIntervals = 20000;
  const double h = (b - a) / kIntervals;
  double sum = f(a) + f(b);
  for (int j = 1; j < kIntervals; ++j) sum += f(a + j * h) * (j % 2 == 1 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

// The cubic taper in r^2 from its conditions (1 at the start, 0 at the
// cutoff, flat at both): 1 - 3u^2 + 2u^3 with u the position in r^2.
struct Taper {
  double start;
  double cutoff;
  double u(double r) const { return (r * r - start * start) / (cutoff * cutoff - start * start); }
  double value(double r) const { return 1.0 - 3.0 * u(r) * u(r) + 2.0 * u(r) * u(r) * u(r); }
  double slope(double r) const {
    // Chain rule: the derivative in u times du/dr, which is 2r over the span in r^2.
    return (-6.0 * u(r) + 6.0 * u(r) * u(r)) * 2.0 * r / (cutoff * cutoff - start * start);
  }
};

// The long-range integrals use the water taper and the anti-taper ones the charge taper. prepare()
// hands the same limits to the engine, so both sides move together if these change.
const Taper kWaterTaper{7.0, 9.0};
const Taper kChargeTaper{6.5, 10.0};

// Combined values of a pair, not of a class: classes 1 and 2 give 1.9 + 1.3 = 3.2 and sqrt(0.1 *
// 0.02).
struct Pair {
  double radius;
  double depth;
};

// Class 1 r 1.9 eps 0.1, class 2 r 1.3 eps 0.02, class 3 r 1.7 eps 0.15,
// combined by the default rules with the correction class 1.
const std::array<Pair, 4> kWithClass1 = {{{0, 0}, {3.8, 0.1}, {3.2, std::sqrt(0.002)}, {3.6, std::sqrt(0.015)}}};
// Atoms 1-5: heavy, heavy, hydrogen, heavy, and one of mass 1.95.
const std::vector<Atom> kAtoms = {{1, 12.011}, {3, 15.999}, {2, 1.008}, {1, 12.011}, {2, 1.95}};

// J12, J6, K12, K6 and A12, A6, B12, B6 from their definitions.
std::array<double, 4> longRangeIntegrals() {
  const Taper& w = kWaterTaper;
  const double b = w.cutoff;
  // The long-range part is what the taper removes: 1 - S inside the taper and everything beyond
  // the cutoff, where the integral of r^-10 is b^-9 / 9 and that of r^-4 is b^-3 / 3. The powers
  // are r^-12 and r^-6 times the r^2 of the volume element. The minus signs let addPlain() serve
  // both corrections, since this one is added and the anti-taper one subtracted.
  return {-(integrate([&](double r) { return (1.0 - w.value(r)) * std::pow(r, -10); }, w.start, b) +
            std::pow(b, -9) / 9.0),
          -(integrate([&](double r) { return (1.0 - w.value(r)) * std::pow(r, -4); }, w.start, b) +
            std::pow(b, -3) / 3.0),
          integrate([&](double r) { return w.slope(r) * std::pow(r, -9); }, w.start, b),
          integrate([&](double r) { return w.slope(r) * std::pow(r, -3); }, w.start, b)};
}

std::array<double, 4> antiTaperIntegrals() {
  const Taper& s = kChargeTaper;
  // Here S itself is the weight, and no tail is needed because S reaches 0 at the cutoff. The
  // slope integrals carry r^3 from the virial, which leaves r^-9 and r^-3.
  return {integrate([&](double r) { return s.value(r) * std::pow(r, -10); }, s.start, s.cutoff),
          integrate([&](double r) { return s.value(r) * std::pow(r, -4); }, s.start, s.cutoff),
          integrate([&](double r) { return s.slope(r) * std::pow(r, -9); }, s.start, s.cutoff),
          integrate([&](double r) { return s.slope(r) * std::pow(r, -3); }, s.start, s.cutoff)};
}

// Sums over atoms before the factors of pi and the atom count, which expectCorrections() applies.
struct Correction {
  double energy = 0;
  double virial = 0;
};

// One atom's share with the precomputed integrals X12, X6, Y12, Y6.
void addPlain(Correction& sum, const Pair& pair, const std::array<double, 4>& x) {
  const double p6 = std::pow(pair.radius, 6);
  const double p12 = p6 * p6;
  // Uses the form eps ((rv/r)^12 - 2 (rv/r)^6), which has its minimum of -eps at r = rv.
  sum.energy -= pair.depth * (p12 * x[0] - 2.0 * x[1] * p6);
  // Differentiating gives -12 for the first power and +12 for the second, so the factor 2 vanishes
  // once divided by 12. The second part comes from the slope of the taper and keeps it.
  sum.virial += -pair.depth * (p12 * x[0] - x[1] * p6) + pair.depth / 12.0 * (p12 * x[2] - 2.0 * x[3] * p6);
}

// A mutated atom: the soft-core pair U = 4 eps L^4 (A^2 - A), A = 1 / (g +
// 2 r^6 / rv^6), tapered by S over the charge taper; energy -int r^2 S U
// and virial (1/12) int r^3 d(S U)/dr, the latter by parts as
// (1/12) (-start^3 U(start) - 3 int r^2 S U) since S is 0 at the cutoff.
void addMutated(Correction& sum, const Pair& pair, double lambda, double g) {
  const Taper& s = kChargeTaper;
  // With lambda 1 and g 0, A is rv^6 / (2 r^6) and 4 (A^2 - A) becomes the plain pair form, so a
  // fully coupled atom equals an ordinary one. The radius must not be zero, since it is divided by
  // here.
  const double f = 2.0 / std::pow(pair.radius, 6);
  const auto u = [&](double r) {
    const double a = 1.0 / (g + f * std::pow(r, 6));
    return 4.0 * pair.depth * std::pow(lambda, 4) * (a * a - a);
  };
  const double tapered = integrate([&](double r) { return r * r * s.value(r) * u(r); }, s.start, s.cutoff);
  sum.energy -= tapered;
  sum.virial += (-std::pow(s.start, 3) * u(s.start) - 3.0 * tapered) / 12.0;
}

class VdwCorrectionTest : public KvdwTest {
 protected:
  // Takes the first fast-water atom, or 0 for none. Without fast water the first index is set one
  // past the last atom, so no atom falls in the water range.
  void prepare(int fast_water_first) {
    fresh();
    setClass(e(), 1, 1.9, 0.1);
    setClass(e(), 2, 1.3, 0.02);
    setClass(e(), 3, 1.7, 0.15);
    setAtoms(e(), kAtoms);
    auto& s = e().cutoff_settings;
    s.charge_cutoff = kChargeTaper.cutoff;
    s.charge_taper = kChargeTaper.start;
    s.water_cutoff = kWaterTaper.cutoff;
    s.water_taper = kWaterTaper.start;
    s.use_long_range = s.use_anti_taper = 1;
    s.long_range_integer = s.anti_taper_integer = 1;
    auto& m = e().mutation_ranges;
    m.fast_water = fast_water_first > 0 ? 1 : 0;
    m.fast_water_first = fast_water_first > 0 ? fast_water_first : static_cast<int>(kAtoms.size()) + 1;
  }
  void expectCorrections(const Correction& long_range, int long_count, const Correction& anti, int anti_count,
                         const std::string& what) {
    const auto& s = e().cutoff_settings;
    const auto near = [](double actual, double expected, const std::string& label) {
      // The tolerance is relative, so an expected value of 0 would demand an exact match.
      EXPECT_NEAR(actual, expected, 1e-9 * std::abs(expected)) << label;
    };
    near(s.long_range_energy_correction, 2.0 * kPi * long_count * long_range.energy, what + " long-range energy");
    near(s.long_range_virial_correction, 8.0 * kPi * long_count * long_range.virial, what + " long-range virial");
    near(s.anti_taper_energy_correction, 2.0 * kPi * anti_count * anti.energy, what + " anti-taper energy");
    near(s.anti_taper_virial_correction, 8.0 * kPi * anti_count * anti.virial, what + " anti-taper virial");
  }
};

// Atoms that add and atoms that count are kept apart because the engine multiplies a sum over one
// group by the size of another. Atom numbers start at 1.
struct CorrectionCase {
  int fast_water_first;          // 0: no FAST-WATER
  std::vector<int> long_atoms;   // atoms that add to the long-range sums
  int long_count;
  std::vector<int> anti_atoms;   // atoms that add to the anti-taper sums
  int anti_count;
};

TEST_F(VdwCorrectionTest, CorrectionsMatchTheIntegrals) {
  // Long range: every atom from the start adds, atoms above 2.0 amu (with
  // FAST-WATER: of the correction class) count. Anti-taper: atoms above
  // 1.9 amu, before the fast water, add; all atoms above 1.9 amu count.
  const std::vector<CorrectionCase> cases = {
      {0, {1, 2, 3, 4, 5}, 3, {1, 2, 4, 5}, 4},
      {4, {4, 5}, 1, {1, 2}, 4},
  };
  const auto long_integrals = longRangeIntegrals();
  const auto anti_integrals = antiTaperIntegrals();
  for (const CorrectionCase& c : cases) {
    prepare(c.fast_water_first);
    vlt::engine::kvdw(e());
    Correction long_range, anti;
    // The list is numbered from 1 and kAtoms from 0; the atom's class then picks its pair with
    // correction class 1.
    for (int i : c.long_atoms) addPlain(long_range, kWithClass1[at(kAtoms[at(i - 1)].atom_class)], long_integrals);
    for (int i : c.anti_atoms) addPlain(anti, kWithClass1[at(kAtoms[at(i - 1)].atom_class)], anti_integrals);
    ASSERT_NE(long_range.energy, 0.0);
    expectCorrections(long_range, c.long_count, anti, c.anti_count,
                      "FAST-WATER " + std::to_string(c.fast_water_first));
  }
}

TEST_F(VdwCorrectionTest, MutatedAtomsTakeTheSoftCorePair) {
  // Atom 1 mutates in (van der Waals coupling 0.5), atom 2 mutates out
  // (0.25); alpha 0.5 gives the soft-core terms 0.5 (1 - L)^2.
  prepare(0);
  auto& m = e().mutation_ranges;
  // The three ranges are the atoms mutating in, those mutating out and the rest.
  m.first_atom = {1, 2, 3};
  m.last_atom = {1, 2, 5};
  auto& fe = e().free_energy_state;
  fe.coupling[2] = 0.5;
  fe.coupling[3] = 0.25;
  // Worked from 0.5 (1 - L)^2: 0.125 for L = 0.5 and 0.28125 for L = 0.25. The column matches the
  // coupling index, 2 for in and 3 for out.
  fe.softcore_table[7][2] = 0.5 * 0.25;
  fe.softcore_table[7][3] = 0.5 * 0.75 * 0.75;
  vlt::engine::kvdw(e());
  Correction anti;
  addMutated(anti, kWithClass1[1], 0.5, 0.125);
  addMutated(anti, kWithClass1[3], 0.25, 0.28125);
  const auto integrals = antiTaperIntegrals();
  // These are atoms 4 and 5. Atom 3 is also in the unmutated range but at mass 1.008 is too light
  // to add, and the count of 4 still includes the two mutated atoms.
  addPlain(anti, kWithClass1[1], integrals);
  addPlain(anti, kWithClass1[2], integrals);
  const auto& s = e().cutoff_settings;
  EXPECT_NEAR(s.anti_taper_energy_correction, 2.0 * kPi * 4 * anti.energy, 1e-9 * std::abs(anti.energy));
  EXPECT_NEAR(s.anti_taper_virial_correction, 8.0 * kPi * 4 * anti.virial, 1e-9 * std::abs(anti.virial));
}

TEST_F(VdwCorrectionTest, FullyCoupledMutatedAtomsCorrectAsPlainOnes) {
  prepare(0);
  vlt::engine::kvdw(e());
  // Copied by value, because the next prepare() replaces the engine these settings live in.
  const auto plain = e().cutoff_settings;
  ASSERT_NE(plain.anti_taper_energy_correction, 0.0);

  // The default couplings: van der Waals in 1.0 (no soft core), out 0.0.
  prepare(0);
  // Atoms 1 and 2 mutate in. Atoms count from 1, so the range 0 to 0 for mutating out holds none.
  e().mutation_ranges.first_atom = {1, 0, 3};
  e().mutation_ranges.last_atom = {2, 0, 5};
  vlt::engine::kvdw(e());
  const auto& coupled = e().cutoff_settings;
  EXPECT_NEAR(coupled.anti_taper_energy_correction, plain.anti_taper_energy_correction,
              1e-9 * std::abs(plain.anti_taper_energy_correction));
  EXPECT_NEAR(coupled.anti_taper_virial_correction, plain.anti_taper_virial_correction,
              1e-9 * std::abs(plain.anti_taper_virial_correction));

  // Mutated out at coupling 0.0 the same atoms add nothing, but still count.
  prepare(0);
  e().mutation_ranges.first_atom = {0, 1, 3};
  e().mutation_ranges.last_atom = {0, 2, 5};
  vlt::engine::kvdw(e());
  Correction anti;
  const auto integrals = antiTaperIntegrals();
  // Only atoms 4 and 5 are left to add, yet the factor below stays 4 because atoms 1 and 2 are
  // still counted.
  addPlain(anti, kWithClass1[1], integrals);
  addPlain(anti, kWithClass1[2], integrals);
  const auto& out = e().cutoff_settings;
  EXPECT_NEAR(out.anti_taper_energy_correction, 2.0 * kPi * 4 * anti.energy, 1e-9 * std::abs(anti.energy));
  EXPECT_NEAR(out.anti_taper_virial_correction, 8.0 * kPi * 4 * anti.virial, 1e-9 * std::abs(anti.virial));
}

TEST_F(VdwCorrectionTest, AMutatedPairWithoutRadiusAddsNothing) {
  prepare(0);
  setClass(e(), 4, 0.0, 0.2);
  // Replaces the five atoms from prepare(). The fast-water start of 6 remains beyond the last
  // atom, so fast water stays off.
  setAtoms(e(), {{4, 12.0}, {1, 12.0}});
  // The mutated atom 1 now pairs class 4 with itself, at a radius of 0 + 0, where the soft-core
  // term would divide by zero. It must add nothing but still count.
  e().cutoff_settings.anti_taper_integer = 4;
  e().mutation_ranges.first_atom = {1, 0, 2};
  e().mutation_ranges.last_atom = {1, 0, 2};
  vlt::engine::kvdw(e());
  Correction anti;
  // What remains is atom 2, class 1 against class 4: radius 1.9 + 0 and depth sqrt(0.1 * 0.2).
  addPlain(anti, {1.9, std::sqrt(0.02)}, antiTaperIntegrals());
  const auto& s = e().cutoff_settings;
  EXPECT_NEAR(s.anti_taper_energy_correction, 2.0 * kPi * 2 * anti.energy, 1e-9 * std::abs(anti.energy));
  EXPECT_NEAR(s.anti_taper_virial_correction, 8.0 * kPi * 2 * anti.virial, 1e-9 * std::abs(anti.virial));
}

}  // namespace
