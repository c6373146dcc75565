/*
 * Runs the selection of active atoms on a shared system of 41 atoms and checks the flags, the
 * count and the exact text on the engine log. A case goes through prepare, which builds the
 * engine, opens the log, places the atoms on a line and stores the key lines; only then may a test
 * change switches or counts and call active. Expected selections are written as ranges of atom
 * numbers and expanded to flags for the comparison.
 */
#include "engine/setup/active_atoms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

// Ranges of atom numbers, both ends included.
using Ranges = std::vector<std::pair<int, int>>;

struct SelectionCase {
  std::vector<std::string> keys;
  Ranges active;
  std::string log;  // messages expected on the engine log
};

// The caller passes the number already padded to six characters, or six asterisks where it does
// not fit.
std::string notInSystem(const std::string& number_i6) {
  return "\n ACTIVE  --  Atom Number" + number_i6 + " is not in the System; Ignored\n";
}

std::vector<int> flagsOf(const Ranges& ranges) {
  std::vector<int> f(vlt_test::kSharedAtoms, 0);
  for (const auto& [first, last] : ranges) {
    // Atom i sits at index i - 1. Setting a flag to 1, not adding to it, lets ranges overlap
    // without countOf counting an atom twice.
    for (int i = first; i <= last; ++i) f[static_cast<std::size_t>(i - 1)] = 1;
  }
  return f;
}

int countOf(const Ranges& ranges) {
  int count = 0;
  for (int f : flagsOf(ranges)) count += f;
  return count;
}

std::string label(const std::vector<std::string>& keys) {
  std::string text = "keys:";
  for (const std::string& key : keys) text += " | " + key;
  return text;
}

class ActiveTest : public vlt_test::EngineFixture {
 protected:
  // The shared 41 atoms, atom i at (i, 0.5, -1.0): distances along x are
  // whole numbers.
  void prepare(const std::vector<std::string>& keys) {
    // A new engine for each case drops the flags and switches of the case before it. Anything a
    // test sets on e() must therefore come after prepare.
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::connectShared(e());
    for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) {
      const auto k = static_cast<std::size_t>(i);
      e().atom_coordinates.x[k] = i;
      e().atom_coordinates.y[k] = 0.5;
      e().atom_coordinates.z[k] = -1.0;
    }
    vlt_test::setKeyLines(e(), keys);
  }

  void runCases(const std::vector<SelectionCase>& cases) {
    for (const SelectionCase& c : cases) {
      const std::string name = label(c.keys);
      prepare(c.keys);
      vlt::engine::active(e());
      EXPECT_EQ(flags(), flagsOf(c.active)) << name;
      EXPECT_EQ(e().active_atoms.count, countOf(c.active)) << name;
      EXPECT_EQ(log(), c.log) << name;
    }
  }

  std::vector<int> flags() const {
    std::vector<int> f;
    // The engine's flags are numbered from 1; slot 0 is left out so that the result lines up with
    // flagsOf.
    for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) f.push_back(engine_->active_atoms.flag[static_cast<std::size_t>(i)]);
    return f;
  }
};

TEST_F(ActiveTest, SelectionFromTheKeyText) {
  // A negative number opens a range that the next number closes: "-1 10" is atoms 1 to 10, and "-5
  // -3" runs from 5 to 3 and is empty. A zero, an empty field or a word ends the line's list, so
  // "1 0 5" gives atom 1 alone. A sphere takes either an atom and a radius or three coordinates
  // and a radius. INACTIVE takes atoms out of the spheres' selection, or out of all 41 without
  // one. Any ACTIVE list overrides both, whatever the order of the lines.
  const std::vector<SelectionCase> cases = {
      {{}, {{1, 41}}, ""},
      {{"ACTIVES 4", "INACTIVE"}, {{1, 41}}, ""},
      {{"ACTIVE -1 10", "ACTIVE 5"}, {{1, 10}}, ""},
      {{"active 40 -3,5"}, {{3, 5}, {40, 40}}, ""},
      {{"ACTIVE 1 0 5", "ACTIVE 7"}, {{1, 1}, {7, 7}}, ""},
      {{"ACTIVE 3,,9"}, {{3, 3}}, ""},
      {{"ACTIVE 2 x 9"}, {{2, 2}}, ""},
      {{"INACTIVE -3 -5"}, {{1, 2}, {6, 41}}, ""},
      {{"INACTIVE -5 -3"}, {{1, 41}}, ""},
      {{"INACTIVE 41 1"}, {{2, 40}}, ""},
      // Atoms 7 and 17 lie exactly on the sphere.
      {{"SPHERE 12 5.0"}, {{7, 17}}, ""},
      // (i - 1)^2 + 1.5^2 + 4^2 <= 25 holds for i = 1 to 3.
      {{"SPHERE 1.0 2.0 3.0 5.0"}, {{1, 3}}, ""},
      {{"SPHERE 1.0 2.0 3.0 5.0", "SPHERE 41 1.5"}, {{1, 3}, {40, 41}}, ""},
      {{"SPHERE 12"}, {{12, 12}}, ""},
      {{"SPHERE 1.5 5.0"}, {{1, 41}}, ""},
      {{"SPHERE 12 5.0", "INACTIVE 30"}, {{7, 17}}, ""},
      {{"SPHERE 12 5.0", "INACTIVE 8 -10 12"}, {{7, 7}, {9, 9}, {13, 17}}, ""},
      {{"SPHERE 12 5.0", "INACTIVE 8 -10 12", "ACTIVE 40"}, {{40, 40}}, ""},
      {{"INACTIVE -1 41", "SPHERE 3 1.0", "ACTIVE 20"}, {{20, 20}}, ""},
  };
  runCases(cases);
}

TEST_F(ActiveTest, AtomsOutsideTheSystemAreRefused) {
  // One end outside 1 to 41 refuses the whole range: "-40 45" leaves atom 40 active too. A range
  // left open, as in "9 -3", is closed by atom 0 and refused. A refused sphere does not count as a
  // selection, so all atoms stay active, unlike a refused ACTIVE list.
  const std::vector<SelectionCase> cases = {
      {{"ACTIVE 5 123"}, {{5, 5}}, notInSystem("   123")},
      {{"INACTIVE -40 45"}, {{1, 41}}, notInSystem("    45")},
      {{"INACTIVE -42 -45", "INACTIVE 2"}, {{1, 1}, {3, 41}}, notInSystem("    42") + notInSystem("    45")},
      // The only entries are refused, yet the list was given: nothing is active.
      {{"ACTIVE -2147483648 3"}, {}, notInSystem("******")},
      {{"ACTIVE 9 -3"}, {{9, 9}}, notInSystem("     0")},
      {{"SPHERE 50 3.0"}, {{1, 41}}, notInSystem("    50")},
      {{"SPHERE 0 3.0", "SPHERE 2 1.0"}, {{1, 3}}, notInSystem("     0")},
      {{"SPHERE"}, {{1, 41}}, notInSystem("     0")},
  };
  runCases(cases);
}

TEST_F(ActiveTest, TheListStopsAtTheAtomCount) {
  prepare({"ACTIVE 1 2", "ACTIVE 3 99", "INACTIVE 1 2 3 44"});
  // Lowered after prepare, which connects all 41 atoms. The list then holds three entries, filled
  // by 1, 2 and 3, so 99 is not reached and the fourth INACTIVE number, 44, is not either; hence
  // the empty log.
  e().atom_coordinates.count = 3;
  vlt::engine::active(e());
  EXPECT_EQ(e().active_atoms.count, 3);
  EXPECT_EQ(log(), "");
}

TEST_F(ActiveTest, VerboseListsEachSphere) {
  prepare({"SPHERE 12 5.0", "SPHERE 1.0 2.0 3.0 5.0", "SPHERE 13 1.0"});
  e().output_switches.verbose = 1;
  vlt::engine::active(e());
  // 2X, I8, 6X, 3F9.2, 2X, F9.2, 7X, I8
  const std::string expected = std::string("\n") +
                               " Active Site Spheres used to Select Active Atoms :\n"
                               "\n"
                               "   Atom Center           Coordinates            Radius      # Active Atoms\n"
                               "        12          12.00     0.50    -1.00       5.00             11\n"
                               "         0           1.00     2.00     3.00       5.00             14\n"
                               "        13          13.00     0.50    -1.00       1.00             14\n";
  // The last column is a running total: atoms 7 to 17 give 11, atoms 1 to 3 raise it to 14, and
  // the third sphere covers 12 to 14, which are active already. A centre given by coordinates is
  // listed as atom 0.
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(e().active_atoms.count, 14);
}

TEST_F(ActiveTest, DebugListsAPartialSelection) {
  const std::string heading = "\n List of Active Atoms for Energy Calculations :\n\n";
  struct DebugCase {
    std::vector<std::string> keys;
    std::string listing;
  };
  // 3X, 10I7
  const std::vector<DebugCase> cases = {
      {{"ACTIVE -3 14"},
       heading + "         3      4      5      6      7      8      9     10     11     12\n"
                 "        13     14\n"},
      {{"ACTIVE -1 10 41"},
       heading + "         1      2      3      4      5      6      7      8      9     10\n"
                 "        41\n"},
      {{"ACTIVE -1 10"}, heading + "         1      2      3      4      5      6      7      8      9     10\n"},
      {{}, ""},
      {{"ACTIVE -1 41"}, ""},
      {{"SPHERE 100.0 0.0 0.0 1.0"}, ""},
  };
  // The listing appears only when some but not all atoms are active, so 0 and 41 active atoms both
  // give an empty log. Exactly ten atoms must fill one row without a blank row after it.
  for (const DebugCase& c : cases) {
    prepare(c.keys);
    e().output_switches.debug = 1;
    vlt::engine::active(e());
    EXPECT_EQ(log(), c.listing) << label(c.keys);
  }
}

}  // namespace
