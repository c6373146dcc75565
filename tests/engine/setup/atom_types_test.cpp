/*
 * Checks how katom gives atoms their class, name, description, atomic number, mass and valence.
 * The values come from the force field table row of the atom's type, after ATOM key lines have
 * changed rows or single atoms. Each test makes a fresh engine, fills it with the shared system,
 * four argon atoms or a small molecule, adds key lines where needed, and runs katom. It then
 * compares the tables and atom values and, in most tests, the log and the abort flag.
 */
#include "engine/setup/atom_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;

using vlt_test::kSharedTypeRows;
using vlt_test::TypeRow;

// Valence 0 matches atoms without bonds, so the argon system adds no valence listing to the log.
const TypeRow kArgon{1, 1, "Ar", "argon atom", 18, 39.948, 0};

const std::string kTypeHeader = "    Type  Class  Symbol    Description            Atomic #    Mass   Valence";
const std::string kMaxTypeMessage = " KATOM   --  Too many Atom Types; Increase MAXTYP";
const std::string kMaxClassMessage = " KATOM   --  Too many Atom Classes; Increase MAXCLASS";

// Gives the opening of a listing: a blank line, the title, a blank line, the column names and
// another blank line. The rows follow directly.
std::string heading(const std::string& title, const std::string& columns) {
  return "\n" + title + "\n\n" + columns + "\n\n";
}

class AtomTypesTest : public vlt_test::EngineFixture {
 protected:
  // Replaces the whole engine, so it must run before the system, the table rows and the key lines
  // are set.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
  }
  // Writes straight into the table at the index of the type number, without going through a key
  // line, so that a test has known rows before katom runs.
  void setType(const TypeRow& row) {
    auto& t = e().forcefield_tables;
    const auto k = static_cast<std::size_t>(row.type);
    t.type_class[k] = row.atom_class;
    t.type_symbol[k].assign(row.symbol);
    t.type_description[k].assign(row.description);
    t.type_atomic_number[k] = row.atomic_number;
    t.type_mass[k] = row.mass;
    t.type_valence[k] = row.valence;
  }
  // The atoms get their type numbers first and the rows for those types are filled after; both
  // must be in place when katom runs.
  void shared() {
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    for (const TypeRow& row : kSharedTypeRows) setType(row);
  }
  // Four unbonded argon atoms of type 1.
  void argon() {
    vlt_test::connect(e(), 4, {});
    for (int i = 1; i <= 4; ++i) e().atom_coordinates.type[static_cast<std::size_t>(i)] = 1;
    setType(kArgon);
  }
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  // The type field of the row is not compared, so callers may pass 0 there for values that belong
  // to a single atom. The label tells the cases of a loop apart in a failure.
  void expectAtom(int atom, const TypeRow& row, const std::string& label = "") {
    const auto& id = e().atom_identities;
    const auto i = static_cast<std::size_t>(atom);
    EXPECT_EQ(id.atom_class[i], row.atom_class) << label << " atom " << atom;
    EXPECT_EQ(id.name[i].str(), row.symbol) << label << " atom " << atom;
    EXPECT_EQ(id.description[i].str(), row.description) << label << " atom " << atom;
    EXPECT_EQ(id.atomic_number[i], row.atomic_number) << label << " atom " << atom;
    EXPECT_DOUBLE_EQ(id.mass[i], row.mass) << label << " atom " << atom;
    EXPECT_EQ(id.valence[i], row.valence) << label << " atom " << atom;
  }
};

TEST_F(AtomTypesTest, SharedSystemTakesTheValuesOfItsTypes) {
  fresh();
  shared();
  vlt::engine::katom(e());
  for (int atom = 1; atom <= vlt_test::kSharedAtoms; ++atom) {
    // Both shared lists count from 0 while atoms and types count from 1, hence the two
    // subtractions. The rows must therefore stand in the order of their type numbers.
    const int type = vlt_test::kSharedTypes[static_cast<std::size_t>(atom - 1)];
    expectAtom(atom, kSharedTypeRows[static_cast<std::size_t>(type - 1)]);
  }
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(log(), "");
}

TEST_F(AtomTypesTest, KeyLinesChangeTypesAndSingleAtomsAndAreListed) {
  fresh();
  shared();
  // A positive first number changes a table row and a negative one changes a single atom. Class 0
  // on the line for type 12 becomes class 12. The keyword works in lower case too, and atom 50
  // lies beyond the system, so its line has no effect.
  keys({
      R"(ATOM -4 9 CM "methyl override" 6 15.035 1)",
      R"(ATOM 12 0 CX "extra carbon" 6 12.011 4)",
      R"(atom 5 5 HC "hydrogen on carbon"  1  1.008  1)",
      R"(ATOM -50 9 ZZ "beyond the system" 1 1.0 1)",
  });
  vlt::engine::katom(e());

  const auto& t = e().forcefield_tables;
  EXPECT_EQ(t.type_class[12], 12);
  EXPECT_EQ(t.type_symbol[12].str(), "CX");
  EXPECT_EQ(t.type_atomic_number[12], 6);
  EXPECT_DOUBLE_EQ(t.type_mass[12], 12.011);
  EXPECT_EQ(t.type_valence[12], 4);
  // These atoms have type 5, so they take the changed row.
  for (int h = 31; h <= 36; ++h) expectAtom(h, {5, 5, "HC", "hydrogen on carbon", 1, 1.008, 1});
  expectAtom(4, {0, 9, "CM", "methyl override", 6, 15.035, 1});
  // Atom 26 has the same type as atom 4 and still shows the old row, which proves that the line
  // for atom 4 left the table alone.
  expectAtom(26, kSharedTypeRows[0], "same type as atom 4");
  EXPECT_EQ(e().output_switches.abort, 0);

  // 2I7, 5X, A3, 5X, A20, I8, F12.3, I6, field by field.
  const std::string row12 = std::string("     12") + "     12" + "     " + "CX " + "     " + "extra carbon        " +
                            "       6" + "      12.011" + "     4\n";
  const std::string row5 = std::string("      5") + "      5" + "     " + "HC " + "     " + "hydrogen on carbon  " +
                           "       1" + "       1.008" + "     1\n";
  const std::string atom_row = std::string("      4") + "      9" + "     " + "CM " + "     " + "methyl override     " +
                               "       6" + "      15.035" + "     1\n";
  // Type rows come in the order of their key lines, 12 before 5. The single atom has its own
  // heading after them, though its line stood first, and the line for atom 50 is not listed.
  EXPECT_EQ(log(), heading(" Additional Atom Type Parameters :", kTypeHeader) + row12 + row5 +
                       heading(" Additional Atom Types for Specific Atoms :", kTypeHeader) + atom_row);
}

TEST_F(AtomTypesTest, SingleAtomLinesWinWhereverTheyStand) {
  fresh();
  shared();
  // The line for atom 1 stands before the line for a type, so this would catch a later table
  // change overwriting the atom's own values.
  keys({R"(ATOM -1 7 XA "first atom" 1 2.0 3)", R"(ATOM 3 3 YB "new CH" 6 13.5 3)"});
  vlt::engine::katom(e());
  expectAtom(1, {0, 7, "XA", "first atom", 1, 2.0, 3});
  EXPECT_EQ(e().forcefield_tables.type_symbol[3].str(), "YB");
}

TEST_F(AtomTypesTest, ReadsDefaultsCutsAndClassZero) {
  fresh();
  argon();
  e().atom_coordinates.type[2] = 2;
  e().atom_coordinates.type[3] = 3;
  // The first line stops after the symbol, and the fields left out become blank or 0. Symbols are
  // cut to 3 characters and descriptions to 20. Class 0 turns into the type number, or into the
  // atom number on a line for a single atom, so atom 4 gets class 4.
  keys({
      "ATOM 2 0 ABCD",
      R"(ATOM 3 5 Q "a description that is too long" 7)",
      R"(ATOM -4 0 Xe "xenon" 54 131.293 0)",
      R"(ATOM 1 1 Ar "argon" , 39.95 , 0)",
  });
  vlt::engine::katom(e());
  const auto& t = e().forcefield_tables;
  EXPECT_EQ(t.type_class[2], 2);
  EXPECT_EQ(t.type_symbol[2].str(), "ABC");
  EXPECT_EQ(t.type_description[2].str(), "");
  EXPECT_EQ(t.type_atomic_number[2], 0);
  EXPECT_DOUBLE_EQ(t.type_mass[2], 0.0);
  EXPECT_EQ(t.type_valence[2], 0);
  EXPECT_EQ(t.type_class[3], 5);
  EXPECT_EQ(t.type_description[3].str(), "a description that i");
  EXPECT_EQ(t.type_atomic_number[3], 7);
  EXPECT_DOUBLE_EQ(t.type_mass[3], 0.0);
  // A null value keeps the start value.
  EXPECT_EQ(t.type_atomic_number[1], 0);
  EXPECT_DOUBLE_EQ(t.type_mass[1], 39.95);
  EXPECT_EQ(t.type_valence[1], 0);
  expectAtom(2, {2, 2, "ABC", "", 0, 0.0, 0});
  expectAtom(4, {0, 4, "Xe", "xenon", 54, 131.293, 0});
}

TEST_F(AtomTypesTest, RefusedLinesChangeNothingAndSetTheAbortFlag) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Type 1001 and class 251 are past the limits, and a negative class gets the same message as one
  // that is too large. Type 300 is accepted as a type, but its class 0 becomes 300, which is over
  // the class limit.
  const std::vector<Case> cases = {
      {R"(ATOM 1001 1 X "big type" 1 1.0 0)", kMaxTypeMessage},
      {R"(ATOM 1 251 X "big class" 1 1.0 0)", kMaxClassMessage},
      {R"(ATOM 1 -3 X "negative class" 1 1.0 0)", kMaxClassMessage},
      {R"(ATOM 300 0 X "class is the type" 1 1.0 0)", kMaxClassMessage},
      {R"(ATOM -2 251 X "big class" 1 1.0 0)", kMaxClassMessage},
      {R"(ATOM -2 -1 X "negative class" 1 1.0 0)", kMaxClassMessage},
  };
  for (const Case& c : cases) {
    fresh();
    argon();
    keys({c.line});
    vlt::engine::katom(e());
    EXPECT_EQ(e().output_switches.abort, 1) << c.line;
    EXPECT_EQ(e().forcefield_tables.type_class[1], 1) << c.line;
    EXPECT_EQ(e().forcefield_tables.type_class[300], 0) << c.line;
    EXPECT_EQ(e().forcefield_tables.type_symbol[1].str(), "Ar") << c.line;
    for (int atom = 1; atom <= 4; ++atom) expectAtom(atom, kArgon, c.line);
    // A refused line only sets the abort flag; katom runs to its end without a faulty report, and
    // the atoms still get their values.
    EXPECT_EQ(host_.faulty_reports, 0) << c.line;
    // The log must equal the message exactly, so a heading for added parameters would fail here as
    // well.
    EXPECT_EQ(log(), "\n" + c.message + "\n") << c.line;
  }
}

TEST_F(AtomTypesTest, IgnoredLinesChangeNothingSilently) {
  // One field that cannot be read, such as the word heavy for a mass or 0.5 for a whole-number
  // valence, drops the entire line. The lines with values carry class 9, so a partly applied one
  // would show against argon's class 1.
  const std::vector<std::string> lines = {
      R"(ATOM -5 9 X "beyond four atoms" 1 1.0 0)", R"(ATOM 0 9 X "number zero" 1 1.0 0)",
      R"(ATOM 1 9 X "unreadable mass" 1 heavy 0)",  R"(ATOM -1 9 X "unreadable valence" 1 1.0 0.5)",
      R"(ATOMS 1 9 X "other keyword" 1 1.0 0)",     "ATOM",
  };
  for (const std::string& line : lines) {
    fresh();
    argon();
    keys({line});
    vlt::engine::katom(e());
    EXPECT_EQ(e().forcefield_tables.type_class[1], 1) << line;
    EXPECT_EQ(e().forcefield_tables.type_class[9], 0) << line;
    for (int atom = 1; atom <= 4; ++atom) expectAtom(atom, kArgon, line);
    EXPECT_EQ(e().output_switches.abort, 0) << line;
    EXPECT_EQ(log(), "") << line;
  }
}

TEST_F(AtomTypesTest, UndefinedTypesAndClassesAreListed) {
  fresh();
  argon();
  // Types 0 and 1500 lie outside the table, so these atoms get the undefined description and zero
  // values. Type 9 is inside it, but its row was never filled.
  e().atom_coordinates.type[2] = 0;
  e().atom_coordinates.type[3] = 1500;
  e().atom_coordinates.type[4] = 9;  // a type no line defines: class 0, blank symbol
  // The row of type 9 has a blank symbol, and the check below expects the atom to keep this
  // earlier name.
  e().atom_identities.name[4].assign("Q1");
  vlt::engine::katom(e());
  expectAtom(1, kArgon);
  expectAtom(2, {0, 0, "", "Undefined Atom Type", 0, 0.0, 0});
  // The view shows all 20 stored characters including the padding blank, which str leaves out.
  EXPECT_EQ(e().atom_identities.description[2].view(), "Undefined Atom Type ");
  expectAtom(3, {0, 0, "", "Undefined Atom Type", 0, 0.0, 0});
  expectAtom(4, {9, 0, "Q1", "", 0, 0.0, 0});
  EXPECT_EQ(e().output_switches.abort, 1);
  EXPECT_EQ(host_.faulty_reports, 0);
  const std::string blanks12(12, ' ');
  const std::string blanks10(10, ' ');
  // The rows show atom number, type and class. The type is printed as given, so atom 3 appears
  // with 1500.
  EXPECT_EQ(log(), heading(" Undefined Atom Types or Classes :", std::string(" Type") + blanks10 + "Atom Number" +
                                                                     "     " + "Atom Type" + "     " + "Atom Class") +
                       " Atom" + blanks12 + "    2" + blanks10 + "    0" + blanks10 + "    0\n" + " Atom" + blanks12 +
                       "    3" + blanks10 + " 1500" + blanks10 + "    0\n" + " Atom" + blanks12 + "    4" + blanks10 +
                       "    9" + blanks10 + "    0\n");
}

TEST_F(AtomTypesTest, UnusualValenceIsListedWithoutStopping) {
  fresh();
  // Atom 1 has three bonds where its type expects four, so it is listed. Atoms 2 to 4 have the one
  // bond their type expects and stay out of the list.
  vlt_test::connect(e(), 4, {{1, 2}, {1, 3}, {1, 4}});
  e().atom_coordinates.type[1] = 1;
  for (int h = 2; h <= 4; ++h) e().atom_coordinates.type[static_cast<std::size_t>(h)] = 2;
  setType({1, 1, "C", "sp3 carbon", 6, 12.011, 4});
  setType({2, 2, "H", "hydrogen", 1, 1.008, 1});
  vlt::engine::katom(e());
  EXPECT_EQ(e().output_switches.abort, 0);
  // The row ends with the expected 4 and the found 3. An unusual valence is only a notice, so the
  // abort flag stays 0.
  EXPECT_EQ(log(), heading(" Atoms with an Unusual Number of Attached Atoms :",
                           std::string(" Type") + std::string(11, ' ') + "Atom Name" + std::string(6, ' ') +
                               "Atom Type" + std::string(7, ' ') + "Expected" + "    " + "Found") +
                       " Valence" + std::string(7, ' ') + "    1" + "-" + "C  " + std::string(8, ' ') + "    1" +
                       std::string(10, ' ') + "    4" + "     " + "    3\n");
}

}  // namespace
