/*
 * Checks how ktors reads TORSION, TORSION5 and TORSION4 records into tables and gives each torsion
 * in the engine its amplitudes and phases. A record is stored under a key that is the same for
 * both directions of its four atom classes; a torsion then looks up its own classes, and its ring
 * size decides which table is searched. Connectivity, rings, atom classes and key lines must
 * therefore be in place before ktors runs. A torsion without an entry gets zero terms, and if it
 * is reported, the abort switch is set. The tests compare both the stored numbers and the exact
 * log text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "engine/setup/atom_types.h"
#include "engine/setup/class_keys.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/force_field.h"
#include "engine/setup/rings.h"
#include "engine/setup/valence_parameters.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using ::testing::HasSubstr;
using vlt::engine::Engine;
using vlt_test::Bond;
using Atoms = std::array<int, 4>;
using Folds = std::array<double, 6>;

// Amplitudes and phases of folds 1 to 6.
struct Parameters {
  Folds amplitude{};
  Folds phase{};
};

// The terms of a torsion for which no entry was found.
const Parameters kNone{};

class TorsionParametersTest : public vlt_test::EngineFixture {
 protected:
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  // The topology of the bonds, every atom of the given class and carbon.
  void build(int atoms, const std::vector<Bond>& bonds, const std::vector<int>& classes) {
    vlt_test::connect(e(), atoms, bonds);
    for (int i = 1; i <= atoms; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // Atoms count from 1, while the given classes start at index 0.
      e().atom_identities.atom_class[k] = classes[k - 1];
      // Must not be zero: a torsion with an atom of atomic number 0 is not reported when its entry
      // is missing, which would hide the rows that several tests count.
      e().atom_identities.atomic_number[k] = 6;
      e().atom_identities.name[k].assign("C");
    }
    topology();
  }
  // Runs after the neighbours are connected and before ktors. The torsion list comes after the
  // bonds it follows, and rings supplies what ktors needs to tell ring torsions from others.
  void topology() {
    vlt::engine::attach(e());
    vlt::engine::bonds(e());
    vlt::engine::angles(e());
    vlt::engine::torsions(e());
    vlt::engine::rings(e());
  }
  // The torsion a-b-c-d, listed in either direction.
  int torsionNumber(const Atoms& atoms) const {
    const auto& list = engine_->torsion_list;
    const Atoms reversed = {atoms[3], atoms[2], atoms[1], atoms[0]};
    for (int t = 1; t <= list.count; ++t) {
      const auto& listed = list.atoms[static_cast<std::size_t>(t)];
      if (listed == atoms || listed == reversed) return t;
    }
    return 0;
  }
  void expectParameters(int torsion, const Parameters& expected) const {
    ASSERT_GT(torsion, 0);
    const auto& list = engine_->torsion_list;
    // The table is indexed by fold first, then by torsion. Each term begins with the amplitude and
    // phase; its cosine and sine have a test of their own.
    for (std::size_t f = 0; f < 6; ++f) {
      const auto& term = list.fold[f][static_cast<std::size_t>(torsion)];
      EXPECT_DOUBLE_EQ(term[0], expected.amplitude[f]) << "torsion " << torsion << " fold " << f + 1;
      EXPECT_DOUBLE_EQ(term[1], expected.phase[f]) << "torsion " << torsion << " fold " << f + 1;
    }
  }
  void expectParameters(const Atoms& atoms, const Parameters& expected) const {
    SCOPED_TRACE("torsion " + std::to_string(atoms[0]) + "-" + std::to_string(atoms[1]) + "-" +
                 std::to_string(atoms[2]) + "-" + std::to_string(atoms[3]));
    expectParameters(torsionNumber(atoms), expected);
  }
};

// Log records that start with the label of an undefined-torsion row.
int rowsLabelled(const std::string& log, const std::string& label) {
  std::istringstream lines(log);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(" " + label + "    ", 0) == 0) ++rows;
  }
  return rows;
}

// The fold is counted from 1: fold(3, 0.5) sets index 2 and leaves the other five terms at zero.
Parameters fold(int number, double amplitude, double phase = 0.0) {
  Parameters p;
  p.amplitude[static_cast<std::size_t>(number - 1)] = amplitude;
  p.phase[static_cast<std::size_t>(number - 1)] = phase;
  return p;
}

TEST_F(TorsionParametersTest, SharedSystemTakesItsTableAndRingEntries) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  keys({"PARAMETERS shared.prm", "torsion 5 4 4 5 0.75 0.0 3"});
  vlt::engine::field(e());
  vlt::engine::katom(e());
  topology();
  // Opened just before ktors so that the log compared below holds nothing from field or katom.
  openLog();
  e().potential_switches.torsion = 1;
  vlt::engine::ktors(e());

  ASSERT_EQ(e().torsion_list.count, 27);
  Parameters butane;
  butane.amplitude = {1.4, -0.25, 0.5, 0, 0, 0};
  butane.phase = {0, 180, 0, 0, 0, 0};
  struct Group {
    int first;  // atom range of the molecule
    int last;
    int torsions;
    Parameters expected;
  };
  const std::vector<Group> groups = {
      // The methyl carbon is terminal, so 4-1-2-3 is no 5-ring torsion
      // although a neighbour of atom 3 other than 2 is bonded to atom 4.
      {1, 4, 2, fold(3, 0.25)},        // methylcyclopropane from TORSION
      {5, 8, 4, fold(2, 0.0625)},      // cyclobutane from TORSION4
      {9, 13, 5, fold(3, 0.125)},      // cyclopentane from TORSION5
      {14, 19, 6, fold(3, 0.5)},       // six-membered ring from TORSION
      {29, 36, 9, fold(3, 0.75)},      // ethane: the key line replaced the file's entry
      {37, 41, 1, butane},
  };
  for (const Group& g : groups) {
    int seen = 0;
    for (int t = 1; t <= e().torsion_list.count; ++t) {
      // The second atom is enough to place a torsion, because its four atoms belong to one
      // molecule and the ranges do not overlap.
      const int b = e().torsion_list.atoms[static_cast<std::size_t>(t)][1];
      if (b < g.first || b > g.last) continue;
      ++seen;
      expectParameters(t, g.expected);
    }
    EXPECT_EQ(seen, g.torsions) << "atoms " << g.first << " to " << g.last;
  }
  // Only the record from the key line is echoed; the entries that came from the parameter file are
  // not.
  const std::string expected =
      "\n"
      " Additional Torsional Parameters :\n"
      "\n"
      "     Atom Classes    1-Fold    2-Fold    3-Fold    4-Fold    5-Fold    6-Fold\n"
      "\n"
      "    5   4   4   5   0.00   0  0.00   0  0.75   0  0.00   0  0.00   0  0.00   0\n";
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(e().potential_switches.torsion, 1);
}

TEST_F(TorsionParametersTest, EchoRecordsRoundPhasesHalfAwayFromZero) {
  openLog();
  // Each term is amplitude, phase and fold number. The folds may come in any order, as 6 before 5
  // here, and the keyword in either case.
  keys({"TORSION 4 3 2 1 1.5 2.5 1 -0.75 -2.5 2 0.25 540.0 3", "TORSION5 2 2 2 2 0.3 -179.5 3",
        "Torsion4 1 1 1 1 2.0 0.5 6 1.0 -0.5 5", "TORSION 4 2 2 1 1.0 0.0 1", "TORSION 1 2 2 4 3.0 0.0 2"});
  vlt::engine::ktors(e());
  // The echo keeps the classes as written and prints whole degrees: 2.5 gives 3, -2.5 gives -3 and
  // -0.5 gives -1. The 540 degrees are brought to 180 first. A phase of -180 fills its columns, so
  // no blank separates it from the amplitude.
  const std::string expected =
      "\n"
      " Additional Torsional Parameters :\n"
      "\n"
      "     Atom Classes    1-Fold    2-Fold    3-Fold    4-Fold    5-Fold    6-Fold\n"
      "\n"
      "    4   3   2   1   1.50   3 -0.75  -3  0.25 180  0.00   0  0.00   0  0.00   0\n"
      "    2   2   2   2   0.00   0  0.00   0  0.30-180  0.00   0  0.00   0  0.00   0   5-Ring\n"
      "    1   1   1   1   0.00   0  0.00   0  0.00   0  0.00   0  1.00  -1  2.00   1   4-Ring\n"
      "    4   2   2   1   1.00   0  0.00   0  0.00   0  0.00   0  0.00   0  0.00   0\n"
      "    1   2   2   4   0.00   0  3.00   0  0.00   0  0.00   0  0.00   0  0.00   0\n";
  EXPECT_EQ(log(), expected);

  // Stored with the unrounded phases, under the canonical key; 4 2 2 1 and
  // 1 2 2 4 are one entry, the later line's values replacing the earlier's.
  const auto& table = e().forcefield_tables.torsion;
  ASSERT_EQ(table.length(), 2);
  EXPECT_EQ(table.entry(1).key, vlt::engine::writtenKey(1, 2, 3, 4));
  EXPECT_DOUBLE_EQ(table.entry(1).values.phase[0], 2.5);
  EXPECT_DOUBLE_EQ(table.entry(1).values.phase[2], 180.0);
  EXPECT_EQ(table.entry(2).key, vlt::engine::writtenKey(1, 2, 2, 4));
  // The later record replaces the entry as a whole: the 1-fold amplitude of 1.0 from 4 2 2 1 is
  // gone and not merged.
  EXPECT_DOUBLE_EQ(table.entry(2).values.amplitude[0], 0.0);
  EXPECT_DOUBLE_EQ(table.entry(2).values.amplitude[1], 3.0);
  EXPECT_DOUBLE_EQ(e().forcefield_tables.torsion5.entry(1).values.phase[2], -179.5);
  EXPECT_DOUBLE_EQ(e().forcefield_tables.torsion4.entry(1).values.amplitude[5], 2.0);
}

TEST_F(TorsionParametersTest, RingTorsionsUseOnlyTheirRingTables) {
  // Cyclobutane 1-4, cyclopentane 5-9 and the chain 10-11-12-13, all of
  // class 2; the chain's torsion comes after every ring torsion.
  std::vector<Bond> bonds;
  vlt_test::addRing(bonds, 1, 4);
  vlt_test::addRing(bonds, 5, 5);
  bonds.insert(bonds.end(), {{10, 11}, {11, 12}, {12, 13}});
  // With one class everywhere, the torsions share the key 2 2 2 2 and differ only in the table
  // that is searched.
  const std::vector<int> classes(13, 2);
  struct Case {
    std::string label;
    std::vector<std::string> keys;
    Parameters ring4;
    Parameters ring5;
    Parameters chain;
    int listed4;
    int listed5;
    int listed_chain;
  };
  const std::string chain = "TORSION 2 2 2 2 0.5 0.0 3";
  // A ring table with at least one record is the only one used for its ring size. In the first
  // case TORSION4 holds just 3 3 3 3, so the four 4-ring torsions stay undefined although TORSION
  // has their key. TORSION5 is empty there, so the 5-ring takes its terms from TORSION. The second
  // case is the mirror image.
  const std::vector<Case> cases = {
      {"4-ring key only in TORSION", {chain, "TORSION4 3 3 3 3 1.0 0.0 2"}, kNone, fold(3, 0.5), fold(3, 0.5), 4, 0, 0},
      {"5-ring key only in TORSION", {chain, "TORSION5 3 3 3 3 1.0 0.0 2"}, fold(3, 0.5), kNone, fold(3, 0.5), 0, 5, 0},
      {"both ring tables", {chain, "TORSION4 2 2 2 2 0.25 0.0 2", "TORSION5 2 2 2 2 0.125 180.0 1"}, fold(2, 0.25),
       fold(1, 0.125, 180.0), fold(3, 0.5), 0, 0, 0},
      {"no TORSION entry", {"TORSION4 2 2 2 2 0.25 0.0 2", "TORSION5 2 2 2 2 0.125 0.0 1"}, fold(2, 0.25),
       fold(1, 0.125), kNone, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The tables of the previous case would still hold its records, so each case starts with a new
    // engine and has to build its topology again.
    engine_ = vlt::engine::makeEngine(host_);
    build(13, bonds, classes);
    keys(c.keys);
    openLog();
    vlt::engine::ktors(e());
    // A ring of n atoms has n torsions, one around each bond, and the chain of four atoms has one.
    ASSERT_EQ(e().torsion_list.count, 4 + 5 + 1);
    for (const Atoms& ring4 : {Atoms{1, 2, 3, 4}, Atoms{2, 3, 4, 1}, Atoms{3, 4, 1, 2}, Atoms{4, 1, 2, 3}}) {
      expectParameters(ring4, c.ring4);
    }
    for (const Atoms& ring5 :
         {Atoms{5, 6, 7, 8}, Atoms{6, 7, 8, 9}, Atoms{7, 8, 9, 5}, Atoms{8, 9, 5, 6}, Atoms{9, 5, 6, 7}}) {
      expectParameters(ring5, c.ring5);
    }
    expectParameters(Atoms{10, 11, 12, 13}, c.chain);
    const std::string text = log();
    EXPECT_EQ(rowsLabelled(text, "4-Ring "), c.listed4);
    EXPECT_EQ(rowsLabelled(text, "5-Ring "), c.listed5);
    EXPECT_EQ(rowsLabelled(text, "Torsion"), c.listed_chain);
    // The switch is a flag and not a count: four undefined torsions set it to 1 just as one does.
    EXPECT_EQ(e().output_switches.abort, c.listed4 + c.listed5 + c.listed_chain > 0 ? 1 : 0);
  }
}

TEST_F(TorsionParametersTest, RepeatedKeysGetTheTableEntryOfTheirKey) {
  // Chain 1-7 of classes 1 2 2 1 2 2 1 (keys 1221, 2122, 2122, 1221 along
  // it) and atom 8 of class 3 on atom 4, whose two torsions share a key
  // that has no entry.
  const std::vector<Bond> bonds = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {4, 8}};
  build(8, bonds, {1, 2, 2, 1, 2, 2, 1, 3});
  // A name of its own makes atom 8 easy to tell apart in the undefined rows.
  e().atom_identities.name[8].assign("C3");
  keys({"TORSION 2 2 1 2 2.0 180.0 2", "TORSION 1 2 2 1 1.0 0.0 1 0.5 0.0 3"});
  openLog();
  vlt::engine::ktors(e());
  // The chain of seven gives four torsions. Atom 8 adds 2-3-4-8 and 8-4-5-6, whose classes 2 2 1 3
  // and 3 1 2 2 are the same key read from opposite ends.
  ASSERT_EQ(e().torsion_list.count, 6);
  Parameters a;
  a.amplitude = {1.0, 0, 0.5, 0, 0, 0};
  const Parameters b = fold(2, 2.0, 180.0);
  expectParameters(Atoms{1, 2, 3, 4}, a);
  expectParameters(Atoms{2, 3, 4, 5}, b);
  expectParameters(Atoms{3, 4, 5, 6}, b);
  expectParameters(Atoms{4, 5, 6, 7}, a);
  expectParameters(Atoms{2, 3, 4, 8}, kNone);
  expectParameters(Atoms{8, 4, 5, 6}, kNone);
  // An undefined key is reported once for each torsion that needs it, with atoms and classes in
  // the order of the torsion list.
  const std::string expected =
      "\n"
      " Additional Torsional Parameters :\n"
      "\n"
      "     Atom Classes    1-Fold    2-Fold    3-Fold    4-Fold    5-Fold    6-Fold\n"
      "\n"
      "    2   2   1   2   0.00   0  2.00 180  0.00   0  0.00   0  0.00   0  0.00   0\n"
      "    1   2   2   1   1.00   0  0.00   0  0.50   0  0.00   0  0.00   0  0.00   0\n"
      "\n"
      " Undefined Torsional Parameters :\n"
      "\n"
      " Type                        Atom Names                        Atom Classes\n"
      "\n"
      " Torsion         2-C       3-C       4-C       8-C3          2    2    1    3\n"
      " Torsion         8-C3      4-C       5-C       6-C           3    1    2    2\n";
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(e().output_switches.abort, 1);
}

TEST_F(TorsionParametersTest, PhasesAreKeptWithCosineAndSine) {
  build(4, {{1, 2}, {2, 3}, {3, 4}}, {1, 1, 1, 1});
  // The last phase, -510, is outside one turn and must be stored as -510 + 360 = -150.
  keys({"TORSION 1 1 1 1 1 0 1 1 180 2 1 90 3 1 -90 4 1 30 5 1 -510 6"});
  vlt::engine::ktors(e());
  ASSERT_EQ(e().torsion_list.count, 1);
  const double half_root3 = std::sqrt(3.0) / 2.0;
  // phase, cosine, sine of folds 1 to 6
  const std::array<std::array<double, 3>, 6> expected = {{{0.0, 1.0, 0.0},
                                                          {180.0, -1.0, 0.0},
                                                          {90.0, 0.0, 1.0},
                                                          {-90.0, 0.0, -1.0},
                                                          {30.0, half_root3, 0.5},
                                                          {-150.0, -half_root3, -0.5}}};
  for (std::size_t f = 0; f < 6; ++f) {
    const auto& term = e().torsion_list.fold[f][1];
    EXPECT_DOUBLE_EQ(term[0], 1.0) << "fold " << f + 1;
    EXPECT_DOUBLE_EQ(term[1], expected[f][0]) << "fold " << f + 1;
    // The tolerance is needed because 90 degrees has no exact value in radians: its computed
    // cosine is a tiny number and not 0.
    EXPECT_NEAR(term[2], expected[f][1], 1e-15) << "fold " << f + 1;
    EXPECT_NEAR(term[3], expected[f][2], 1e-15) << "fold " << f + 1;
  }
}

TEST_F(TorsionParametersTest, UnknownElementsAndEmptyListsStaySilent) {
  build(4, {{1, 2}, {2, 3}, {3, 4}}, {1, 1, 1, 1});
  // No entry exists for this torsion either, but the atom without an element keeps it out of the
  // undefined list and leaves abort at 0.
  e().atom_identities.atomic_number[3] = 0;
  // What an earlier assignment may have left in the list.
  e().torsion_list.fold[1][1] = {5.0, 90.0, 0.0, 1.0};
  openLog();
  e().potential_switches.torsion = 1;
  vlt::engine::ktors(e());
  for (std::size_t f = 0; f < 6; ++f) {
    // The old 2-fold term must be overwritten. An unused term is stored as amplitude 0 and phase 0
    // with the matching cosine 1 and sine 0.
    EXPECT_EQ(e().torsion_list.fold[f][1], (std::array<double, 4>{0.0, 0.0, 1.0, 0.0})) << "fold " << f + 1;
  }
  EXPECT_EQ(log(), "");
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(e().potential_switches.torsion, 1);

  // Without a torsion the term goes off; the key lines are still echoed.
  engine_ = vlt::engine::makeEngine(host_);
  build(3, {{1, 2}, {2, 3}}, {1, 1, 1});
  keys({"TORSION 1 1 1 1 1.0 0.0 1"});
  openLog();
  e().potential_switches.torsion = 1;
  vlt::engine::ktors(e());
  EXPECT_EQ(e().potential_switches.torsion, 0);
  EXPECT_THAT(log(), HasSubstr("\n    1   1   1   1   1.00   0"));
}

// Fills a table with distinct keys: entry 1 is 1 9 10 9, entry 200 is 200 9 10 9 and entry 201 is
// 1 9 11 9. The third class starts at 10, so no key equals another one read backwards.
template <typename Table>
void fill(Table& table) {
  for (int k = 1; k <= Table::kCapacity; ++k) {
    table.entry(k).key = vlt::engine::writtenKey((k - 1) % 200 + 1, 9, (k - 1) / 200 + 10, 9);
  }
}

TEST_F(TorsionParametersTest, FullTablesAndUnusableClassesDropTheRecord) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"TORSION 1 2 3 4 1.0 0.0 1", " KTORS   --  Too many Torsional Angle Parameters"},
      {"TORSION5 1 2 3 4 1.0 0.0 1", " KTORS   --  Too many 5-Ring Torsional Parameters"},
      {"TORSION4 1 2 3 4 1.0 0.0 1", " KTORS   --  Too many 4-Ring Torsional Parameters"},
      {"TORSION 9 10 9 7 1.0 0.0 1", ""},  // a key the full table holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    engine_ = vlt::engine::makeEngine(host_);
    // Bound after the new engine is made; a reference from the previous pass would point into a
    // destroyed one.
    auto& t = e().forcefield_tables;
    fill(t.torsion);
    fill(t.torsion5);
    fill(t.torsion4);
    keys({c.line});
    openLog();
    vlt::engine::ktors(e());
    const std::string text = log();
    if (c.message.empty()) {
      // A record whose key is already in the table needs no new slot, so it is stored even when
      // the table is full.
      EXPECT_DOUBLE_EQ(t.torsion.entry(7).values.amplitude[0], 1.0);
      EXPECT_EQ(e().output_switches.abort, 0);
    } else {
      EXPECT_THAT(text, HasSubstr("\n\n" + c.message + "\n"));
      EXPECT_EQ(e().output_switches.abort, 1);
    }
  }
  // Class 251 and a negative class both count as out of range. The record is dropped before it
  // reaches a table, so both lengths stay 0. No atoms are needed, as ktors reads the records even
  // without torsions.
  for (const std::string line : {"TORSION 1 2 251 4 1.0 0.0 1", "TORSION4 -2 2 2 2 1.0 0.0 1"}) {
    SCOPED_TRACE(line);
    engine_ = vlt::engine::makeEngine(host_);
    keys({line});
    openLog();
    vlt::engine::ktors(e());
    EXPECT_THAT(log(), HasSubstr("\n\n KTORS   --  Too many Atom Classes; Increase MAXCLASS\n"));
    EXPECT_EQ(e().output_switches.abort, 1);
    EXPECT_EQ(e().forcefield_tables.torsion.length() + e().forcefield_tables.torsion4.length(), 0);
  }
}

}  // namespace
