/*
 * Checks how kbond fills the bond tables from key lines and then gives each bond in the system a
 * force constant and an ideal length. A test builds a system with smallSystem or sharedSystem, may
 * alter the parameter tables, calls kbond, and then compares the bond list, the tables, the abort
 * switch and the log. The order matters: kbond works on the tables and key lines as they stand
 * when it is called. The cases follow the lookup from plain and ring tables, through
 * electronegativity corrections, to full tables and refused classes.
 */
#include "engine/setup/valence_parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/setup/valence_fixture.h"

namespace {

using vlt::engine::kbond;
using vlt_test::AtomKind;
using vlt_test::Bond;

// Headings are compared character by character. The bond heading appears only when a bond key line
// is echoed: an ELECTNEG line alone gives a log that starts with the electronegativity heading.
const std::string kBondHeading =
    "\n Additional Bond Stretching Parameters :\n\n     Atom Classes         K(S)      Length\n\n";
const std::string kElectnegHeading =
    "\n Additional Electronegativity Parameters :\n\n     Atom Classes                  dLength\n\n";
const std::string kUndefinedHeading =
    "\n Undefined Bond Stretching Parameters :\n\n Type             Atom Names           Atom Classes\n\n";

// The atom number is ignored, so every atom gets the default kind. The tests rely on that default
// being class 1, which is why keys such as "BOND 1 1" match these atoms.
AtomKind carbon(int) { return {}; }

// Gives the closed ring over consecutive atoms; ring(4001, 5) covers atoms 4001 to 4005 and
// includes the closing bond 4001-4005. Callers append further bonds to the result to make branches
// or fused rings.
std::vector<Bond> ring(int first, int size) {
  std::vector<Bond> bonds;
  vlt_test::addRing(bonds, first, size);
  return bonds;
}

// Lets tests name a bond by its two atoms instead of its place in the bond list, so that
// expectations do not depend on the order in which bonds were found.
class BondParametersTest : public vlt_test::ValenceFixture {
 protected:
  double forceConstant(int a, int b) {
    return e().bond_list.force_constant[static_cast<std::size_t>(bondBetween(a, b))];
  }
  double idealLength(int a, int b) { return e().bond_list.ideal_length[static_cast<std::size_t>(bondBetween(a, b))]; }
};

TEST_F(BondParametersTest, KeyLinesAreEchoedAndStoredByClassPair) {
  // There are no atoms or bonds, so the log and the tables show the handling of key lines alone.
  // BONDX and BOND6 must leave no echo and no entry, while the lower-case bond4 must work like
  // BOND4.
  smallSystem(0, {}, carbon,
              {"BOND 5 3 300.0 1.25", "bond4 2 2 245.5 1.55", "BONDX 1 1 1.0 1.0", "BOND6 1 1 1.0 1.0",
               "BOND3 12 9 200 1.25", "BOND5 7 8 abc 1.4", "ELECTNEG 3 2 1 -0.01"});
  auto& t = e().forcefield_tables;
  // The table already holds the pair 3-5 when the key line "BOND 5 3" arrives. Its classes are
  // sorted into the key 003005, which finds entry 1, so the values change from 260.0 and 1.5 to
  // 300.0 and 1.25 and the length stays 2.
  t.bond.entry(1) = {vlt::engine::FixedText<6>("003005"), {260.0, 1.5}};
  t.bond.entry(2) = {vlt::engine::FixedText<6>("001002"), {100.0, 1.0}};
  kbond(e());

  // The echo shows the classes in the order written, 5 then 3, although the stored key is sorted.
  // The unreadable "abc" zeroes both values of its line, so the valid 1.4 after it is lost too.
  EXPECT_EQ(log(), kBondHeading +
                       "         5   3         300.000      1.2500\n"
                       "         2   2         245.500      1.5500   4-Ring\n"
                       "        12   9         200.000      1.2500   3-Ring\n"
                       "         7   8           0.000      0.0000   5-Ring\n" +
                       kElectnegHeading + "       3   2   1                   -0.0100\n");
  // The key line replaced the file's entry in place.
  EXPECT_EQ(t.bond.length(), 2);
  EXPECT_EQ(t.bond.entry(1).key.str(), "003005");
  EXPECT_EQ(t.bond.entry(1).values.force_constant, 300.0);
  EXPECT_EQ(t.bond.entry(1).values.ideal_length, 1.25);
  EXPECT_EQ(t.bond4.entry(1).key.str(), "002002");
  EXPECT_EQ(t.bond3.entry(1).key.str(), "009012");
  EXPECT_EQ(t.bond5.entry(1).key.str(), "007008");
  EXPECT_EQ(t.bond5.entry(1).values.ideal_length, 0.0);
  // An electronegativity key keeps the written order 3-2-1, unlike a bond key, because its first
  // two classes name the bond to correct and the third the substituent.
  EXPECT_EQ(t.electneg.entry(1).key.str(), "003002001");
  EXPECT_EQ(t.electneg.entry(1).values.correction, -0.01);
  EXPECT_EQ(e().output_switches.abort, 0);
  // With no bonds in the system the bond term ends switched off, even though the tables hold
  // entries.
  EXPECT_EQ(e().potential_switches.bond, 0);
}

TEST_F(BondParametersTest, SharedSystemTakesRingAndPlainParameters) {
  sharedSystem();
  kbond(e());

  // Hand-derived from the shared parameter file: ring bonds take the ring
  // tables, the CH3 branch of the cyclopropane and the six-ring take BOND,
  // and the six C-C-H angles of ethane each shorten its C-C bond by 0.0625.
  const std::pair<double, double> plain{260.0, 1.5};
  // The four carbon sets differ in force constant, so a bond that took its values from the wrong
  // table shows up even where the lengths are equal.
  const std::pair<double, double> three{230.0, 1.5};
  const std::pair<double, double> four{240.0, 1.5625};
  const std::pair<double, double> five{250.0, 1.5};
  const std::pair<double, double> water{450.0, 0.9572};
  const std::pair<double, double> ch{340.0, 1.09375};
  // Bond 29-30 shows the correction at work: the shared length 1.5 less six times 0.0625 is 1.125.
  // These steps are exact in binary, so the loop below can compare with EXPECT_EQ.
  const std::map<Bond, std::pair<double, double>> expected = {
      {{1, 2}, three},   {{1, 3}, three},   {{2, 3}, three},   {{1, 4}, plain},   {{5, 6}, four},
      {{5, 8}, four},    {{6, 7}, four},    {{7, 8}, four},    {{9, 10}, five},   {{9, 13}, five},
      {{10, 11}, five},  {{11, 12}, five},  {{12, 13}, five},  {{14, 15}, plain}, {{14, 19}, plain},
      {{15, 16}, plain}, {{16, 17}, plain}, {{17, 18}, plain}, {{18, 19}, plain}, {{20, 21}, water},
      {{20, 22}, water}, {{23, 24}, water}, {{23, 25}, water}, {{26, 28}, plain}, {{27, 28}, plain},
      {{29, 30}, {310.0, 1.125}},           {{29, 31}, ch},    {{29, 32}, ch},    {{29, 33}, ch},
      {{30, 34}, ch},    {{30, 35}, ch},    {{30, 36}, ch},    {{37, 41}, plain}, {{38, 40}, plain},
      {{40, 41}, plain},
  };
  // Equal counts, together with a lookup of each expected pair, leave no room for an extra bond.
  // The assertion stops the test before the lookups if the list has another size.
  ASSERT_EQ(e().bond_list.count, static_cast<int>(expected.size()));
  for (const auto& [bond, values] : expected) {
    EXPECT_EQ(forceConstant(bond.first, bond.second), values.first) << bond.first << "-" << bond.second;
    EXPECT_EQ(idealLength(bond.first, bond.second), values.second) << bond.first << "-" << bond.second;
  }
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(e().potential_switches.bond, 1);
  // No key line is echoed and no bond is undefined, so not even a heading may be written.
  EXPECT_EQ(log(), "");
}

// One small system of class 1 atoms, its key lines, and the bond whose parameters are looked at. A
// force constant of 0.0 goes with a non-empty label in "listed".
struct RingCase {
  std::string label;
  int atoms;
  std::vector<Bond> bonds;
  std::vector<std::string> keys;
  Bond bond;
  double force_constant;
  std::string listed;  // the label of an undefined listing, or empty
};

// The smallest ring that holds a bond picks the table. If that ring table has any entries, it
// alone decides, and a missing key leaves the bond undefined even when BOND has the pair. If the
// ring table is empty, the bond falls back to BOND, as the case "3-ring, BOND3 empty" shows with
// 100.0.
TEST_F(BondParametersTest, RingBondsUseOnlyTheirRingTable) {
  // Each table has its own force constant for the pair 1-1, so the number found tells which table
  // was used: 30.0 means BOND3, 100.0 means BOND.
  const std::vector<std::string> all = {"BOND 1 1 100.0 1.5", "BOND3 1 1 30.0 1.5", "BOND4 1 1 40.0 1.5",
                                        "BOND5 1 1 50.0 1.5"};
  // Bond 1-4 touches the ring with one end only, so it must count as a plain bond and get 100.0.
  std::vector<Bond> methylcyclopropane = ring(1, 3);
  methylcyclopropane.emplace_back(1, 4);
  // Bicyclobutane: bond 1-2 lies in the 3-ring 1-2-3 and the 4-ring 1-2-3-4.
  std::vector<Bond> bicyclobutane = ring(1, 4);
  // The diagonal 1-3 splits the four-ring into the triangles 1-2-3 and 1-3-4.
  bicyclobutane.emplace_back(1, 3);
  const std::vector<RingCase> cases = {
      {"3-ring, BOND3 without its key", 3, ring(1, 3), {"BOND 1 1 100.0 1.5", "BOND3 2 2 30.0 1.5"}, {1, 2}, 0.0,
       "3-Ring"},
      {"3-ring, BOND3 empty", 3, ring(1, 3), {"BOND 1 1 100.0 1.5"}, {1, 2}, 100.0, ""},
      {"3-ring, all tables", 3, ring(1, 3), all, {2, 3}, 30.0, ""},
      {"exocyclic bond of a 3-ring", 4, methylcyclopropane, all, {1, 4}, 100.0, ""},
      {"4-ring, BOND4 without its key", 4, ring(1, 4), {"BOND 1 1 100.0 1.5", "BOND4 2 2 40.0 1.5"}, {1, 2}, 0.0,
       "4-Ring"},
      {"4-ring, all tables", 4, ring(1, 4), all, {1, 4}, 40.0, ""},
      {"3-ring before 4-ring", 4, bicyclobutane, all, {1, 2}, 30.0, ""},
      {"3-ring decides though BOND4 has the key", 4, bicyclobutane,
       {"BOND 1 1 100.0 1.5", "BOND3 2 2 30.0 1.5", "BOND4 1 1 40.0 1.5"}, {1, 2}, 0.0, "3-Ring"},
      {"5-ring, BOND5 without its key", 5, ring(1, 5), {"BOND 1 1 100.0 1.5", "BOND5 2 2 50.0 1.5"}, {1, 2}, 0.0,
       "5-Ring"},
      {"5-ring beyond atom 4000", 4005, ring(4001, 5), all, {4001, 4005}, 50.0, ""},
      {"6-ring", 6, ring(1, 6), all, {3, 4}, 100.0, ""},
      {"chain in a system without rings", 3, {{1, 2}, {2, 3}}, all, {1, 2}, 100.0, ""},
  };
  for (const RingCase& c : cases) {
    smallSystem(c.atoms, c.bonds, carbon, c.keys);
    kbond(e());
    EXPECT_EQ(forceConstant(c.bond.first, c.bond.second), c.force_constant) << c.label;
    // An undefined bond raises the abort switch; the fallback to BOND from an empty ring table
    // must not.
    EXPECT_EQ(e().output_switches.abort, c.listed.empty() ? 0 : 1) << c.label;
    const std::string text = log();
    if (!c.listed.empty()) {
      // The leading line break and the blanks after the label tie the match to a row of the
      // undefined listing. The echo of a BOND3 key line also contains "3-Ring", but at the end of
      // its line, so it cannot satisfy this search.
      EXPECT_NE(text.find("\n " + c.listed + "     "), std::string::npos) << c.label << text;
    }
  }
}

TEST_F(BondParametersTest, UndefinedBondsAreListedOnceUnderOneHeading) {
  // Bonds 4-5 and 6-7 stand apart from the ring, so they are looked up as plain bonds in a BOND
  // table that has no key for them.
  std::vector<Bond> bonds = ring(1, 3);
  bonds.insert(bonds.end(), {{4, 5}, {6, 7}});
  // The fields are class, element and name. Atom 4 has class 2 and element 7, and the listing
  // prints the class, 2.
  const std::function<AtomKind(int)> kinds = [](int atom) -> AtomKind {
    switch (atom) {
      case 4: return {2, 7, "N"};
      case 5: return {7, 8, "O"};
      case 7: return {3, 0, "X"};  // unknown element: its bond stays silent
      default: return {};
    }
  };
  // The single BOND3 entry is for the pair 2-2. It makes the three-ring table non-empty, so the
  // 1-1 ring bonds are reported missing instead of falling back to BOND.
  smallSystem(7, bonds, kinds, {"BOND3 2 2 30.0 1.5"});
  kbond(e());

  // Each undefined bond has its own row: the three ring bonds share the class pair 1-1 and are
  // still listed separately. Bond 6-7 lacks parameters as well but gets no row.
  EXPECT_EQ(log(), kBondHeading + "         2   2          30.000      1.5000   3-Ring\n" + kUndefinedHeading +
                       " 3-Ring          1-C       2-C             1    1\n"
                       " 3-Ring          1-C       3-C             1    1\n"
                       " 3-Ring          2-C       3-C             1    1\n"
                       " Bond            4-N       5-O             2    7\n");
  EXPECT_EQ(e().output_switches.abort, 1);
  EXPECT_EQ(forceConstant(6, 7), 0.0);
  EXPECT_EQ(idealLength(6, 7), 0.0);
}

TEST_F(BondParametersTest, AnUnknownElementKeepsZeroParametersSilently) {
  // Atom 2 has element 0 and there are no key lines. One end with an unknown element is enough to
  // keep the bond out of the listing and the abort switch at 0.
  smallSystem(2, {{1, 2}}, [](int atom) -> AtomKind { return {atom, atom == 2 ? 0 : 6, "C"}; });
  kbond(e());
  EXPECT_EQ(forceConstant(1, 2), 0.0);
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(log(), "");
}

// A chain of four atoms, given by class and element, with the ideal length each of its three bonds
// should end up with.
struct ElectnegCase {
  std::string label;
  std::array<int, 4> classes;      // of the chain 1-2-3-4
  std::array<int, 4> elements;
  std::vector<std::string> lines;  // ELECTNEG key lines
  std::array<double, 3> lengths;   // bonds 1-2, 2-3, 3-4
};

// A key a-b-c corrects the a-b bond when c sits on b: on the chain 1-2-3-5, key "1 2 3 -0.01"
// gives bond 1-2 the length 1.5 - 0.01 = 1.49. If c is one atom further away, 0.4 of the value
// counts, giving 1.5 - 0.004 = 1.496, but nothing when that atom is hydrogen. Both effects add up:
// 1.5 - 0.01 - 0.004 = 1.486.
TEST_F(BondParametersTest, ElectronegativityShortensTheBondNearTheSubstituent) {
  const std::array<int, 4> carbons = {6, 6, 6, 6};
  // Only one entry acts on an angle. With "3 2 1 -0.02" first in the table, "1 2 3 -0.01" is not
  // applied to the same angle, so bond 2-3 becomes 1.48 and bond 1-2 stays at 1.5. The symmetric
  // 1-2-1 angle likewise changes one bond, not both.
  const std::vector<ElectnegCase> cases = {
      {"angle, key line in the order written", {1, 2, 3, 5}, carbons, {"ELECTNEG 1 2 3 -0.01"}, {1.49, 1.5, 1.5}},
      {"key line 3 2 1 corrects the 3-2 bond", {1, 2, 3, 5}, carbons, {"ELECTNEG 3 2 1 -0.01"}, {1.5, 1.49, 1.5}},
      {"the first entry in table order decides",
       {1, 2, 3, 5},
       carbons,
       {"ELECTNEG 3 2 1 -0.02", "ELECTNEG 1 2 3 -0.01"},
       {1.5, 1.48, 1.5}},
      {"symmetric angle corrects one bond", {1, 2, 1, 5}, carbons, {"ELECTNEG 1 2 1 -0.01"}, {1.49, 1.5, 1.5}},
      {"torsion substituent", {1, 2, 5, 3}, carbons, {"ELECTNEG 1 2 3 -0.01"}, {1.496, 1.5, 1.5}},
      {"torsion substituent hydrogen", {1, 2, 5, 3}, {6, 6, 6, 1}, {"ELECTNEG 1 2 3 -0.01"}, {1.5, 1.5, 1.5}},
      {"torsion from the far end", {1, 5, 2, 3}, carbons, {"ELECTNEG 3 2 1 -0.01"}, {1.5, 1.5, 1.496}},
      {"torsion from the far end, hydrogen", {1, 5, 2, 3}, {1, 6, 6, 6}, {"ELECTNEG 3 2 1 -0.01"}, {1.5, 1.5, 1.5}},
      {"angle and torsion add up", {1, 2, 3, 3}, carbons, {"ELECTNEG 1 2 3 -0.01"}, {1.486, 1.5, 1.5}},
      {"undefined bond starts from zero", {9, 2, 3, 5}, carbons, {"ELECTNEG 9 2 3 -0.01"}, {-0.01, 1.5, 1.5}},
  };
  // Every bond among classes 1, 2, 3 and 5 has length 1.5; class 9 has none.
  std::vector<std::string> bond_lines;
  const std::array<int, 4> known = {1, 2, 3, 5};
  for (std::size_t i = 0; i < known.size(); ++i) {
    // Starting at i gives each unordered pair once, equal classes included: ten lines for four
    // classes. The 3-3 line is needed by the case where the chain ends in two atoms of class 3.
    for (std::size_t j = i; j < known.size(); ++j) {
      bond_lines.push_back("BOND " + std::to_string(known[i]) + " " + std::to_string(known[j]) + " 100.0 1.5");
    }
  }
  for (const ElectnegCase& c : cases) {
    std::vector<std::string> keys = bond_lines;
    keys.insert(keys.end(), c.lines.begin(), c.lines.end());
    smallSystem(4, {{1, 2}, {2, 3}, {3, 4}}, [&c](int atom) -> AtomKind {
      // Atom numbers start at 1, the arrays of the case at 0.
      const auto k = static_cast<std::size_t>(atom - 1);
      return {c.classes[k], c.elements[k], "C"};
    }, keys);
    kbond(e());
    // The corrections are decimal fractions without an exact binary form, so a small tolerance is
    // needed here.
    EXPECT_NEAR(idealLength(1, 2), c.lengths[0], 1e-12) << c.label;
    EXPECT_NEAR(idealLength(2, 3), c.lengths[1], 1e-12) << c.label;
    EXPECT_NEAR(idealLength(3, 4), c.lengths[2], 1e-12) << c.label;
    // The text is dropped: the key lines are echoed in each of these cases, and this test looks at
    // lengths only.
    log();
  }
}

// One table to fill, two key lines for it, and a way to read the last entry back. The reader is a
// function because the tables differ in size and in the value they hold.
struct FullCase {
  std::string label;
  std::function<void(vlt::engine::ForcefieldTables&)> fill_table;
  std::vector<std::string> lines;  // a new key, then the key of the last entry
  std::string expected_log;
  std::function<double(const vlt::engine::ForcefieldTables&)> last_value;
  double replaced;
};

// A new key finds no room: its line is still echoed, then the message follows and the abort switch
// is set. The second line repeats the key of the last entry and must overwrite it in place, which
// shows that the search reaches the final slot, 500 for BOND and ELECTNEG and 100 for the ring
// tables.
TEST_F(BondParametersTest, AFullTableDropsNewKeysAndStillReplacesItsOwn) {
  using Tables = vlt::engine::ForcefieldTables;
  const std::string too_many = "\n KBOND   --  Too many ";
  const std::vector<FullCase> cases = {
      {"BOND", [](Tables& t) { vlt_test::fillTable(t.bond, "002003"); }, {"BOND 7 8 1.0 1.0", "BOND 3 2 5.0 2.0"},
       kBondHeading + "         7   8           1.000      1.0000\n" + too_many +
           "Bond Stretching Parameters\n         3   2           5.000      2.0000\n",
       [](const Tables& t) { return t.bond.entry(500).values.force_constant; }, 5.0},
      {"BOND5", [](Tables& t) { vlt_test::fillTable(t.bond5, "002003"); }, {"BOND5 7 8 1.0 1.0", "BOND5 3 2 5.0 2.0"},
       kBondHeading + "         7   8           1.000      1.0000   5-Ring\n" + too_many +
           "5-Ring Stretching Parameters\n         3   2           5.000      2.0000   5-Ring\n",
       [](const Tables& t) { return t.bond5.entry(100).values.force_constant; }, 5.0},
      {"BOND4", [](Tables& t) { vlt_test::fillTable(t.bond4, "002003"); }, {"BOND4 7 8 1.0 1.0", "BOND4 3 2 5.0 2.0"},
       kBondHeading + "         7   8           1.000      1.0000   4-Ring\n" + too_many +
           "4-Ring Stretching Parameters\n         3   2           5.000      2.0000   4-Ring\n",
       [](const Tables& t) { return t.bond4.entry(100).values.force_constant; }, 5.0},
      {"BOND3", [](Tables& t) { vlt_test::fillTable(t.bond3, "002003"); }, {"BOND3 7 8 1.0 1.0", "BOND3 3 2 5.0 2.0"},
       kBondHeading + "         7   8           1.000      1.0000   3-Ring\n" + too_many +
           "3-Ring Stretching Parameters\n         3   2           5.000      2.0000   3-Ring\n",
       [](const Tables& t) { return t.bond3.entry(100).values.force_constant; }, 5.0},
      {"ELECTNEG", [](Tables& t) { vlt_test::fillTable(t.electneg, "003002001"); }, {"ELECTNEG 7 8 9 -0.5", "ELECTNEG 3 2 1 -0.25"},
       kElectnegHeading + "       7   8   9                   -0.5000\n" +
           "\n KENEG   --  Too many Electronegativity Parameters\n" + "       3   2   1                   -0.2500\n",
       [](const Tables& t) { return t.electneg.entry(500).values.correction; }, -0.25},
  };
  for (const FullCase& c : cases) {
    smallSystem(0, {}, carbon, c.lines);
    // The table is filled after the system is built and before kbond reads the key lines, so that
    // the first of them already meets a full table.
    c.fill_table(e().forcefield_tables);
    kbond(e());
    EXPECT_EQ(log(), c.expected_log) << c.label;
    EXPECT_EQ(c.last_value(e().forcefield_tables), c.replaced) << c.label;
    // The switch stays at 1 although the second key line was accepted.
    EXPECT_EQ(e().output_switches.abort, 1) << c.label;
  }
}

// Classes 0 to 250 are accepted and 251 or a negative class is refused, in whichever position it
// stands. An accepted class takes three digits in the key, so "BOND 0 250" is stored as 000250.
TEST_F(BondParametersTest, ClassesOutsideTheTableRangeAreRefused) {
  struct ClassCase {
    std::string line;
    std::string refusal;  // empty: accepted under this key
    std::string key;
  };
  const std::string bond_refusal = "\n KBOND   --  Too many Atom Classes; Increase MAXCLASS\n";
  const std::string electneg_refusal = "\n KENEG   --  Too many Atom Classes; Increase MAXCLASS\n";
  const std::vector<ClassCase> cases = {
      {"BOND 251 1 1.0 1.0", bond_refusal, ""},
      {"BOND3 -1 2 1.0 1.0", bond_refusal, ""},
      {"BOND 0 250 1.0 1.0", "", "000250"},
      {"ELECTNEG 1 251 2 -0.01", electneg_refusal, ""},
      {"ELECTNEG -2 1 2 -0.01", electneg_refusal, ""},
      {"ELECTNEG 250 0 1 -0.01", "", "250000001"},
  };
  for (const ClassCase& c : cases) {
    smallSystem(0, {}, carbon, {c.line});
    kbond(e());
    const auto& t = e().forcefield_tables;
    // At most one of the three tables gets an entry from a single key line, so the joined text is
    // either that key or empty. For a refused line it proves that none of the three took anything.
    const std::string stored = t.bond.entry(1).key.str() + t.bond3.entry(1).key.str() + t.electneg.entry(1).key.str();
    EXPECT_EQ(stored, c.key) << c.line;
    EXPECT_EQ(e().output_switches.abort, c.refusal.empty() ? 0 : 1) << c.line;
    const std::string text = log();
    if (!c.refusal.empty()) {
      EXPECT_NE(text.find(c.refusal), std::string::npos) << c.line << text;
    }
  }
}

}  // namespace
