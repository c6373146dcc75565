/*
 * Checks two functions that find bonds from atom distances. assign_bonds_by_distance works with
 * the radii held by the molecule, giving it radii by element if it has none, and changes to a tree
 * above a hundred atoms; assign_bonds_with_default_radii derives radii from atom names and does
 * not store them. A test builds a molecule with molecule_of, runs one or both finders and reads
 * the result with bonds_of. The finders store a pair in opposite index order, so their results
 * pass through canonical before they are compared with each other. Where the right bonds are not
 * known beforehand, as in the random cloud, one finder checks the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/printed.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/chemistry/atom_work_arrays.h"

namespace {

using molecule_testing::MoleculeTest;
using Bond = std::tuple<int, int, int>;

class BondsByDistanceTest : public MoleculeTest {};

// The name counts as much as the position: a molecule built from these has no radii of its own, so
// both finders get them from the names.
struct Atom {
  std::string name;
  float x, y, z;
};

// Returns the handle of a new molecule. The atom number is set first because the setters after it
// take bare pointers without a length and so rely on the count the molecule already holds.
int molecule_of(const std::vector<Atom>& atoms) {
  const int h = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), h);
  std::vector<float> xyz;
  std::string names;
  for (const Atom& atom : atoms) {
    xyz.insert(xyz.end(), {atom.x, atom.y, atom.z});
    // Names are packed back to back, each closed by a NUL, so the block can be walked without
    // separate lengths.
    names.append(atom.name).push_back('\0');
  }
  vq_set_molecule_coordinates(xyz.data(), h);
  vq_set_molecule_atom_names(names.c_str(), h);
  return h;
}

// Returns the bonds as (atom, atom, order) in the order they are stored. A count of 0 skips the
// read, so a molecule without bonds gives an empty list.
std::vector<Bond> bonds_of(int h) {
  int b = 0;
  vq_get_molecule_bond_number(&b, h);
  std::vector<int> triples(3 * static_cast<std::size_t>(b));
  if (b > 0) {
    EXPECT_EQ(vq_get_molecule_bonds(triples.data(), h), 1);
  }
  std::vector<Bond> bonds;
  for (std::size_t k = 0; k < triples.size(); k += 3) bonds.emplace_back(triples[k], triples[k + 1], triples[k + 2]);
  return bonds;
}

// As pairs (higher, lower), sorted, whichever order a finder stores.
std::vector<Bond> canonical(std::vector<Bond> bonds) {
  // The swap has to come before the sort, because tuples sort by their first member: {0, 4, 1}
  // becomes {4, 0, 1} and is then placed by atom 4.
  for (Bond& bond : bonds)
    if (std::get<0>(bond) < std::get<1>(bond)) std::swap(std::get<0>(bond), std::get<1>(bond));
  std::sort(bonds.begin(), bonds.end());
  return bonds;
}

// Ethanol, CH3-CH2-OH, with bond lengths C-C 1.52, C-O 1.43, O-H 0.96 and
// C-H 1.09 Angstrom, shifted by `dx` along x.
std::vector<Atom> ethanol(float dx = 0.0f) {
  // The order fixes the indices that kEthanolBonds uses: 0 and 1 are the carbons, 2 the oxygen, 3
  // its hydrogen, 4 to 6 the hydrogens on C1, 7 and 8 those on C2.
  return {{"C1", dx + 0.0f, 0.0f, 0.0f},     {"C2", dx + 1.52f, 0.0f, 0.0f},    {"O", dx + 2.0f, 1.35f, 0.0f},
          {"HO", dx + 2.96f, 1.35f, 0.0f},   {"H11", dx - 0.36f, 1.03f, 0.0f},  {"H12", dx - 0.36f, -0.51f, 0.89f},
          {"H13", dx - 0.36f, -0.51f, -0.89f}, {"H21", dx + 1.88f, -0.51f, 0.89f}, {"H22", dx + 1.88f, -0.51f, -0.89f}};
}

// Higher index first, in the order the all-pairs scan finds them.
const std::vector<Bond> kEthanolBonds = {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 0, 1},
                                         {5, 0, 1}, {6, 0, 1}, {7, 1, 1}, {8, 1, 1}};

TEST_F(BondsByDistanceTest, EthanolBondsMatchItsChemistryInBothFinders) {
  const int h = molecule_of(ethanol());
  assign_bonds_by_distance(h);
  // Compared without canonical, so the stored order of the pairs is tested too.
  EXPECT_EQ(bonds_of(h), kEthanolBonds);
  // Radii by element were given to the molecule and stay.
  float radius = 0;
  EXPECT_EQ(vq_get_molecule_radius(&radius, 2, h), 1);
  EXPECT_FLOAT_EQ(radius, 1.6f);
  // The finder's work arrays are looked up by name on the molecule; a null result shows that none
  // of them outlives the call.
  for (const char* work : {"temp_coord", "temp_radii", "temp_bonds"}) EXPECT_EQ(get_named_array(work, h), nullptr);

  const int fresh = molecule_of(ethanol());
  EXPECT_EQ(assign_bonds_with_default_radii(fresh), 1);
  const std::vector<Bond> lower_first = bonds_of(fresh);
  for (const Bond& bond : lower_first) EXPECT_LT(std::get<0>(bond), std::get<1>(bond));
  EXPECT_EQ(canonical(lower_first), canonical(kEthanolBonds));
  EXPECT_EQ(vq_has_molecule_radii(fresh), 0);
}

TEST_F(BondsByDistanceTest, TreePathAboveHundredAtomsGivesTheAllPairsBonds) {
  // Twelve ethanols 10 Angstrom apart: 108 atoms.
  std::vector<Atom> atoms;
  std::vector<Bond> expected;
  for (int m = 0; m < 12; ++m) {
    const std::vector<Atom> one = ethanol(10.0f * static_cast<float>(m));
    atoms.insert(atoms.end(), one.begin(), one.end());
    // Copy m starts at atom 9 m, so for m = 3 the C-C bond {1, 0, 1} becomes {28, 27, 1}.
    for (const auto& [a, b, order] : kEthanolBonds) expected.emplace_back(a + 9 * m, b + 9 * m, order);
  }
  const int h = molecule_of(atoms);
  assign_bonds_by_distance(h);
  const std::vector<Bond> found = bonds_of(h);
  for (const Bond& bond : found) EXPECT_GT(std::get<0>(bond), std::get<1>(bond));
  EXPECT_EQ(canonical(found), canonical(expected));

  // A random cloud of carbons (no bond reaches 2.0 Angstrom): the tree gives
  // exactly the pairs of the all-pairs finder.
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(0.0f, 8.0f);
  std::vector<Atom> cloud;
  for (int i = 0; i < 180; ++i) cloud.push_back({"C", coordinate(random), coordinate(random), coordinate(random)});
  // Two awkward atoms: an exact duplicate of atom 5, at distance 0, and one 1.8 from atom 9,
  // between the 1.75 that bonds and the 1.85 that does not. The test asks that both finders decide
  // alike, not which way they decide.
  cloud.push_back(cloud[5]);
  cloud.push_back({"C", cloud[9].x + 1.8f, cloud[9].y, cloud[9].z});
  const int by_tree = molecule_of(cloud);
  const int all_pairs = molecule_of(cloud);
  // In a cloud this dense the finder may report crowded atoms; the text is captured and dropped
  // because its count is not tested here.
  testing::internal::CaptureStdout();
  assign_bonds_by_distance(by_tree);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(assign_bonds_with_default_radii(all_pairs), 1);
  // Without this check, two empty lists would pass the comparison below.
  EXPECT_FALSE(bonds_of(all_pairs).empty());
  EXPECT_EQ(canonical(bonds_of(by_tree)), canonical(bonds_of(all_pairs)));
}

TEST_F(BondsByDistanceTest, DistanceThresholdsAndChains) {
  struct Case {
    std::vector<Atom> atoms;
    std::size_t bonds;
  };
  std::vector<Atom> chain;
  // 101 atoms take the tree path. Neighbours 1.5 apart bond and next neighbours 3.0 apart do not,
  // which leaves 100 bonds.
  for (int i = 0; i < 101; ++i) chain.push_back({"C", 1.5f * static_cast<float>(i), 0, 0});
  // The limit is half the sum of the two radii plus 0.1. C-C gives (1.7 + 1.7) / 2 + 0.1 = 1.8,
  // bracketed by 1.75 and 1.85; C-H gives 1.45, bracketed by 1.44 and 1.46.
  const std::vector<Case> cases = {
      {{{"C", 0, 0, 0}, {"C", 1.75f, 0, 0}}, 1},
      {{{"C", 0, 0, 0}, {"C", 1.85f, 0, 0}}, 0},
      {{{"C", 0, 0, 0}, {"H", 0, 1.44f, 0}}, 1},
      {{{"C", 0, 0, 0}, {"H", 0, 1.46f, 0}}, 0},
      {chain, 100},
  };
  for (const Case& c : cases) {
    const int by_distance = molecule_of(c.atoms);
    const int by_name = molecule_of(c.atoms);
    assign_bonds_by_distance(by_distance);
    assign_bonds_with_default_radii(by_name);
    EXPECT_EQ(bonds_of(by_distance).size(), c.bonds) << c.atoms.size() << " atoms";
    EXPECT_EQ(bonds_of(by_name).size(), c.bonds) << c.atoms.size() << " atoms";
  }
}

TEST_F(BondsByDistanceTest, CrowdedAtomsGrowTheBondArrayAndAreReported) {
  // Six neighbours of lower index around one carbon: one atom with too many.
  const int star = molecule_of({{"C", 1.5f, 0, 0}, {"C", -1.5f, 0, 0}, {"C", 0, 1.5f, 0}, {"C", 0, -1.5f, 0},
                                {"C", 0, 0, 1.5f}, {"C", 0, 0, -1.5f}, {"C", 0, 0, 0}});
  // The centre comes last, so all six bonds count towards it. The outer carbons are 1.5 * sqrt(2)
  // = 2.12 apart, beyond the limit, and add no bonds of their own.
  EXPECT_EQ(vlt_test::printed([&] { assign_bonds_by_distance(star); }), "1 atoms had too many bonds!\n");
  EXPECT_EQ(bonds_of(star).size(), 6u);

  // Every pair of a tight cluster bonds: far more than 2n bonds, below and
  // above the tree threshold. Atoms 6 .. n - 1 each have six or more.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> offset(0.0f, 0.5f);
  // The largest possible distance is 0.5 * sqrt(3) = 0.87, so every pair bonds: 66 bonds against
  // 2n = 24 for 12 atoms, and 5050 against 202 for 101. The reports name 6 and 95 atoms.
  for (int n : {12, 101}) {
    std::vector<Atom> cluster;
    for (int i = 0; i < n; ++i) cluster.push_back({"C", offset(random), offset(random), offset(random)});
    const int h = molecule_of(cluster);
    EXPECT_EQ(vlt_test::printed([&] { assign_bonds_by_distance(h); }),
              std::to_string(n - 6) + " atoms had too many bonds!\n");
    const std::vector<Bond> bonds = bonds_of(h);
    EXPECT_EQ(bonds.size(), static_cast<std::size_t>(n * (n - 1) / 2));
    std::vector<Bond> pairs = canonical(bonds);
    // The right total could still hide one pair stored twice and another lost; unique finds
    // repeats in the sorted list.
    EXPECT_EQ(std::unique(pairs.begin(), pairs.end()), pairs.end());
  }
}

TEST_F(BondsByDistanceTest, DefaultRadiiByNameAreNotStored) {
  // CL takes 1.8 and C 1.7: w = 1.85. The molecule's own small radii would
  // not bond them and stay as they were.
  const int h = molecule_of({{"CL", 0, 0, 0}, {"C", 1.74f, 0, 0}, {"1HB", 3.34f, 0, 0}, {"BL", 0, 3.6f, 0}});
  const float radii[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  vq_set_molecule_radii(radii, h);
  // A bond between atoms 2 and 3, which are too far apart to bond. It must be gone afterwards,
  // since the finder replaces the bonds and does not add to them.
  const int bond_pair[3] = {2, 3, 1};
  vq_set_molecule_bond_number(1, h);
  vq_set_molecule_bonds(bond_pair, h);
  EXPECT_EQ(assign_bonds_with_default_radii(h), 1);
  // 1HB begins with a digit: 1.9, not the hydrogen radius, so 1.6 from C
  // it bonds (w = 1.9, where a hydrogen's would be 1.45).
  EXPECT_EQ(bonds_of(h), (std::vector<Bond>{{0, 1, 1}, {1, 2, 1}}));
  std::vector<float> after(4);
  vq_get_molecule_radii(after.data(), h);
  EXPECT_EQ(after, std::vector<float>(radii, radii + 4));

  // This finder does use the stored radii: 0.5 and 0.5 give a limit of 0.6, so it clears the two
  // bonds found above.
  assign_bonds_by_distance(h);
  EXPECT_TRUE(bonds_of(h).empty());
}

TEST_F(BondsByDistanceTest, MoleculesWithoutAtomsOrCoordinatesAreLeftAlone) {
  const int empty = vq_make_molecule();
  // A molecule without atoms and a handle that belongs to no molecule give the same result, 0.
  EXPECT_EQ(assign_bonds_with_default_radii(empty), 0);
  EXPECT_EQ(assign_bonds_with_default_radii(9999), 0);
  EXPECT_EQ(vlt_test::printed([&] { assign_bonds_by_distance(empty); }), "failed to get radii and coordinates!!\n");

  const int bare = vq_make_molecule();
  vq_set_molecule_atom_number(2, bare);
  EXPECT_EQ(assign_bonds_with_default_radii(bare), 0);
  EXPECT_EQ(vlt_test::printed([&] { assign_bonds_by_distance(bare); }), "failed to get radii and coordinates!!\n");
  // Neither failed call may leave a bond number behind, not even 0.
  EXPECT_EQ(vq_has_molecule_bond_number(bare), 0);
}

}  // namespace
