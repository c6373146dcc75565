/*
 * Checks which settings the set-up of a mutation run refuses and which it lets through. Each
 * refusal is one table row: its key lines go to the fixture's shared or solvated system, the
 * set-up must throw FatalStop, and the log must then hold the row's message. The closing test is
 * the counterpart, with key lines close to the refused ones that must pass.
 */
#include "engine/dynamics/mutation_set_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/dynamics/mutation_fixture.h"

namespace {

using vlt_test::FatalStop;
using vlt_test::joined;

class MutationSetUpTest : public vlt_test::MutationFixture {};

TEST_F(MutationSetUpTest, RefusesWhatTheMutatingTermCannotEvaluate) {
  struct Case {
    std::string label;
    bool solvated;
    std::vector<std::string> keys;
    std::string message;
  };
  // NEIGHBOR-FREQ is missing here, so the first row tests the value in force without that key and
  // the second an explicit 0.
  const std::vector<std::string> listed = {"MUTATE-IN 4", "A-AXIS 30.0", "CUTOFF 9.0", "NEIGHBOR-LIST",
                                           "NEIGHBOR-CUT 10.0"};
  std::vector<std::string> ungrouped = joined(vlt_test::kSolvatedKeys, vlt_test::kFastWaterKeys);
  std::erase(ungrouped, "NEUTRAL-GROUPS");
  // Ends at the word Atom; the rows append the atom number right-aligned in six columns, as in
  // five spaces and 8 or four spaces and 28.
  const std::string not_water =
      " ENBN1MUT  --  FAST-WATER needs a Three-Site Water (Oxygen, then its two Hydrogens) at Atom";
  const std::vector<Case> cases = {
      {"no rebuild interval", false, listed, " ENBN1MUT  --  NEIGHBOR-FREQ must be at least 1 with NEIGHBOR-LIST"},
      {"rebuild interval 0", false, joined(listed, {"NEIGHBOR-FREQ 0"}),
       " ENBN1MUT  --  NEIGHBOR-FREQ must be at least 1 with NEIGHBOR-LIST"},
      {"a group in two regions",
       false,
       {"MUTATE-IN 4", "MUTATE-OUT 8", "GROUP 4 4 5"},
       " ENBN1MUT  --  Mutation Regions split the Group of Atom     5"},
      {"waters as single atoms", true, ungrouped, not_water + "     8"},
      {"FAST-WATER at a hydrogen", true,
       joined(joined(vlt_test::kSolvatedKeys, vlt_test::kFastWaterKeys), {"FAST-WATER 9"}), not_water + "     9"},
      // After the two waters comes a propane group led by its middle atom.
      {"a chain after the waters",
       false,
       {"MUTATE-IN 4", "A-AXIS 30.0", "CUTOFF 9.0", "NEIGHBOR-CUT 10.0", "NEUTRAL-GROUPS", "MOLECULAR-VIRIAL",
        "FAST-WATER 20"},
       not_water + "    28"},
      {"a water of another model", true,
       joined(joined(vlt_test::kSolvatedKeys, vlt_test::kFastWaterKeys), {"CHARGE -14 -0.9"}),
       " ENBN1MUT  --  FAST-WATER needs the Classes and Charges of its First Water at Atom    14"},
  };
  for (const Case& c : cases) {
    if (c.solvated) {
      EXPECT_THROW(prepareSolvated(c.keys), FatalStop) << c.label;
    } else {
      EXPECT_THROW(prepareShared(c.keys), FatalStop) << c.label;
    }
    // The line breaks on both sides make this a match of a whole log line, which may stand
    // anywhere in the log.
    EXPECT_NE(log().find("\n" + c.message + "\n"), std::string::npos) << c.label << ":\n" << log();
  }
}

// Only a mutation run walks the neighbour list; well-formed waters pass.
TEST_F(MutationSetUpTest, AcceptsAPlainRunWithAListAndWellFormedWaters) {
  EXPECT_NO_THROW(prepareShared({"A-AXIS 30.0", "CUTOFF 9.0", "NEIGHBOR-LIST", "NEIGHBOR-CUT 10.0"}, false));
  EXPECT_NO_THROW(prepareSolvated(joined(vlt_test::kSolvatedKeys, vlt_test::kFastWaterKeys)));
}

}  // namespace
