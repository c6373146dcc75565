/*
 * Sets bond graphs into the engine and checks what is derived from them: 1-3 and 1-4 partners,
 * bonds, angles, torsions and molecules. The builders start from each atom's ascending neighbours,
 * and torsions is run after bonds because it follows the bond list. Atoms, list entries and
 * molecules are numbered from 1, while the slots within an atom's own row start at 0. One shared
 * system of 41 atoms gives counts that can be checked by hand; long chains and many waters test
 * the capacities and high atom numbers.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "engine/setup/connectivity.h"
#include "engine/setup/molecules.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt_test::Bond;
using vlt_test::FatalStop;

// A fatal stop logs its own message followed by this text, and the capacity test compares the
// whole log with both.
const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";

// Copies only the counted slots of the atom's row; what lies behind them is not part of the list.
std::vector<int> listed13(const Engine& e, int atom) {
  const auto a = static_cast<std::size_t>(atom);
  const auto& lists = e.partner_lists;
  return {lists.partner13[a].begin(), lists.partner13[a].begin() + lists.count13[a]};
}

std::vector<int> listed14(const Engine& e, int atom) {
  const auto a = static_cast<std::size_t>(atom);
  const auto& lists = e.partner_lists;
  return {lists.partner14[a].begin(), lists.partner14[a].begin() + lists.count14[a]};
}

// Skips slot 0, which belongs to no atom. Each pair is listed under both of its atoms, so the sum
// is twice the number of 1-3 paths.
int total13(const Engine& e) {
  const auto counts = std::span(e.partner_lists.count13).subspan(1, static_cast<std::size_t>(e.atom_coordinates.count));
  return std::accumulate(counts.begin(), counts.end(), 0);
}

int total14(const Engine& e) {
  const auto counts = std::span(e.partner_lists.count14).subspan(1, static_cast<std::size_t>(e.atom_coordinates.count));
  return std::accumulate(counts.begin(), counts.end(), 0);
}

// Waters numbered from atom 1: oxygen 3k+1, hydrogens 3k+2 and 3k+3.
std::vector<Bond> waters(int count) {
  std::vector<Bond> bonds;
  for (int k = 0; k < count; ++k) vlt_test::addWater(bonds, 3 * k + 1);
  return bonds;
}

// A chain 1-2-...-atoms with extra bonds i to i+2 for i = 1..skips.
std::vector<Bond> chain(int atoms, int skips) {
  std::vector<Bond> bonds;
  for (int i = 1; i < atoms; ++i) bonds.emplace_back(i, i + 1);
  for (int i = 1; i <= skips; ++i) bonds.emplace_back(i, i + 2);
  return bonds;
}

class TopologyTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
  }

  void buildShared() {
    vlt_test::connectShared(e());
    vlt::engine::attach(e());
    vlt::engine::bonds(e());
    vlt::engine::angles(e());
    vlt::engine::torsions(e());
  }
};

TEST_F(TopologyTest, SharedSystemHasTheHandCountedLists) {
  buildShared();
  // By molecule: 4 + 4 + 5 + 6 bonds in the ring systems, 2 + 2 in the waters, 2 in the chain
  // 26-28-27, 7 in ethane and 3 in the last chain.
  EXPECT_EQ(e().bond_list.count, 35);
  // An atom with n neighbours centres n(n-1)/2 angles: 5 + 4 + 5 + 6 for the ring systems, 1 + 1
  // for the waters, 1 for the short chain, 12 for ethane and 2 for the last chain.
  EXPECT_EQ(e().angle_list.count, 37);
  EXPECT_EQ(e().torsion_list.count, 27);
  // Three of the 37 angles lie inside the 3-ring, where the end atoms are bonded and so are not
  // 1-3 partners. The other 34 count twice.
  EXPECT_EQ(total13(e()), 68);
  // The torsions of the 3-, 4- and 5-ring molecules join atoms that are already closer. That
  // leaves 6 + 9 + 1 = 16 paths, each counted from both ends.
  EXPECT_EQ(total14(e()), 32);
}

TEST_F(TopologyTest, PartnerListsAreSortedAndKeepRepeats) {
  buildShared();
  struct Case {
    int atom;
    std::vector<int> one_three;
    std::vector<int> one_four;
  };
  // A partner appears once for each path that leads to it, which is why 7 stands twice for atom 5.
  const std::vector<Case> cases = {
      {1, {}, {}},              // every atom of its ring is a neighbour
      {2, {4}, {}},
      {4, {2, 3}, {}},
      {5, {7, 7}, {}},          // across the 4-ring along both sides
      {9, {11, 12}, {}},        // in the 5-ring the far atoms are 1-3 partners
      {14, {16, 18}, {17, 17}}, // across the 6-ring along both sides
      {21, {22}, {}},
      {28, {}, {}},
      {29, {34, 35, 36}, {}},
      {31, {30, 32, 33}, {34, 35, 36}},
      {37, {40}, {38}},
      {39, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed13(e(), c.atom), c.one_three) << "atom " << c.atom;
    EXPECT_EQ(listed14(e(), c.atom), c.one_four) << "atom " << c.atom;
  }
}

TEST_F(TopologyTest, BondsFollowLowerAtomThenNeighbourOrder) {
  buildShared();
  // Each bond is listed once, lower atom first, when the walk over the atoms reaches that lower
  // atom.
  const std::vector<std::array<int, 2>> first = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {5, 6}, {5, 8}, {6, 7}, {7, 8}};
  for (std::size_t b = 0; b < first.size(); ++b) EXPECT_EQ(e().bond_list.atoms[b + 1], first[b]) << "bond " << b + 1;
  // The fragments 37-41 and 38-40 come before the bond that joins them.
  EXPECT_EQ(e().bond_list.atoms[33], (std::array<int, 2>{37, 41}));
  EXPECT_EQ(e().bond_list.atoms[34], (std::array<int, 2>{38, 40}));
  EXPECT_EQ(e().bond_list.atoms[35], (std::array<int, 2>{40, 41}));

  // Slot k of an atom's row holds the number of the bond to its k-th neighbour, so the row runs
  // parallel to the neighbour list. Bond 4, between 2 and 3, therefore appears under both atoms.
  const auto& of = e().bond_list.of_atom;
  EXPECT_EQ(of[1][0], 1);
  EXPECT_EQ(of[1][1], 2);
  EXPECT_EQ(of[1][2], 3);
  EXPECT_EQ(of[2][0], 1);  // neighbours of 2 are 1, 3
  EXPECT_EQ(of[2][1], 4);
  EXPECT_EQ(of[3][0], 2);  // neighbours of 3 are 1, 2
  EXPECT_EQ(of[3][1], 4);
  EXPECT_EQ(of[41][0], 33);  // neighbours of 41 are 37, 40
  EXPECT_EQ(of[41][1], 35);
}

TEST_F(TopologyTest, AnglesListEachCentreAndTheThirdNeighbour) {
  buildShared();
  // A row is end, centre, end, then the remaining neighbour if the centre has exactly three. The
  // centres with two neighbours here have 0 in that place.
  const std::vector<std::array<int, 4>> first = {
      {2, 1, 3, 4}, {2, 1, 4, 3}, {3, 1, 4, 2},  // centre 1 with three neighbours
      {1, 2, 3, 0}, {1, 3, 2, 0},  {6, 5, 8, 0}, {5, 6, 7, 0},
  };
  for (std::size_t a = 0; a < first.size(); ++a) EXPECT_EQ(e().angle_list.atoms[a + 1], first[a]) << "angle " << a + 1;
  const auto& of = e().angle_list.of_atom;
  EXPECT_EQ((std::array<int, 3>{of[1][0], of[1][1], of[1][2]}), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(of[2][0], 4);
  EXPECT_EQ(of[4][0], 0);  // one neighbour: no angle
}

TEST_F(TopologyTest, AtomWithFiveNeighboursCentresTenAngles) {
  // Only the neighbour lists are set: angles needs neither attach nor bonds to have run.
  vlt_test::connect(e(), 6, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}});
  vlt::engine::angles(e());
  ASSERT_EQ(e().angle_list.count, 10);
  // The second end varies slowest and the fourth column stays 0, since with five neighbours no
  // single atom remains.
  const std::vector<std::array<int, 4>> expected = {
      {2, 1, 3, 0}, {2, 1, 4, 0}, {3, 1, 4, 0}, {2, 1, 5, 0}, {3, 1, 5, 0},
      {4, 1, 5, 0}, {2, 1, 6, 0}, {3, 1, 6, 0}, {4, 1, 6, 0}, {5, 1, 6, 0},
  };
  for (std::size_t a = 0; a < expected.size(); ++a) {
    EXPECT_EQ(e().angle_list.atoms[a + 1], expected[a]) << "angle " << a + 1;
    EXPECT_EQ(e().angle_list.of_atom[1][a], static_cast<int>(a) + 1);
  }
}

TEST_F(TopologyTest, TorsionsFollowBondThenNeighbourOrderAndSkipThreeRings) {
  buildShared();
  // Each bond in turn is the middle of its torsions. Bond 1-2 has 3 and 4 on one side and 3 on the
  // other; 3-1-2-3 would close on itself and is dropped, leaving 4-1-2-3. Bond 2-3 has only atom 1
  // on both sides and gives none.
  const std::vector<std::array<int, 4>> first = {
      {4, 1, 2, 3}, {4, 1, 3, 2},  // the ring's own atoms never close a torsion
      {8, 5, 6, 7}, {6, 5, 8, 7}, {5, 6, 7, 8}, {6, 7, 8, 5},
  };
  for (std::size_t t = 0; t < first.size(); ++t) EXPECT_EQ(e().torsion_list.atoms[t + 1], first[t]) << "torsion " << t + 1;
  // Ethane's C-C bond: three by three; it is bond 26, after 17 ring torsions.
  int t = 18;
  for (int a = 31; a <= 33; ++a) {
    for (int d = 34; d <= 36; ++d) {
      EXPECT_EQ(e().torsion_list.atoms[static_cast<std::size_t>(t++)], (std::array<int, 4>{a, 29, 30, d}));
    }
  }
  EXPECT_EQ(e().torsion_list.atoms[27], (std::array<int, 4>{38, 40, 41, 37}));
}

TEST_F(TopologyTest, PartnerListsCoverAtomsAbove4000) {
  vlt_test::connect(e(), 4500, waters(1500));
  vlt::engine::attach(e());
  // Atoms 4499 and 4500 are the hydrogens of the last water and see each other through oxygen
  // 4498, which has no partner itself. One such pair per water, counted from both ends, makes
  // 3000.
  EXPECT_EQ(listed13(e(), 4500), std::vector<int>{4499});
  EXPECT_EQ(listed13(e(), 4001), std::vector<int>{4002});
  EXPECT_EQ(listed13(e(), 4498), std::vector<int>{});
  EXPECT_EQ(total13(e()), 3000);
  EXPECT_EQ(total14(e()), 0);
}

TEST_F(TopologyTest, RebuildStartsFromScratch) {
  buildShared();
  // Runs the builders again on filled lists, with attach last this time. Counts that were not
  // reset would come out larger than the expected ones.
  vlt::engine::bonds(e());
  vlt::engine::angles(e());
  vlt::engine::torsions(e());
  vlt::engine::attach(e());
  EXPECT_EQ(e().bond_list.count, 35);
  EXPECT_EQ(e().angle_list.count, 37);
  EXPECT_EQ(e().torsion_list.count, 27);
  EXPECT_EQ(total13(e()), 68);
}

// A case of the capacity test: the graph, the builder to run, the count to read afterwards and
// what that count must be.
struct Overflow {
  const char* name;
  int atoms;
  std::vector<Bond> bonds;
  std::function<void(Engine&)> build;
  std::function<int(const Engine&)> count;
  int capacity;
  const char* message;  // empty: the list fills exactly to capacity
};

TEST_F(TopologyTest, ListsStopAtTheirCapacity) {
  auto bondCount = [](const Engine& s) { return s.bond_list.count; };
  auto angleCount = [](const Engine& s) { return s.angle_list.count; };
  auto torsionCount = [](const Engine& s) { return s.torsion_list.count; };
  auto buildBonds = [](Engine& s) { vlt::engine::bonds(s); };
  auto buildAngles = [](Engine& s) { vlt::engine::angles(s); };
  auto buildTorsions = [](Engine& s) {
    vlt::engine::bonds(s);
    vlt::engine::torsions(s);
  };
  // A plain chain of n atoms has n - 3 torsions, so 12003 atoms fill that list exactly; 29999
  // chain bonds and 801 extra ones make 30800. The angle chain offers 34995 angles in total, and
  // the build stops at the 34001st.
  const std::vector<Overflow> cases = {
      {"30800 bonds", 30000, chain(30000, 801), buildBonds, bondCount, 30800, ""},
      {"30801 bonds", 30000, chain(30000, 802), buildBonds, bondCount, 30800,
       " BONDS  --  Too many Bonds; Increase MAXBND"},
      {"34001 angles", 30000, chain(30000, 1000), buildAngles, angleCount, 34000,
       " ANGLES  --  Too many Bond Angles; Increase MAXANG"},
      {"12000 torsions", 12003, chain(12003, 0), buildTorsions, torsionCount, 12000, ""},
      {"12001 torsions", 12004, chain(12004, 0), buildTorsions, torsionCount, 12000,
       " TORSIONS  --  Too many Torsional Angles; Increase MAXTORS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine for each case keeps the lists and the stop of one case out of the next; its
    // log unit has to be opened again.
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::connect(e(), c.atoms, c.bonds);
    const std::string message = c.message;
    if (message.empty()) {
      c.build(e());
      EXPECT_EQ(c.count(e()), c.capacity);
      EXPECT_EQ(log(), "");
    } else {
      EXPECT_THROW(c.build(e()), FatalStop);
      // The entry that does not fit is not counted, so the list stays at its capacity after the
      // stop.
      EXPECT_EQ(c.count(e()), c.capacity);
      EXPECT_EQ(log(), "\n" + message + "\n" + kFatalEnd);
    }
  }
}

class MoleculeTest : public TopologyTest {};

TEST_F(MoleculeTest, SharedSystemSplitsIntoTenMolecules) {
  vlt_test::connectShared(e());
  auto& mass = e().atom_identities.mass;
  for (int i = 1; i <= vlt_test::kSharedAtoms; ++i) mass[static_cast<std::size_t>(i)] = 12.0;
  for (int h : {21, 22, 24, 25, 31, 32, 33, 34, 35, 36}) mass[static_cast<std::size_t>(h)] = 1.0;
  for (int o : {20, 23}) mass[static_cast<std::size_t>(o)] = 16.0;
  mass[39] = 23.0;
  vlt::engine::molecule(e());

  const auto& m = e().molecule_lists;
  ASSERT_EQ(m.count, 10);
  // Molecules are numbered by their lowest atom. Atom 39 comes last although its number lies
  // within the range of molecule 9, which starts at 37.
  const std::vector<std::vector<int>> members = {
      {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12, 13}, {14, 15, 16, 17, 18, 19}, {20, 21, 22}, {23, 24, 25},
      {26, 27, 28}, {29, 30, 31, 32, 33, 34, 35, 36}, {37, 38, 40, 41}, {39},
  };
  const std::vector<double> masses = {48, 48, 60, 72, 18, 18, 36, 30, 48, 23};
  int next = 1;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const int molecule = static_cast<int>(k) + 1;
    SCOPED_TRACE(molecule);
    const auto [first, last] = m.first_last[static_cast<std::size_t>(molecule)];
    // The slices must follow each other without gap or overlap. Both ends are inclusive, hence the
    // + 1 when a slice is copied below.
    EXPECT_EQ(first, next);
    EXPECT_EQ(last, next + static_cast<int>(members[k].size()) - 1);
    next = last + 1;
    const std::vector<int> slice(m.atoms.begin() + first, m.atoms.begin() + last + 1);
    EXPECT_EQ(slice, members[k]);
    for (int atom : members[k]) EXPECT_EQ(m.molecule_of[static_cast<std::size_t>(atom)], molecule);
    EXPECT_DOUBLE_EQ(m.mass[static_cast<std::size_t>(molecule)], masses[k]);
  }
  EXPECT_DOUBLE_EQ(m.total_mass, 401.0);
  EXPECT_DOUBLE_EQ(e().atom_identities.mass[20], 16.0);
}

TEST_F(MoleculeTest, AllZeroMassesBecomeAtomCounts) {
  vlt_test::connectShared(e());
  // With no mass set at all, each atom is given mass 1 and that value is stored, so a molecule's
  // mass is its number of atoms.
  vlt::engine::molecule(e());
  const auto& m = e().molecule_lists;
  EXPECT_DOUBLE_EQ(m.mass[8], 8.0);
  EXPECT_DOUBLE_EQ(m.mass[10], 1.0);
  EXPECT_DOUBLE_EQ(m.total_mass, 41.0);
  EXPECT_DOUBLE_EQ(e().atom_identities.mass[41], 1.0);
}

TEST_F(MoleculeTest, OneNonZeroMassKeepsTheOthersAtZero) {
  vlt_test::connectShared(e());
  // A single non-zero mass is enough to switch off the replacement by 1.
  e().atom_identities.mass[39] = 23.0;
  vlt::engine::molecule(e());
  EXPECT_DOUBLE_EQ(e().molecule_lists.mass[1], 0.0);
  EXPECT_DOUBLE_EQ(e().molecule_lists.total_mass, 23.0);
}

TEST_F(MoleculeTest, NoAtomsNoMolecules) {
  // A count left from earlier must be cleared even though there are no atoms to go through.
  e().molecule_lists.count = 3;
  vlt::engine::molecule(e());
  EXPECT_EQ(e().molecule_lists.count, 0);
  EXPECT_DOUBLE_EQ(e().molecule_lists.total_mass, 0.0);
}

TEST_F(MoleculeTest, ManyWatersEachHoldTheirThreeAtoms) {
  vlt_test::connect(e(), 4500, waters(1500));
  vlt::engine::molecule(e());
  const auto& m = e().molecule_lists;
  ASSERT_EQ(m.count, 1500);
  // Molecule 1334 holds atoms 4000 to 4002.
  for (int molecule : {1, 1334, 1500}) {
    const auto [first, last] = m.first_last[static_cast<std::size_t>(molecule)];
    const int oxygen = 3 * molecule - 2;
    EXPECT_EQ(first, oxygen);
    EXPECT_EQ(last, oxygen + 2);
    EXPECT_EQ((std::vector<int>(m.atoms.begin() + first, m.atoms.begin() + last + 1)),
              (std::vector<int>{oxygen, oxygen + 1, oxygen + 2}));
  }
  EXPECT_EQ(m.molecule_of[4500], 1500);
}

TEST_F(MoleculeTest, LaterBondsJoinFragmentsAndCloseTheGap) {
  // 1-5 and 2-4 start two molecules, 3 a third; 4-5 joins the first two, so
  // the lone atom 3 moves from molecule 3 to 2.
  vlt_test::connect(e(), 5, {{1, 5}, {2, 4}, {4, 5}});
  vlt::engine::molecule(e());
  const auto& m = e().molecule_lists;
  ASSERT_EQ(m.count, 2);
  EXPECT_EQ((std::vector<int>(m.molecule_of.begin() + 1, m.molecule_of.begin() + 6)),
            (std::vector<int>{1, 1, 2, 1, 1}));
  EXPECT_EQ(m.first_last[1], (std::array<int, 2>{1, 4}));
  EXPECT_EQ(m.first_last[2], (std::array<int, 2>{5, 5}));
  EXPECT_EQ((std::vector<int>(m.atoms.begin() + 1, m.atoms.begin() + 6)), (std::vector<int>{1, 2, 4, 5, 3}));
}

}  // namespace
