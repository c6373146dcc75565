/*
 * Checks how kurey reads UREYBRAD key lines into a keyed table and then builds the list of terms
 * from the angles that match an entry. Each test has the fixture build a system, calls kurey, and
 * looks at the table, the list, the switches and the log. The fixture turns the urey switch on
 * beforehand and opens the log last, so a switch at 0 is the work of kurey and so is the logged
 * text.
 */
#include "engine/setup/valence_parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/setup/valence_fixture.h"

namespace {

using vlt::engine::kurey;
using vlt_test::AtomKind;

const std::string kUreyHeading =
    "\n Additional Urey-Bradley Parameters :\n\n     Atom Classes        K(UB)     Distance\n\n";

// Default AtomKind for every atom, so all are class 1 and any angle reads as classes 1 1 1.
AtomKind carbon(int) { return {}; }

class UreyParametersTest : public vlt_test::ValenceFixture {};

TEST_F(UreyParametersTest, KeyLinesAreEchoedAndEitherEndOrderAddressesOneEntry) {
  // With no atoms there are no angles, which leaves only the table to fill. UREYBRAD7 is neither
  // echoed nor stored.
  smallSystem(0, {}, carbon, {"UREYBRAD 3 1 2 30.0 1.5", "ureybrad 2 1 3 35.5 1.55", "UREYBRAD7 1 1 1 1.0 1.0"});
  kurey(e());

  EXPECT_EQ(log(), kUreyHeading +
                       "       3   1   2        30.000      1.5000\n"
                       "       2   1   3        35.500      1.5500\n");
  const auto& t = e().forcefield_tables.ureybrad;
  EXPECT_EQ(t.length(), 1);
  // Three digits for each class, with the smaller end class first and the middle one kept in
  // place. Both 3 1 2 and 2 1 3 make this key, so the later line replaces the values of the first.
  EXPECT_EQ(t.entry(1).key.str(), "002001003");
  EXPECT_EQ(t.entry(1).values.force_constant, 35.5);
  EXPECT_EQ(t.entry(1).values.ideal_distance, 1.55);
  EXPECT_EQ(e().urey_list.count, 0);
  EXPECT_EQ(e().potential_switches.urey, 0);
  EXPECT_EQ(e().output_switches.abort, 0);
}

TEST_F(UreyParametersTest, EachWaterAngleMakesItsOwnTermBetweenTheEndAtoms) {
  sharedSystem();
  kurey(e());

  const auto& list = e().urey_list;
  ASSERT_EQ(list.count, 2);
  // Terms count from 1 and hold only the two end atoms, not the middle one.
  EXPECT_EQ(list.atoms[1], (std::array<int, 2>{21, 22}));
  EXPECT_EQ(list.atoms[2], (std::array<int, 2>{24, 25}));
  for (std::size_t term = 1; term <= 2; ++term) {
    EXPECT_EQ(list.force_constant[term], 38.25);
    EXPECT_EQ(list.ideal_distance[term], 1.5139);
  }
  EXPECT_EQ(e().potential_switches.urey, 1);
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(log(), "");
}

TEST_F(UreyParametersTest, WithoutAMatchingEntryTheListEmptiesAndTheTermGoesOff) {
  struct EmptyCase {
    std::string label;
    std::vector<std::string> keys;
  };
  // The only angle is 1-2-3 with classes 1 1 1, so an entry for 1 2 1 does not match it.
  const std::vector<EmptyCase> cases = {
      {"empty table", {}},
      {"no angle has an entry", {"UREYBRAD 1 2 1 10.0 2.5"}},
  };
  for (const EmptyCase& c : cases) {
    smallSystem(3, {{1, 2}, {2, 3}}, carbon, c.keys);
    // An old count, so that 0 afterwards shows kurey emptied the list.
    e().urey_list.count = 3;
    kurey(e());
    EXPECT_EQ(e().urey_list.count, 0) << c.label;
    EXPECT_EQ(e().potential_switches.urey, 0) << c.label;
    EXPECT_EQ(e().output_switches.abort, 0) << c.label;
    log();
  }
}

TEST_F(UreyParametersTest, AFullTableAndAnOutOfRangeClassDropTheRecord) {
  struct RefusalCase {
    std::string line;
    bool fill;
    std::string message;
    std::string echo;
  };
  const std::vector<RefusalCase> cases = {
      {"UREYBRAD 7 8 9 1.0 2.0", true, " KUREY  --  Too many Urey-Bradley Interaction Parameters",
       "       7   8   9         1.000      2.0000"},
      {"UREYBRAD 1 251 1 1.0 2.0", false, " KUREY  --  Too many Atom Classes; Increase MAXCLASS",
       "       1 251   1         1.000      2.0000"},
      {"UREYBRAD -3 1 1 1.0 2.0", false, " KUREY  --  Too many Atom Classes; Increase MAXCLASS",
       "      -3   1   1         1.000      2.0000"},
  };
  for (const RefusalCase& c : cases) {
    smallSystem(3, {{1, 2}, {2, 3}}, carbon, {c.line});
    // Taken after smallSystem, which replaces the engine; a reference from before that would
    // dangle.
    auto& t = e().forcefield_tables.ureybrad;
    if (c.fill) {
      for (int k = 1; k <= t.kCapacity; ++k) {
        char key[16];
        // Nine characters like a real key, but the leading X matches no classes, so 7 8 9 needs a
        // new entry and finds no room.
        std::snprintf(key, sizeof key, "X%08d", k);
        t.entry(k).key.assign(key);
      }
    }
    kurey(e());
    // The record is echoed before it is refused, so the message follows the echo.
    EXPECT_EQ(log(), kUreyHeading + c.echo + "\n\n" + c.message + "\n") << c.line;
    EXPECT_EQ(t.length(), c.fill ? t.kCapacity : 0) << c.line;
    EXPECT_EQ(e().output_switches.abort, 1) << c.line;
  }
}

}  // namespace
