/*
 * Exercises kcharge, which gives each atom a partial charge and a group centre from the type
 * table, the CHARGE key lines and the bond graph. A test builds an engine, loads a bonded system,
 * adds key lines or group settings, calls kcharge once and then reads the charge list, the type
 * table, the abort switch and the log. fresh() has to come first because it replaces the engine,
 * and all input must be in place before kcharge runs. Atom and type numbers count from 1, so slot
 * 0 of the engine arrays is not an atom.
 */
#include "engine/setup/partial_charges.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

constexpr int kAtoms = vlt_test::kSharedAtoms;
constexpr double kHydrogen = 1.008;
constexpr double kOxygen = 15.999;

// Per type of the shared field: mass and the CHARGE record (0.0 where none).
struct TypeValues {
  double mass;
  double charge;
};
// The index is the type number, with slot 0 as filler: type 6 finds the oxygen at -0.834, type 8
// the ion at 1.0.
const std::array<TypeValues, 9> kSharedTypeValues = {{
    {0.0, 0.0},
    {15.035, 0.0},
    {14.027, 0.0},
    {13.019, 0.0},
    {12.011, 0.0},
    {kHydrogen, 0.0},
    {kOxygen, -0.834},
    {kHydrogen, 0.417},
    {22.990, 1.0},
}};

// A heading is expected once, ahead of the first row or message of its kind, and not at all when
// no line gets that far.
const std::string kTypeHeading =
    "\n Additional Atomic Partial Charge Parameters :\n\n      Atom Type         Charge\n\n";
const std::string kAtomHeading =
    "\n Additional Partial Charges for Specific Atoms :\n\n        Atom            Charge\n\n";
const std::string kTooMany = "\n KCHARGE  --  Too many Partial Charge Parameters\n";

// 6X, I6, 6X, F12.3 written out by hand for the values used here.
const std::string kRowType5 = std::string(6, ' ') + "     5" + std::string(6, ' ') + "      -0.834\n";
// The atom number is logged without its sign: "CHARGE -5 0.417" gives a 5 here, so only the
// heading tells this row from a type row.
const std::string kRowAtom5 = std::string(6, ' ') + "     5" + std::string(6, ' ') + "       0.417\n";
const std::string kRowType7 = std::string(6, ' ') + "     7" + std::string(6, ' ') + "       0.500\n";

class PartialChargesTest : public vlt_test::EngineFixture {
 protected:
  // Drops everything set through e() before, which lets a loop run several cases without one
  // leaking into the next.
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
  }
  // The shared system as the parameter file and the typing leave it.
  void shared() {
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    for (std::size_t t = 1; t < kSharedTypeValues.size(); ++t) {
      e().forcefield_tables.type_charge[t] = kSharedTypeValues[t].charge;
    }
    // Masses are looked up through the atom types, so typeShared must already have run.
    for (int i = 1; i <= kAtoms; ++i) {
      e().atom_identities.mass[at(i)] = kSharedTypeValues[at(type(i))].mass;
    }
  }
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  static std::size_t at(int i) { return static_cast<std::size_t>(i); }
  int type(int atom) { return e().atom_coordinates.type[at(atom)]; }
  // Reads the constant table and not the engine's, so a key line that changes type_charge does not
  // move the expected value along with it.
  double typeCharge(int atom) { return kSharedTypeValues[at(type(atom))].charge; }
};

TEST_F(PartialChargesTest, EveryAtomIsASiteWithItsTypeCharge) {
  fresh();
  shared();
  vlt::engine::kcharge(e());
  const auto& sites = e().charge_list;
  EXPECT_EQ(sites.count, kAtoms);
  for (int i = 1; i <= kAtoms; ++i) {
    EXPECT_DOUBLE_EQ(sites.charge[at(i)], typeCharge(i)) << "atom " << i;
    // Since every atom is a site, the maps from site to atom and back are both the identity; with
    // no group setting on, each atom is also its own centre.
    EXPECT_EQ(sites.atom[at(i)], i);
    EXPECT_EQ(sites.site_of_atom[at(i)], i);
    EXPECT_EQ(sites.neighbor_centre[at(i)], i);
    EXPECT_EQ(sites.neutral_centre[at(i)], i);
  }
  // Literal values for one atom each of types 6, 7 and 8, independent of the lookup used in the
  // loop.
  EXPECT_DOUBLE_EQ(sites.charge[20], -0.834);
  EXPECT_DOUBLE_EQ(sites.charge[25], 0.417);
  EXPECT_DOUBLE_EQ(sites.charge[39], 1.0);
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(log(), "");
}

TEST_F(PartialChargesTest, AtomLinesWinOverTypeLinesInEitherOrder) {
  // A positive number names a type, a negative one an atom. The second order also covers a
  // lower-case keyword, a comma as separator and repeated blanks.
  const std::vector<std::vector<std::string>> orders = {
      {"CHARGE 5 -0.834", "CHARGE -5 0.417"},
      {"charge -5, 0.417", "CHARGE  5  -0.834"},
  };
  for (const auto& lines : orders) {
    fresh();
    shared();
    keys(lines);
    vlt::engine::kcharge(e());
    const auto& sites = e().charge_list;
    // The line for atom 5 must leave the entry of type 5 alone, though both carry the number 5.
    EXPECT_DOUBLE_EQ(e().forcefield_tables.type_charge[5], -0.834) << lines[0];
    for (int i = 1; i <= kAtoms; ++i) {
      const double expected = i == 5 ? 0.417 : (type(i) == 5 ? -0.834 : typeCharge(i));
      EXPECT_DOUBLE_EQ(sites.charge[at(i)], expected) << lines[0] << " atom " << i;
    }
    EXPECT_EQ(sites.count, kAtoms);
    EXPECT_EQ(e().output_switches.abort, 0);
    // Both orders give the same log, type rows before atom rows, whatever the order of the key
    // lines.
    EXPECT_EQ(log(), kTypeHeading + kRowType5 + kAtomHeading + kRowAtom5) << lines[0];
  }
}

TEST_F(PartialChargesTest, TypeAboveTheTableIsRefusedAndFlagged) {
  fresh();
  shared();
  // The refused line comes first to show that the one after it is still applied.
  keys({"CHARGE 1001 0.5", "CHARGE 7 0.5"});
  vlt::engine::kcharge(e());
  EXPECT_EQ(e().output_switches.abort, 1);
  // The refusal shows only in the log and the abort switch; the host gets no fault report.
  EXPECT_EQ(host_.faulty_reports, 0);
  EXPECT_DOUBLE_EQ(e().forcefield_tables.type_charge[7], 0.5);
  // Atom 21 is of type 7, so it moves from 0.417 to the new 0.5.
  EXPECT_DOUBLE_EQ(e().charge_list.charge[21], 0.5);
  EXPECT_EQ(log(), kTypeHeading + kTooMany + kRowType7);
}

TEST_F(PartialChargesTest, IncompleteAndOutOfRangeLinesAreIgnored) {
  // In turn: charge missing twice, charge not a number, type not an integer, atom past the last
  // one, zero, which names neither type nor atom, no values at all, and a longer keyword that
  // merely starts with CHARGE.
  const std::vector<std::string> lines = {
      "CHARGE 5",       "CHARGE 5,",    "CHARGE 5 minus", "CHARGE 1.5 2.0",
      "CHARGE -42 1.0", "CHARGE 0 1.0", "CHARGE",         "CHARGES 5 1.0",
  };
  for (const std::string& line : lines) {
    fresh();
    shared();
    keys({line});
    vlt::engine::kcharge(e());
    EXPECT_DOUBLE_EQ(e().forcefield_tables.type_charge[5], 0.0) << line;
    for (int i = 1; i <= kAtoms; ++i) {
      EXPECT_DOUBLE_EQ(e().charge_list.charge[at(i)], typeCharge(i)) << line << " atom " << i;
    }
    EXPECT_EQ(e().charge_list.count, kAtoms) << line;
    EXPECT_EQ(e().output_switches.abort, 0) << line;
    // An ignored line prints no heading either.
    EXPECT_EQ(log(), "") << line;
  }
}

TEST_F(PartialChargesTest, AtomsOfTypesOutsideTheTableCarryNoCharge) {
  fresh();
  vlt_test::connect(e(), 4, {});
  // Two types below the table, one above it and one inside; the first three must yield 0.0 without
  // a table lookup.
  const std::array<int, 4> types = {0, -1, 1001, 6};
  for (int i = 1; i <= 4; ++i) e().atom_coordinates.type[at(i)] = types[at(i - 1)];
  e().forcefield_tables.type_charge[6] = -0.834;
  vlt::engine::kcharge(e());
  EXPECT_EQ((std::array<double, 4>{e().charge_list.charge[1], e().charge_list.charge[2], e().charge_list.charge[3],
                                   e().charge_list.charge[4]}),
            (std::array<double, 4>{0.0, 0.0, 0.0, -0.834}));
  // Atoms with zero charge still count as sites.
  EXPECT_EQ(e().charge_list.count, 4);
}

TEST_F(PartialChargesTest, SinglyBondedAtomsTakeTheirPartnerAsCentre) {
  // Derived from the bond graph: each singly bonded atom and its multiply
  // bonded partner; the lone ion and every ring atom keep themselves.
  std::array<int, kAtoms + 1> partner{};
  for (int i = 1; i <= kAtoms; ++i) partner[at(i)] = i;
  partner[4] = 1;
  partner[21] = partner[22] = 20;
  partner[24] = partner[25] = 23;
  partner[26] = partner[27] = 28;
  partner[31] = partner[32] = partner[33] = 29;
  partner[34] = partner[35] = partner[36] = 30;
  partner[37] = 41;
  partner[38] = 40;
  struct Case {
    int neighbor_groups;
    int neutral_groups;
  };
  // Each setting alone, then both, to show that each drives only its own array. With {1, 0} atom 4
  // gets neighbor centre 1 but keeps neutral centre 4.
  for (const Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    fresh();
    shared();
    e().term_settings.neighbor_groups = c.neighbor_groups;
    e().term_settings.neutral_groups = c.neutral_groups;
    vlt::engine::kcharge(e());
    for (int i = 1; i <= kAtoms; ++i) {
      EXPECT_EQ(e().charge_list.neighbor_centre[at(i)], c.neighbor_groups != 0 ? partner[at(i)] : i)
          << c.neighbor_groups << c.neutral_groups << " atom " << i;
      EXPECT_EQ(e().charge_list.neutral_centre[at(i)], c.neutral_groups != 0 ? partner[at(i)] : i)
          << c.neighbor_groups << c.neutral_groups << " atom " << i;
    }
  }
}

TEST_F(PartialChargesTest, ClosedWaterTriangleCentresOnItsOxygen) {
  // Atoms 1-2 a hydrogen molecule, atoms 3-5 a water whose three atoms are
  // bonded to each other, its oxygen at each place in turn.
  for (int oxygen = 3; oxygen <= 5; ++oxygen) {
    for (const int neutral : {1, 0}) {
      fresh();
      // In the triangle every atom has two bonds, so the rule for singly bonded atoms finds
      // nothing there. In the hydrogen molecule both atoms are singly bonded and neither can be
      // the other's centre.
      vlt_test::connect(e(), 5, {{1, 2}, {3, 4}, {4, 5}, {3, 5}});
      // Mass is the only input here that tells the oxygen from the hydrogens.
      for (int i = 1; i <= 5; ++i) e().atom_identities.mass[at(i)] = i == oxygen ? kOxygen : kHydrogen;
      e().term_settings.neutral_groups = neutral;
      e().term_settings.neighbor_groups = 1 - neutral;
      vlt::engine::kcharge(e());
      const auto& sites = e().charge_list;
      for (int i = 1; i <= 5; ++i) {
        // Only neutral groups treat the triangle as a water: with the oxygen at 4, atoms 3, 4 and
        // 5 all get centre 4, while neighbor groups leave each atom on itself.
        const int expected = neutral != 0 && i >= 3 ? oxygen : i;
        EXPECT_EQ(sites.neutral_centre[at(i)], expected) << "oxygen " << oxygen << " atom " << i;
        EXPECT_EQ(sites.neighbor_centre[at(i)], i) << "oxygen " << oxygen << " atom " << i;
      }
    }
  }
}

}  // namespace
