/*
 * Feeds single parameter-file lines to prmkey and checks which engine settings they change. The
 * fixture pads each line to 80 characters, and one table pairing term keywords with their switches
 * drives both the settings made before a line and the lists expected after it. Numeric and pair
 * settings are reached through small accessor functions, because they sit in different structs of
 * the engine. The Born-radius flag stays outside the table, since the term keywords must leave it
 * alone.
 */
#include "engine/setup/forcefield_keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::FixedText;
using vlt::engine::PotentialSwitches;
using vlt::engine::TermSettings;
using vlt::engine::VdwSettings;

struct TermCase {
  std::string keyword;
  int PotentialSwitches::*flag;
};

// The row order matters: termsOn and allBut both walk this table from the top, so their results
// compare as vectors without sorting. Lists written by hand, such as VDWTERM before CHARGETERM,
// must follow the same order, with BORN last.
const std::vector<TermCase> kTerms = {
    {"BONDTERM", &PotentialSwitches::bond},
    {"ANGLETERM", &PotentialSwitches::angle},
    {"STRBNDTERM", &PotentialSwitches::stretch_bend},
    {"UREYTERM", &PotentialSwitches::urey},
    {"ANGANGTERM", &PotentialSwitches::angle_angle},
    {"OPBENDTERM", &PotentialSwitches::opbend},
    {"OPDISTTERM", &PotentialSwitches::opdist},
    {"IMPROPTERM", &PotentialSwitches::improper},
    {"IMPTORSTERM", &PotentialSwitches::imptors},
    {"TORSIONTERM", &PotentialSwitches::torsion},
    {"STRTORTERM", &PotentialSwitches::stretch_torsion},
    {"TORTORTERM", &PotentialSwitches::torsion_torsion},
    {"VDWTERM", &PotentialSwitches::vdw},
    {"CHARGETERM", &PotentialSwitches::charge},
    {"CHGDPLTERM", &PotentialSwitches::charge_dipole},
    {"DIPOLETERM", &PotentialSwitches::dipole},
    {"MPOLETERM", &PotentialSwitches::multipole},
    {"POLARIZETERM", &PotentialSwitches::polarization},
    {"RXNFIELDTERM", &PotentialSwitches::reaction_field},
    {"SOLVATETERM", &PotentialSwitches::solvation},
    {"METALTERM", &PotentialSwitches::metal},
    {"RESTRAINTERM", &PotentialSwitches::restraint},
    {"EXTRATERM", &PotentialSwitches::extra},
};

class ForcefieldKeywordsTest : public vlt_test::EngineFixture {
 protected:
  void apply(const std::string& line) { vlt::engine::prmkey(e(), FixedText<80>(line).view()); }
  // Leaves the Born flag as it was; a test that depends on that flag has to set it itself.
  void setAllTerms(int value) {
    for (const TermCase& t : kTerms) e().potential_switches.*t.flag = value;
  }
  // The flags that are on, by keyword; the Born-radius flag as "BORN".
  std::vector<std::string> termsOn() {
    std::vector<std::string> on;
    for (const TermCase& t : kTerms) {
      if (e().potential_switches.*t.flag != 0) on.push_back(t.keyword);
    }
    if (e().potential_switches.born != 0) on.push_back("BORN");
    return on;
  }
  static std::vector<std::string> allBut(const std::string& keyword) {
    std::vector<std::string> on;
    for (const TermCase& t : kTerms) {
      if (t.keyword != keyword) on.push_back(t.keyword);
    }
    return on;
  }
};

// Each keyword is tried in three forms: NONE clears its own flag and no other, the bare keyword
// sets it to 1 again, and "only" clears the rest of the table but not its own flag. The Born flag
// is set once per keyword and must survive all three, since setAllTerms does not restore it.
TEST_F(ForcefieldKeywordsTest, TermSwitches) {
  for (const TermCase& t : kTerms) {
    SCOPED_TRACE(t.keyword);
    setAllTerms(1);
    e().potential_switches.born = 1;
    apply(t.keyword + " NONE");
    std::vector<std::string> expected = allBut(t.keyword);
    expected.push_back("BORN");
    EXPECT_EQ(termsOn(), expected);

    apply(t.keyword);
    EXPECT_EQ(e().potential_switches.*t.flag, 1);

    setAllTerms(1);
    apply(t.keyword + "   only");
    EXPECT_EQ(termsOn(), (std::vector<std::string>{t.keyword, "BORN"}));
  }
}

// The first four letters of the word decide, in either case: NoneOfThat counts as none and ONLYONE
// as only, while NON is too short and acts like any other word, which switches the term on. A
// comma before the word is passed over like a blank.
TEST_F(ForcefieldKeywordsTest, TheWordAfterATermSwitch) {
  struct Case {
    std::string line;
    int flag;
    std::vector<std::string> on_after;
  };
  const std::vector<Case> cases = {
      {"vdwterm none", 0, {}},
      {"VdwTerm NoneOfThat", 0, {}},
      {"VDWTERM NON", 1, {"VDWTERM", "CHARGETERM"}},
      {"VDWTERM ANYTHING", 1, {"VDWTERM", "CHARGETERM"}},
      {"VDWTERM 123", 1, {"VDWTERM", "CHARGETERM"}},
      {"VDWTERM ONLYONE", 1, {"VDWTERM"}},
      {"VDWTERM  , none", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    setAllTerms(0);
    e().potential_switches.charge = 1;
    // Starts from the opposite of the expected flag, so that a line without effect fails. For
    // VDWTERM NON the flag starts at 1 - 1 = 0 and must become 1 with the charge flag still on;
    // for ONLYONE the charge flag must go off.
    e().potential_switches.vdw = 1 - c.flag;
    apply(c.line);
    EXPECT_EQ(e().potential_switches.vdw, c.flag);
    if (c.flag == 1) {
      EXPECT_EQ(termsOn(), c.on_after);
    }
  }
}

TEST_F(ForcefieldKeywordsTest, ClearPotentialTermsKeepsTheBornFlag) {
  // Both values are tried, because a function that forced the flag to one fixed value would pass
  // with that value alone.
  for (const int born : {0, 1}) {
    setAllTerms(1);
    e().potential_switches.born = born;
    vlt::engine::clear_potential_terms(e());
    EXPECT_EQ(termsOn(), born == 1 ? std::vector<std::string>{"BORN"} : std::vector<std::string>{});
  }
}

TEST_F(ForcefieldKeywordsTest, Numbers) {
  struct Case {
    std::string keyword;
    double& (*field)(vlt::engine::Engine&);
  };
  const std::vector<Case> cases = {
      {"BONDUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.bond_unit; }},
      {"BOND-CUBIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.bond_cubic; }},
      {"BOND-QUARTIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.bond_quartic; }},
      {"ANGLEUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.angle_unit; }},
      {"ANGLE-CUBIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.angle_cubic; }},
      {"ANGLE-QUARTIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.angle_quartic; }},
      {"ANGLE-PENTIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.angle_pentic; }},
      {"ANGLE-SEXTIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.angle_sextic; }},
      {"STRBNDUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.stretch_bend_unit; }},
      {"UREYUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.urey_unit; }},
      {"UREY-CUBIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.urey_cubic; }},
      {"UREY-QUARTIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.urey_quartic; }},
      {"ANGANGUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.angle_angle_unit; }},
      {"OPBENDUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.opbend_unit; }},
      {"OPDISTUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.opdist_unit; }},
      {"IMPROPUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.improper_unit; }},
      {"IMPTORUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.imptors_unit; }},
      {"TORSIONUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.torsion_unit; }},
      {"STRTORUNIT", [](vlt::engine::Engine& e) -> double& { return e.term_settings.stretch_torsion_unit; }},
      {"DIELECTRIC", [](vlt::engine::Engine& e) -> double& { return e.term_settings.dielectric; }},
      {"CHG-SCALE", [](vlt::engine::Engine& e) -> double& { return e.term_settings.charge_scale; }},
      {"A-EXPTERM", [](vlt::engine::Engine& e) -> double& { return e.vdw_settings.exp_a; }},
      {"B-EXPTERM", [](vlt::engine::Engine& e) -> double& { return e.vdw_settings.exp_b; }},
      {"C-EXPTERM", [](vlt::engine::Engine& e) -> double& { return e.vdw_settings.exp_c; }},
      {"GAMMA-HALGREN", [](vlt::engine::Engine& e) -> double& { return e.vdw_settings.gamma_halgren; }},
      {"DELTA-HALGREN", [](vlt::engine::Engine& e) -> double& { return e.vdw_settings.delta_halgren; }},
      {"VDW-SCALE", [](vlt::engine::Engine& e) -> double& { return e.vdw_settings.vdw_scale; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    // A new engine per row keeps earlier rows from showing through. The reference below must be
    // taken after this step, or it would point into the engine just replaced.
    engine_ = vlt::engine::makeEngine(host_);
    double& field = c.field(e());
    field = 7.0;
    // None of these four lines may move the 7.0: a word that is no number, no value at all, a
    // longer keyword that merely begins with this one, and a comma before the number, which makes
    // the first value a null one although 3.0 follows.
    apply(c.keyword + " seven");
    apply(c.keyword);
    apply(c.keyword + "X 3.0");
    apply(c.keyword + " , 3.0");
    EXPECT_EQ(field, 7.0);
    // An exponent written with d is accepted. In the line after it just the first number counts,
    // and 9.0 is ignored.
    apply(c.keyword + "  -2.5d0");
    EXPECT_EQ(field, -2.5);
    apply(c.keyword + " 0.125, 9.0");
    EXPECT_EQ(field, 0.125);
  }
}

// Words are stored in capitals and cut to the width of their field: buckingham-extended keeps 13
// characters, sigmas keeps 5. A leading digit is skipped, so 2geometric gives GEOMETRIC, and a
// comma ends the word. With no word, or digits alone, the field keeps its old value, here RADIUS.
TEST_F(ForcefieldKeywordsTest, Words) {
  VdwSettings& vdw = e().vdw_settings;
  vdw.radius_size.assign("RADIUS");
  apply("forcefield   my-field");
  apply("BONDTYPE morse");
  apply("vdwtype buckingham-extended");
  apply("RADIUSTYPE sigmas");
  apply("RADIUSRULE 2geometric");
  apply("EPSILONRULE hhg,cubic");
  apply("GAUSSTYPE lj-4");
  apply("RADIUSSIZE");
  apply("RADIUSSIZE 12");
  EXPECT_EQ(e().forcefield_tables.forcefield.view(), "MY-FIELD            ");
  EXPECT_EQ(e().term_settings.bond_type, FixedText<8>("MORSE"));
  EXPECT_EQ(vdw.vdw_type, FixedText<13>("BUCKINGHAM-EX"));
  EXPECT_EQ(vdw.radius_type, FixedText<5>("SIGMA"));
  EXPECT_EQ(vdw.radius_rule, FixedText<10>("GEOMETRIC"));
  EXPECT_EQ(vdw.epsilon_rule, FixedText<10>("HHG"));
  EXPECT_EQ(vdw.gauss_type, FixedText<8>("LJ-4"));
  EXPECT_EQ(vdw.radius_size, FixedText<8>("RADIUS"));
}

TEST_F(ForcefieldKeywordsTest, PairUse) {
  struct Case {
    std::string keyword;
    int& (*field)(vlt::engine::Engine&);
  };
  const std::vector<Case> cases = {
      {"VDW-12-USE", [](vlt::engine::Engine& e) -> int& { return e.vdw_settings.vdw_use12; }},
      {"VDW-13-USE", [](vlt::engine::Engine& e) -> int& { return e.vdw_settings.vdw_use13; }},
      {"VDW-14-USE", [](vlt::engine::Engine& e) -> int& { return e.vdw_settings.vdw_use14; }},
      {"CHG-12-USE", [](vlt::engine::Engine& e) -> int& { return e.term_settings.charge_use12; }},
      {"CHG-13-USE", [](vlt::engine::Engine& e) -> int& { return e.term_settings.charge_use13; }},
      {"CHG-14-USE", [](vlt::engine::Engine& e) -> int& { return e.term_settings.charge_use14; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    int& field = c.field(e());
    // Zero is a value that none of the three forms stores, so the first check proves a write. The
    // word none gives 1; the bare keyword and another word both give -1.
    field = 0;
    apply(c.keyword);
    EXPECT_EQ(field, -1);
    apply(c.keyword + " none");
    EXPECT_EQ(field, 1);
    apply(c.keyword + " yes");
    EXPECT_EQ(field, -1);
  }
}

// The word none does not switch these off: the flag is still set to 1, and one already set stays
// set.
TEST_F(ForcefieldKeywordsTest, FlagsWithoutAnOffForm) {
  TermSettings& s = e().term_settings;
  for (const char* line : {"MM2-STRBND", "neutral-groups", "NEIGHBOR-GROUPS none"}) apply(line);
  EXPECT_EQ(s.mm2_stretch_bend, 1);
  EXPECT_EQ(s.neutral_groups, 1);
  EXPECT_EQ(s.neighbor_groups, 1);
  apply("NEUTRAL-GROUPS NONE");
  EXPECT_EQ(s.neutral_groups, 1);
}

// A keyword must match as a whole word, so EXTRATERMS and BONDUNITS are ignored, as are a blank
// line and one that starts with #. The last check relies on a new engine holding 0 in vdw_use14.
TEST_F(ForcefieldKeywordsTest, OtherWordsChangeNothing) {
  setAllTerms(0);
  e().term_settings.dielectric = 4.0;
  e().term_settings.bond_unit = 1.0;
  for (const char* line : {"EXTRATERMS", "# VDWTERM", "  ", "BONDUNITS 2.0", "DIELECTRIC-X 9", "VDW-14-USES"}) {
    apply(line);
  }
  EXPECT_EQ(termsOn(), std::vector<std::string>{});
  EXPECT_EQ(e().term_settings.dielectric, 4.0);
  EXPECT_EQ(e().term_settings.bond_unit, 1.0);
  EXPECT_EQ(e().vdw_settings.vdw_use14, 0);
}

// An unreadable number and an unknown keyword are both passed over in silence.
TEST_F(ForcefieldKeywordsTest, NothingIsWrittenToTheLog) {
  openLog();
  for (const TermCase& t : kTerms) apply(t.keyword + " only");
  apply("BONDUNIT x");
  apply("UNKNOWN-WORD 3");
  EXPECT_EQ(log(), "");
}

}  // namespace
