/*
 * Exercises kangle, which reads the angle key lines into the parameter tables, echoes them on the
 * log and then gives each angle of the system a force constant, an ideal angle and a type. Tests
 * build a system with smallSystem or sharedSystem, may write table entries directly, and then call
 * kangle; results are read from the angle list, the tables, the log and the abort switch. The
 * cases follow the choice between ring, general and Fourier tables, the choice of ideal angle by
 * hydrogen count, and the handling of undefined angles, full tables and classes out of range.
 */
#include "engine/setup/valence_parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/setup/class_keys.h"
#include "tests/engine/setup/valence_fixture.h"

namespace {

using vlt::engine::FixedText;
using vlt::engine::kangle;
using vlt_test::AtomKind;
using vlt_test::Bond;

// The headings are compared as part of whole logs, so their spaces and blank lines count.
const std::string kAngleHeading =
    "\n Additional Angle Bending Parameters :\n\n     Atom Classes         K(B)       Angle\n\n";
const std::string kFourierHeading =
    "\n Additional Fourier Angle Bending Parameters :\n\n"
    "     Atom Classes         K(B)       Shift      Period\n\n";
const std::string kUndefinedHeading =
    "\n Undefined Angle Bending Parameters :\n\n"
    " Type                  Atom Names                   Atom Classes\n\n";

// Gives each atom the default kind, which shows up as name C and class 1 in the undefined listing
// further down.
AtomKind carbon(int) { return {}; }

// Members are numbered in a row from first: ring(4001, 5) takes atoms 4001 to 4005, and 4001 has
// 4002 and 4005 as neighbours.
std::vector<Bond> ring(int first, int size) {
  std::vector<Bond> bonds;
  vlt_test::addRing(bonds, first, size);
  return bonds;
}

// The default, zeros with type HARMONIC, is also what an angle without parameters is expected to
// hold. For a Fourier angle, ideal is the shift and fold the period.
struct AngleResult {
  double force_constant = 0;
  double ideal = 0;
  double fold = 0;
  std::string type = "HARMONIC";
};

class AngleParametersTest : public vlt_test::ValenceFixture {
 protected:
  // The centre atom is the middle argument. The slot is 0 when the system has no such angle, and
  // the ASSERT then leaves only this helper, not the calling test, so the caller's later checks
  // still run.
  void expectAngle(int a, int b, int c, const AngleResult& expected, const std::string& label) {
    const int k = angleBetween(a, b, c);
    ASSERT_NE(k, 0) << label;
    const auto& list = e().angle_list;
    const auto slot = static_cast<std::size_t>(k);
    EXPECT_EQ(list.force_constant[slot], expected.force_constant) << label;
    EXPECT_EQ(list.ideal_angle[slot], expected.ideal) << label;
    EXPECT_EQ(list.fourier_fold[slot], expected.fold) << label;
    // The expected name passes through the eight-character text type first, so that FOURIER, with
    // seven letters, is compared in that form.
    EXPECT_EQ(list.type[slot].view(), FixedText<8>(expected.type).view()) << label;
  }
};

TEST_F(AngleParametersTest, KeyLinesAreEchoedPerIdealAngleAndFourierLinesAfterThem) {
  // With no atoms there are no angles to assign, so this test sees only the reading of the key
  // lines. ANGLEX is no keyword and must leave no trace in the log or the tables.
  smallSystem(0, {}, carbon,
              {"ANGLEF 1 3 2 20.0 180.0 2.0", "ANGLE 3 2 1 50.0 109.5", "angle 1 2 1 50.0 109.5 0.0 108.0",
               "ANGLE5 2 2 2 50.0 104.0", "ANGLE3 2 3 2 40.0 60.0 61.0 62.0", "ANGLEX 1 1 1 1.0 1.0",
               "ANGLEF 4 4 4 1.5 0.0 3.0"});
  auto& t = e().forcefield_tables;
  // Written before kangle runs, this entry plays the part of the parameter file: the key lines
  // must be added behind it, as entries 2 and 3.
  t.angle.entry(1) = {FixedText<9>("009009009"), {10.0, {100.0, 0.0, 0.0}}};
  kangle(e());

  // The echo keeps the classes in the order typed, 3 2 1, although the stored key is sorted. An
  // ideal angle of 0.0 gets no line, so "109.5 0.0 108.0" prints only the lines for 0 and 2
  // hydrogens. ANGLEF comes first among the keys but its echo waits for the second heading.
  EXPECT_EQ(log(), kAngleHeading +
                       "       3   2   1        50.000     109.500\n"
                       "       1   2   1        50.000     109.500   0-H's\n"
                       "       1   2   1        50.000     108.000   2-H's\n"
                       "       2   2   2        50.000     104.000   5-Ring\n"
                       "       2   3   2        40.000      60.000   3-Ring   0-H's\n"
                       "       2   3   2        40.000      61.000   3-Ring   1-H's\n"
                       "       2   3   2        40.000      62.000   3-Ring   2-H's\n" +
                       kFourierHeading +
                       "       1   3   2        20.000     180.000       2.000\n"
                       "       4   4   4         1.500       0.000       3.000\n");
  // Keys with the end classes in ascending order; single ideal angles
  // serve every hydrogen count, the file's entry as much as the key line's.
  using Ideal = std::array<double, 3>;
  EXPECT_EQ(t.angle.length(), 3);
  EXPECT_EQ(t.angle.entry(1).values.ideal, (Ideal{100.0, 100.0, 100.0}));
  EXPECT_EQ(t.angle.entry(2).key.str(), "001002003");
  EXPECT_EQ(t.angle.entry(2).values.ideal, (Ideal{109.5, 109.5, 109.5}));
  EXPECT_EQ(t.angle.entry(3).key.str(), "001002001");
  // Two of the three angles are given here, so the zero between them stays; a value is copied to
  // the other places only when it is the first and sole one.
  EXPECT_EQ(t.angle.entry(3).values.ideal, (Ideal{109.5, 0.0, 108.0}));
  EXPECT_EQ(t.angle5.entry(1).values.ideal, (Ideal{104.0, 104.0, 104.0}));
  EXPECT_EQ(t.angle3.entry(1).key.str(), "002003002");
  EXPECT_EQ(t.angle3.entry(1).values.ideal, (Ideal{60.0, 61.0, 62.0}));
  EXPECT_EQ(t.anglef.entry(1).key.str(), "001003002");
  EXPECT_EQ(t.anglef.entry(1).values.fold, 2.0);
  EXPECT_EQ(t.anglef.entry(2).key.str(), "004004004");
  EXPECT_EQ(e().output_switches.abort, 0);
  // The system has no angles, so the potential is switched off even though parameters were read.
  EXPECT_EQ(e().potential_switches.angle, 0);
}

TEST_F(AngleParametersTest, SharedSystemTakesRingHydrogenAndFourierParameters) {
  sharedSystem();
  kangle(e());

  // Hand-derived from the shared parameter file. The CH3 branch of the
  // cyclopropane has only a Fourier record; the ethane C-C-H angles have
  // two further hydrogens on their centre and take the third ideal angle.
  const AngleResult three{40.0, 60.0};
  // Force constant 20, shift 180, period 2: the same three numbers that an ANGLEF line carries.
  const AngleResult branch{20.0, 180.0, 2.0, "FOURIER"};
  const AngleResult four{45.0, 88.0};
  const AngleResult five{50.0, 104.0};
  const AngleResult chain{60.0, 112.0};
  const AngleResult water{55.0, 104.52};
  const AngleResult cch{37.5, 109.5};
  const AngleResult hch{35.0, 109.5};
  // The atoms of each entry stand as end, centre, end.
  const std::map<std::tuple<int, int, int>, AngleResult> expected = {
      {{2, 1, 3}, three},  {{2, 1, 4}, branch}, {{3, 1, 4}, branch}, {{1, 2, 3}, three},  {{1, 3, 2}, three},
      {{6, 5, 8}, four},   {{5, 6, 7}, four},   {{6, 7, 8}, four},   {{5, 8, 7}, four},   {{10, 9, 13}, five},
      {{9, 10, 11}, five}, {{10, 11, 12}, five}, {{11, 12, 13}, five}, {{9, 13, 12}, five}, {{15, 14, 19}, chain},
      {{14, 15, 16}, chain}, {{15, 16, 17}, chain}, {{16, 17, 18}, chain}, {{17, 18, 19}, chain},
      {{14, 19, 18}, chain}, {{21, 20, 22}, water}, {{24, 23, 25}, water}, {{26, 28, 27}, chain},
      {{30, 29, 31}, cch}, {{30, 29, 32}, cch},  {{30, 29, 33}, cch},  {{31, 29, 32}, hch},  {{31, 29, 33}, hch},
      {{32, 29, 33}, hch}, {{29, 30, 34}, cch},  {{29, 30, 35}, cch},  {{29, 30, 36}, cch},  {{34, 30, 35}, hch},
      {{34, 30, 36}, hch}, {{35, 30, 36}, hch},  {{37, 41, 40}, chain}, {{38, 40, 41}, chain},
  };
  // Comparing the count first makes the map complete: an angle missing from the map would show
  // here, since the loop looks only at the angles it lists.
  ASSERT_EQ(e().angle_list.count, static_cast<int>(expected.size()));
  for (const auto& [atoms, result] : expected) {
    const auto [a, b, c] = atoms;
    expectAngle(a, b, c, result, std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c));
  }
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(e().potential_switches.angle, 1);
  EXPECT_EQ(log(), "");
}

struct Entry {
  std::array<int, 3> classes;
  double force_constant;
  std::array<double, 3> ideal;
};

struct HydrogenCase {
  std::string label;
  int hydrogens;  // on the centre besides the end atoms
  bool hydrogen_ends;
  std::vector<Entry> angles;   // ANGLE table entries, as the parameter file stores them
  std::vector<Entry> fourier;  // ANGLEF entries: force constant, shift, period
  AngleResult expected;
  bool listed;
};

// The further hydrogens on the centre, 0, 1 or 2, pick the first, second or third ideal angle.
// With 109.5, 108.0, 107.0 and two hydrogens the result is 107.0, and three hydrogens use the
// third as well. A zero in the chosen place means the entry does not apply: the search goes on to
// a later entry with the same key, then to the Fourier table, and the angle is listed as undefined
// if both fail.
TEST_F(AngleParametersTest, TheIdealAngleFollowsTheHydrogensOnTheCentre) {
  const Entry two_angles{{1, 2, 1}, 50.0, {109.5, 108.0, 0.0}};
  const Entry three_angles{{1, 2, 1}, 50.0, {109.5, 108.0, 107.0}};
  const Entry fourier{{1, 2, 1}, 20.0, {180.0, 2.0, 0.0}};
  const std::vector<HydrogenCase> cases = {
      {"no further hydrogen", 0, false, {two_angles}, {}, {50.0, 109.5}, false},
      {"one further hydrogen", 1, false, {two_angles}, {}, {50.0, 108.0}, false},
      {"two further hydrogens, no third angle", 2, false, {two_angles}, {}, {}, true},
      {"two further hydrogens, Fourier fall-back", 2, false, {two_angles}, {fourier}, {20.0, 180.0, 2.0, "FOURIER"},
       false},
      {"two further hydrogens", 2, false, {three_angles}, {}, {50.0, 107.0}, false},
      {"one ideal angle serves every count", 2, false, {{{1, 2, 1}, 50.0, {109.5, 0.0, 0.0}}}, {}, {50.0, 109.5},
       false},
      {"three further hydrogens take the angle for two", 3, false, {three_angles}, {}, {50.0, 107.0}, false},
      {"an entry without that angle is passed over", 2, false,
       {two_angles, {{1, 2, 1}, 40.0, {100.0, 101.0, 102.0}}}, {}, {40.0, 102.0}, false},
      {"hydrogen end atoms are not counted", 2, true, {{{5, 2, 5}, 30.0, {100.0, 101.0, 102.0}}}, {},
       {30.0, 102.0}, false},
  };
  for (const HydrogenCase& c : cases) {
    // Atom 1 is the centre and atoms 2 and 3 are the ends of the tested angle. Hydrogens follow
    // from atom 4, so two of them are atoms 4 and 5.
    std::vector<Bond> bonds = {{1, 2}, {1, 3}};
    for (int h = 4; h < 4 + c.hydrogens; ++h) bonds.emplace_back(1, h);
    const AtomKind hydrogen{5, 1, "H"};
    smallSystem(3 + c.hydrogens, bonds, [&c, &hydrogen](int atom) -> AtomKind {
      // The centre has class 2, carbon ends class 1 and hydrogens class 5. With hydrogen ends,
      // atoms 2 and 3 become class 5 too, and the tested angle then has the same key, 5 2 5, as
      // the angle between the further hydrogens.
      if (atom == 1) return {2, 6, "C"};
      if (atom <= 3 && !c.hydrogen_ends) return {1, 6, "C"};
      return hydrogen;
    });
    auto& t = e().forcefield_tables;
    // The other angles at the centre are defined, so only the one tested can be listed.
    std::vector<Entry> angles = c.angles;
    angles.push_back({{1, 2, 5}, 1.0, {90.0, 0.0, 0.0}});
    // Appended last on purpose of the order: the first entry that fits is used, so in the case
    // with hydrogen ends the case's own 5 2 5 entry gives 102.0 and this 90.0 is not reached.
    angles.push_back({{5, 2, 5}, 1.0, {90.0, 0.0, 0.0}});
    int k = 0;
    for (const Entry& entry : angles) {
      const auto [a, b, x] = entry.classes;
      // Entries are numbered from 1, hence the increment before use. The ideal angles go in
      // unaltered, so a single angle still has to be spread over the hydrogen counts by kangle.
      t.angle.entry(++k) = {vlt::engine::angleKey(a, b, x), {entry.force_constant, entry.ideal}};
    }
    k = 0;
    for (const Entry& entry : c.fourier) {
      const auto [a, b, x] = entry.classes;
      // For a Fourier entry the first two places of ideal are the shift and the period; the third
      // is not used.
      t.anglef.entry(++k) = {vlt::engine::angleKey(a, b, x), {entry.force_constant, entry.ideal[0], entry.ideal[1]}};
    }
    kangle(e());
    expectAngle(2, 1, 3, c.expected, c.label);
    EXPECT_EQ(e().output_switches.abort, c.listed ? 1 : 0) << c.label;
    const std::string text = log();
    if (c.listed) {
      // The label at the start of the line shows that the angle was listed as an ordinary one, not
      // as part of a ring.
      EXPECT_NE(text.find("\n Angle      "), std::string::npos) << c.label << text;
    }
  }
}

struct RingCase {
  std::string label;
  int atoms;
  std::vector<Bond> bonds;
  std::vector<std::string> keys;
  std::array<int, 3> angle;
  AngleResult expected;
  std::string listed;  // the label of an undefined listing, or empty
};

// A ring table with any entry takes over for angles in rings of its size. If ANGLE3 holds only 2 2
// 2, a 3-ring of class 1 stays undefined although ANGLE 1 1 1 would match, unless an ANGLEF entry
// fits. If ANGLE3 is empty, the same angle takes 100.0 and 110.0 from ANGLE. Larger rings, chains
// and angles that merely start from a ring use the general table.
TEST_F(AngleParametersTest, RingAnglesUseOnlyTheirRingTableThenFourier) {
  const std::vector<std::string> all = {"ANGLE 1 1 1 100.0 110.0", "ANGLE3 1 1 1 30.0 60.0",
                                        "ANGLE4 1 1 1 40.0 90.0", "ANGLE5 1 1 1 50.0 108.0"};
  // With a 5-ring elsewhere, so that the 5-ring table is in use: 3 is a 1-3
  // partner of the terminal 4 and would close a false 5-ring 2-1-4.
  std::vector<Bond> methylcyclopropane = ring(1, 3);
  methylcyclopropane.emplace_back(1, 4);
  // The separate 5-ring takes atoms 5 to 9, which is why its case below has nine atoms.
  vlt_test::addRing(methylcyclopropane, 5, 5);
  const std::vector<RingCase> cases = {
      {"3-ring, ANGLE3 without its key", 3, ring(1, 3), {"ANGLE 1 1 1 100.0 110.0", "ANGLE3 2 2 2 30.0 60.0"},
       {2, 1, 3}, {}, "3-Ring"},
      {"3-ring, ANGLE3 without its key, Fourier", 3, ring(1, 3),
       {"ANGLE 1 1 1 100.0 110.0", "ANGLE3 2 2 2 30.0 60.0", "ANGLEF 1 1 1 20.0 180.0 3.0"}, {2, 1, 3},
       {20.0, 180.0, 3.0, "FOURIER"}, ""},
      {"3-ring, ANGLE3 empty", 3, ring(1, 3), {"ANGLE 1 1 1 100.0 110.0"}, {2, 1, 3}, {100.0, 110.0}, ""},
      {"3-ring, all tables", 3, ring(1, 3), all, {1, 2, 3}, {30.0, 60.0}, ""},
      {"angle off a 3-ring with a terminal end", 9, methylcyclopropane, all, {2, 1, 4}, {100.0, 110.0}, ""},
      {"4-ring, ANGLE4 without its key", 4, ring(1, 4), {"ANGLE 1 1 1 100.0 110.0", "ANGLE4 2 2 2 40.0 90.0"},
       {2, 1, 4}, {}, "4-Ring"},
      {"4-ring, all tables", 4, ring(1, 4), all, {2, 1, 4}, {40.0, 90.0}, ""},
      {"5-ring, ANGLE5 without its key", 5, ring(1, 5), {"ANGLE 1 1 1 100.0 110.0", "ANGLE5 2 2 2 50.0 108.0"},
       {2, 1, 5}, {}, "5-Ring"},
      {"5-ring beyond atom 4000", 4005, ring(4001, 5), all, {4002, 4001, 4005}, {50.0, 108.0}, ""},
      {"6-ring", 6, ring(1, 6), all, {2, 1, 6}, {100.0, 110.0}, ""},
      {"chain in a system without rings", 3, {{1, 2}, {2, 3}}, all, {1, 2, 3}, {100.0, 110.0}, ""},
  };
  for (const RingCase& c : cases) {
    // Set up anew for each case: some cases leave the abort switch at 1, and a later one expects
    // 0.
    smallSystem(c.atoms, c.bonds, carbon, c.keys);
    kangle(e());
    expectAngle(c.angle[0], c.angle[1], c.angle[2], c.expected, c.label);
    // An undefined angle sets the abort switch; one rescued by the Fourier table does not.
    EXPECT_EQ(e().output_switches.abort, c.listed.empty() ? 0 : 1) << c.label;
    const std::string text = log();
    if (!c.listed.empty()) {
      EXPECT_NE(text.find("\n " + c.listed + "     "), std::string::npos) << c.label << text;
    }
  }
}

TEST_F(AngleParametersTest, UndefinedAnglesAreListedOnceUnderOneHeading) {
  std::vector<Bond> bonds = ring(1, 3);
  bonds.insert(bonds.end(), {{4, 5}, {5, 6}, {7, 8}, {8, 9}});
  // Atoms 1 to 3 and 7 and 8 keep the default class 1. Only the chain 4-5-6 gets classes of its
  // own, 2 3 4, so its line can be told from those of the ring.
  const std::function<AtomKind(int)> kinds = [](int atom) -> AtomKind {
    switch (atom) {
      case 4: return {2, 7, "N"};
      case 5: return {3, 6, "CA"};
      case 6: return {4, 8, "O"};
      case 9: return {5, 0, "X"};  // unknown element: its angle stays silent
      default: return {};
    }
  };
  // The 2 2 2 entry matches no angle here. Its purpose in the setup is to make the 3-ring table
  // non-empty, so that the ring's angles are looked up there, fail, and carry the 3-Ring label.
  smallSystem(9, bonds, kinds, {"ANGLE3 2 2 2 40.0 60.0"});
  kangle(e());

  // The lines follow the centre atoms 1, 2, 3 and 5. The angle 7-8-9 has no parameters either, but
  // an atom with atomic number 0 keeps it off the list.
  EXPECT_EQ(log(), kAngleHeading + "       2   2   2        40.000      60.000   3-Ring\n" + kUndefinedHeading +
                       " 3-Ring          2-C       1-C       3-C             1    1    1\n"
                       " 3-Ring          1-C       2-C       3-C             1    1    1\n"
                       " 3-Ring          1-C       3-C       2-C             1    1    1\n"
                       " Angle           4-N       5-CA      6-O             2    3    4\n");
  EXPECT_EQ(e().output_switches.abort, 1);
}

// One case fills a table completely, then sends two key lines at it and reads back the force
// constant of the last entry.
struct FullCase {
  std::string label;
  std::function<void(vlt::engine::ForcefieldTables&)> fill_table;
  std::vector<std::string> lines;  // a new key, then the key of the last entry
  std::string expected_log;
  std::function<double(const vlt::engine::ForcefieldTables&)> last_value;
};

TEST_F(AngleParametersTest, AFullTableDropsNewKeysAndStillReplacesItsOwn) {
  using Tables = vlt::engine::ForcefieldTables;
  const std::string too_many = "\n KANGLE  --  Too many ";
  // The table is passed as a pointer to member, so one lambda serves the three ring tables. The
  // capacity must equal the table's size, because it is also the index of the entry that is read
  // back.
  const auto ring_case = [&](const std::string& keyword, const std::string& size, auto member, int capacity) {
    return FullCase{keyword,
                    [member](Tables& t) { vlt_test::fillTable(t.*member, "001002003"); },
                    {keyword + " 7 8 9 1.0 2.0", keyword + " 3 2 1 5.0 6.0"},
                    kAngleHeading + "       7   8   9         1.000       2.000   " + size + "-Ring\n" + too_many +
                        size + "-Ring Angle Bending Parameters\n" + "       3   2   1         5.000       6.000   " +
                        size + "-Ring\n",
                    [member, capacity](const Tables& t) { return (t.*member).entry(capacity).values.force_constant; }};
  };
  const std::vector<FullCase> cases = {
      {"ANGLE", [](Tables& t) { vlt_test::fillTable(t.angle, "001002003"); }, {"ANGLE 7 8 9 1.0 2.0", "ANGLE 3 2 1 5.0 6.0"},
       kAngleHeading + "       7   8   9         1.000       2.000\n" + too_many +
           "Bond Angle Bending Parameters\n       3   2   1         5.000       6.000\n",
       [](const Tables& t) { return t.angle.entry(1000).values.force_constant; }},
      ring_case("ANGLE5", "5", &Tables::angle5, 200),
      ring_case("ANGLE4", "4", &Tables::angle4, 100),
      ring_case("ANGLE3", "3", &Tables::angle3, 100),
      {"ANGLEF", [](Tables& t) { vlt_test::fillTable(t.anglef, "001002003"); },
       {"ANGLEF 7 8 9 1.0 2.0 3.0", "ANGLEF 3 2 1 5.0 6.0 3.0"},
       kFourierHeading + "       7   8   9         1.000       2.000       3.000\n" + too_many +
           "Fourier Angle Bending Parameters\n       3   2   1         5.000       6.000       3.000\n",
       [](const Tables& t) { return t.anglef.entry(100).values.force_constant; }},
  };
  // The new key 7 8 9 is echoed before the table is found full, so its line stands above the
  // message. The second key, 3 2 1, sorts to 001002003, the key of the last entry, and is still
  // replaced: that entry's force constant must read 5.0. The dropped key alone sets the abort
  // switch, and the echo continues after it.
  for (const FullCase& c : cases) {
    smallSystem(0, {}, carbon, c.lines);
    // Filled between setup and kangle: the entries have to be in this engine's tables before the
    // key lines are read.
    c.fill_table(e().forcefield_tables);
    kangle(e());
    EXPECT_EQ(log(), c.expected_log) << c.label;
    EXPECT_EQ(c.last_value(e().forcefield_tables), 5.0) << c.label;
    EXPECT_EQ(e().output_switches.abort, 1) << c.label;
  }
}

TEST_F(AngleParametersTest, ClassesOutsideTheTableRangeAreRefused) {
  struct ClassCase {
    std::string line;
    bool refused;
    std::string key;
  };
  // A class may be 0 to 250; 251 and -1 are refused, in either an end or the centre position. A
  // stored key has three digits for each class, so 0, 250 and 1 give 000250001.
  const std::vector<ClassCase> cases = {
      {"ANGLE 251 1 1 1.0 1.0", true, ""},
      {"ANGLE4 1 -1 1 1.0 1.0", true, ""},
      {"ANGLE 0 250 1 1.0 1.0", false, "000250001"},
      {"ANGLEF 1 1 300 1.0 1.0 1.0", true, ""},
      {"ANGLEF 250 1 250 1.0 1.0 1.0", false, "250001250"},
  };
  for (const ClassCase& c : cases) {
    smallSystem(0, {}, carbon, {c.line});
    kangle(e());
    const auto& t = e().forcefield_tables;
    // Each case has a single line, so at most one of the three tables can hold a key and the
    // joined text shows which key was stored. A refused line must leave no key in any of them.
    EXPECT_EQ(t.angle.entry(1).key.str() + t.angle4.entry(1).key.str() + t.anglef.entry(1).key.str(), c.key) << c.line;
    EXPECT_EQ(e().output_switches.abort, c.refused ? 1 : 0) << c.line;
    const std::string text = log();
    if (c.refused) {
      EXPECT_NE(text.find("\n\n KANGLE  --  Too many Atom Classes; Increase MAXCLASS\n"), std::string::npos)
          << c.line << text;
    }
  }
}

}  // namespace
