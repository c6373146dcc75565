/*
 * Tests a search that turns hydrogens about their bond axes and stores the placements of lowest
 * energy as conformations of the molecule. The steps are tried by themselves first: laying out the
 * places on the circle, tabulating energies per place and per pair of places, and measuring how
 * far two combinations differ. The tests of optimise_hydrogen_rotors then use hydroxyl groups
 * whose energy order follows from their geometry, or rank all 81 combinations from the same
 * tables. A combination is numbered by its base-m digits, one place per rotor, with the first
 * rotor as the lowest digit.
 */
#include "toolkit/molecules/chemistry/hydrogen_rotors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/printed.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/chemistry/atom_work_arrays.h"

namespace {

using molecule_testing::MoleculeTest;

class HydrogenRotorsTest : public MoleculeTest {};

using Point = std::array<float, 3>;

// A hydroxyl turning about x: C at the origin, O at 1.4, H 0.9 off the axis
// at x = 1.8. With m = 3 its places are p0 = H, p1 = (1.8, -0.45, 0.779)
// and p2 = (1.8, -0.45, -0.779). The acceptor N (charge -1) sits outside p1
// or p2, nudged towards p0, so the energies order the places p1 (or p2),
// p0, then the last. Later groups get stronger acceptors so that no two
// combinations tie.
constexpr float kOffAxis = 0.9f;

// Returns C, O, H, N as twelve floats. For place 1 the acceptor is 1.26 from p1, 2.67 from p0 and
// 2.77 from p2, which gives the energy order p1, p0, p2. Exactly outside p1 it would be equally
// far from p0 and p2, and those two would tie.
std::vector<float> hydroxyl(float shift, int acceptor_place) {
  const float side = acceptor_place == 1 ? 1.0f : -1.0f;
  return {shift, 0, 0, shift + 1.4f, 0, 0, shift + 1.8f, kOffAxis, 0, shift + 1.8f, -0.925f, side * 1.95f};
}

const std::vector<float> kHydroxylCharges = {0.2f, -0.6f, 0.4f, -1.0f};

// For r rotors the list holds r hydrogens, then the r atoms they are bonded to, then the r atoms
// at the far end of the axes. The coordinates are kept because make_rotor_positions and
// rotor_state_energies take them as arrays, not through the handle.
struct Built {
  int handle;
  std::vector<int> rotors;  // rotatable hydrogen list
  std::vector<float> xyz;
};

// Hydroxyl g at x = 30 g, its acceptor outside place places[g].
Built hydroxyls(const std::vector<int>& places) {
  Built b{vq_make_molecule(), {}, {}};
  const int r = static_cast<int>(places.size());
  std::vector<float> charges;
  std::string names;
  for (int g = 0; g < r; ++g) {
    const std::vector<float> group = hydroxyl(30.0f * g, places[static_cast<std::size_t>(g)]);
    b.xyz.insert(b.xyz.end(), group.begin(), group.end());
    charges.insert(charges.end(), kHydroxylCharges.begin(), kHydroxylCharges.end());
    // The acceptor charges become -1, -1.37, -2.48 and -4.33 for g = 0 to 3, so turning one
    // hydroxyl costs a different amount in each group.
    charges.back() -= 0.37f * static_cast<float>(g * g);
    // The length 8 is needed: without it the string would end at the first NUL and hold just "C".
    names.append(std::string("C\0O\0H\0N\0", 8));
  }
  b.rotors.resize(3 * static_cast<std::size_t>(r));
  for (int g = 0; g < r; ++g) {
    // Two hydroxyls give {2, 6, 1, 5, 0, 4}: hydrogens, oxygens, carbons.
    b.rotors[static_cast<std::size_t>(g)] = 4 * g + 2;
    b.rotors[static_cast<std::size_t>(r + g)] = 4 * g + 1;
    b.rotors[static_cast<std::size_t>(2 * r + g)] = 4 * g;
  }
  vq_set_molecule_atom_number(4 * r, b.handle);
  vq_set_molecule_coordinates(b.xyz.data(), b.handle);
  vq_set_molecule_charges(charges.data(), b.handle);
  vq_set_molecule_atom_names(names.c_str(), b.handle);
  return b;
}

// Selecting a set leaves it current in the molecule, so a test that checks the current
// conformation has to do so before calling this.
Point hydrogen_in_set(int set, int atom, int handle) {
  vq_select_molecule_conformation(set, handle);
  Point p{};
  for (int a = 0; a < 3; ++a) vq_get_molecule_coordinate(&p[static_cast<std::size_t>(a)], 3 * atom + a, handle);
  return p;
}

Point place(int k, float shift) {
  // Steps of 120 degrees in radians, counted from the hydrogen's starting place: k = 1 gives y =
  // -0.45 and z = 0.779.
  const float angle = 2.0943951f * static_cast<float>(k);
  return {shift + 1.8f, kOffAxis * std::cos(angle), kOffAxis * std::sin(angle)};
}

void expect_at(const Point& p, const Point& q, const std::string& what) {
  for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(p[a], q[a], 1e-4f) << what << " axis " << a;
}

// Runs the search with its printed text captured, handing the text to out if the caller wants it.
// The rotor count is the list length divided by three.
int search(const Built& b, int m, int c, float x, std::string* out = nullptr) {
  int result = 0;
  const std::string text = vlt_test::printed([&] {
    result = optimise_hydrogen_rotors(b.handle, b.rotors.data(), static_cast<int>(b.rotors.size() / 3), m, c, x);
  });
  if (out != nullptr) *out = text;
  return result;
}

TEST_F(HydrogenRotorsTest, PositionsAreEvenlySpacedOnTheCircle) {
  const Built b = hydroxyls({1});
  // The function allocates the block, three floats per place, and the caller frees it.
  float* positions = nullptr;
  ASSERT_EQ(make_rotor_positions(b.rotors.data(), 1, 3, b.xyz.data(), &positions), 1);
  for (int k = 0; k < 3; ++k)
    expect_at({positions[3 * k], positions[3 * k + 1], positions[3 * k + 2]}, place(k, 0),
              "place " + std::to_string(k));
  vq_memory_free(positions);
}

TEST_F(HydrogenRotorsTest, TablesHoldHandEnergies) {
  // Rotor hydrogens 0 (q 0.5) and 1 (q -1) lie on their axes, so their one
  // place is where they are, 3 apart; atom 2 (q 2) lies 2 from atom 0 and
  // sqrt(13) from atom 1. The uncharged axis atoms add nothing.
  const std::vector<float> xyz = {0, 0, 0, 3, 0, 0, 0, 2, 0, 9, 0, 0, 10, 0, 0};
  const float charges[5] = {0.5f, -1.0f, 2.0f, 0.0f, 0.0f};
  // Hydrogens 0 and 1, then 3 and 4, then 4 and 3: the two axes run along the same line in
  // opposite directions.
  const int list[6] = {0, 1, 3, 4, 4, 3};  // axes through atoms 3 and 4 on the x axis
  float* positions = nullptr;
  make_rotor_positions(list, 2, 1, xyz.data(), &positions);
  float* single = nullptr;
  rotor_state_energies(list, 2, 1, positions, xyz.data(), charges, 5, &single);
  // 82.875, from atom 2 alone. The other rotor hydrogen is left out here, since its share depends
  // on where it stands and belongs in the pair table.
  EXPECT_NEAR(single[0], 2.0f * 0.5f * 165.75f / 2.0f, 1e-3f);
  EXPECT_NEAR(single[1], 2.0f * -1.0f * 165.75f / std::sqrt(13.0f), 1e-3f);
  float* pairs = nullptr;
  // With one place per rotor the table is 2 by 2. It is symmetric, holding -27.625 in both
  // off-diagonal cells, and a rotor has no energy with itself.
  rotor_pair_energies(2, list, 1, charges, positions, &pairs);
  const float pair = 0.5f * -1.0f * 165.75f / 3.0f;
  EXPECT_EQ(pairs[0], 0.0f);
  EXPECT_NEAR(pairs[1], pair, 1e-3f);
  EXPECT_NEAR(pairs[2], pair, 1e-3f);
  EXPECT_EQ(pairs[3], 0.0f);
  for (float* block : {positions, single, pairs}) vq_memory_free(block);
}

TEST_F(HydrogenRotorsTest, StateDistances) {
  const Built b = hydroxyls({1, 2});
  float* positions = nullptr;
  make_rotor_positions(b.rotors.data(), 2, 3, b.xyz.data(), &positions);
  int work[4] = {};
  const float chord = std::sqrt(3.0f) * kOffAxis;  // between two places 120 degrees apart
  // States 0 and 1 differ in one of two rotors, so the mean square is half of chord squared: 1.559
  // / sqrt(2) = 1.102. In the next check both rotors move and the full chord remains.
  EXPECT_NEAR(rotor_state_rms_distance(0, 1, positions, work, 3, 2), chord / std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(rotor_state_rms_distance(4, 8, positions, work, 3, 2), chord, 1e-5f);  // (1,1) and (2,2)
  EXPECT_EQ(rotor_state_rms_distance(5, 5, positions, work, 3, 2), 0.0f);
  const int warnings = warning_count();
  // Two rotors with three places have states 0 to 8, so 9 and -1 are just outside at either end.
  // Each gives -1, which no real distance can be, and a warning.
  EXPECT_EQ(rotor_state_rms_distance(9, 0, positions, work, 3, 2), -1.0f);
  EXPECT_EQ(rotor_state_rms_distance(0, -1, positions, work, 3, 2), -1.0f);
  EXPECT_EQ(warning_count(), warnings + 2);
  vq_memory_free(positions);
}

TEST_F(HydrogenRotorsTest, OneHydroxylFromFoundRotors) {
  Built b = hydroxyls({1});
  // C-O and O-H are bonded and N is not, so the one hydrogen that can turn is atom 2, about the
  // axis through atoms 1 and 0.
  const int bonds[6] = {0, 1, 1, 1, 2, 1};
  vq_set_molecule_bond_number(2, b.handle);
  vq_set_molecule_bonds(bonds, b.handle);
  int* list = nullptr;
  ASSERT_EQ(find_rotatable_hydrogens(&list, b.handle), 1);
  b.rotors.assign(list, list + 3);
  ASSERT_EQ(b.rotors, (std::vector<int>{2, 1, 0}));
  std::string text;
  ASSERT_EQ(search(b, 3, 2, 0.0f, &text), 2);
  EXPECT_EQ(text, "list length= 0\n");
  int sets = 0;
  vq_get_molecule_conformation_count(&sets, b.handle);
  EXPECT_EQ(sets, 2);
  // Read before hydrogen_in_set, which would change it. The search leaves the lowest set current.
  int current = -1;
  vq_get_molecule_current_conformation(&current, b.handle);
  EXPECT_EQ(current, 0);
  // Place 1 is nearest the acceptor and comes first; place 0, where the hydrogen began, is the
  // runner-up. The acceptor itself must not move between sets.
  expect_at(hydrogen_in_set(0, 2, b.handle), place(1, 0), "set 0");
  expect_at(hydrogen_in_set(1, 2, b.handle), place(0, 0), "set 1");
  expect_at(hydrogen_in_set(1, 3, b.handle), {1.8f, -0.925f, 1.95f}, "acceptor");
}

TEST_F(HydrogenRotorsTest, DistinctnessDecidesHowManySets) {
  // The three places are 1.56 apart: every one passes 1.0, none passes 2.0.
  struct Case {
    int r;
    float x;
    int sets;
  };
  // A positive distinctness can store more than the two sets that 0 gives in the test above: with
  // 1.0 all three places are kept. Nothing can be 100 away, so the last case keeps the lowest
  // state alone.
  for (const Case& c : {Case{1, 1.0f, 3}, Case{1, 2.0f, 1}, Case{2, 100.0f, 1}}) {
    // The table holds several cases in one test, so molecules left by the previous case are
    // cleared first.
    vlt::toolkit::reset_molecules_state();
    const Built b = hydroxyls(std::vector<int>(static_cast<std::size_t>(c.r), 1));
    EXPECT_EQ(search(b, 3, 2, c.x), c.sets) << c.r << " " << c.x;
    expect_at(hydrogen_in_set(0, 2, b.handle), place(1, 0), "lowest");
  }
}

TEST_F(HydrogenRotorsTest, SeveralRotorsFindTheLowestCombination) {
  const std::vector<int> places = {1, 2, 2, 1};
  const Built b = hydroxyls(places);
  std::string text;
  // m^r = 81 states; g = 4.5 * 0.99 * 0.99 and c = 2 below it: 81 * 2 / g = 36.
  ASSERT_EQ(search(b, 3, 2, 0.0f, &text), 2);
  // g is 4.41 and 162 / 4.41 = 36.7, cut down to 36.
  EXPECT_EQ(text, "list length= 36\n");
  int moved = 0;
  for (int g = 0; g < 4; ++g) {
    const int h = 4 * g + 2;
    const float shift = 30.0f * g;
    expect_at(hydrogen_in_set(0, h, b.handle), place(places[static_cast<std::size_t>(g)], shift), "set 0");
    const Point second = hydrogen_in_set(1, h, b.handle);
    const Point best = place(places[static_cast<std::size_t>(g)], shift);
    // The turn is about x, so y and z are enough to tell whether a hydrogen has left its best
    // place.
    if (std::fabs(second[1] - best[1]) + std::fabs(second[2] - best[2]) > 1e-3f) ++moved;
  }
  EXPECT_EQ(moved, 1);  // the runner-up turns a single hydroxyl
}

// The pruned best-N search must keep exactly the lowest states that scoring
// every combination from the tables gives. With c = 2 the list keeps 36 of
// the 81 states, compacting once and pruning after it; a distinctness below
// every distance between states stores all 36.
TEST_F(HydrogenRotorsTest, PrunedSearchMatchesEveryCombination) {
  const int r = 4;
  const int m = 3;
  const Built b = hydroxyls({1, 2, 2, 1});
  std::vector<float> charges(16);
  vq_get_molecule_charges(charges.data(), b.handle);
  float* positions = nullptr;
  float* single = nullptr;
  float* pairs = nullptr;
  make_rotor_positions(b.rotors.data(), r, m, b.xyz.data(), &positions);
  rotor_state_energies(b.rotors.data(), r, m, positions, b.xyz.data(), charges.data(), 16, &single);
  rotor_pair_energies(r, b.rotors.data(), m, charges.data(), positions, &pairs);
  std::vector<std::pair<double, int>> ranked;
  for (int state = 0; state < 81; ++state) {
    // The base-3 digits of the state, rotor 0 first: state 5 is {2, 1, 0, 0}.
    const int z[4] = {state % 3, state / 3 % 3, state / 9 % 3, state / 27};
    double e = 0.0;
    for (int f = 0; f < r; ++f) {
      e += single[f * m + z[f]];
      // A row of the pair table stands for a rotor and its place, a column for another rotor and
      // its place. Rotor 0 at place 2 with rotor 1 at place 1 is entry ((0 + 2) * 4 + 1) * 3 + 1 =
      // 28. Starting j at f + 1 counts each pair once, although the table holds it twice.
      for (int j = f + 1; j < r; ++j) e += pairs[((f * m + z[f]) * r + j) * m + z[j]];
    }
    ranked.emplace_back(e, state);
  }
  std::sort(ranked.begin(), ranked.end());
  for (float* block : {positions, single, pairs}) vq_memory_free(block);
  // States that differ in a single rotor are 1.559 / sqrt(4) = 0.78 apart, far above 0.01, so
  // distinctness removes nothing and the returned sets are the whole list.
  ASSERT_EQ(search(b, m, 2, 0.01f), 36);
  // The sets must come out in energy order too, since set k is compared with the state ranked k.
  for (int set = 0; set < 36; ++set) {
    const int state = ranked[static_cast<std::size_t>(set)].second;
    const int z[4] = {state % 3, state / 3 % 3, state / 9 % 3, state / 27};
    for (int g = 0; g < r; ++g)
      expect_at(hydrogen_in_set(set, 4 * g + 2, b.handle), place(z[g], 30.0f * g), "set " + std::to_string(set));
  }
}

TEST_F(HydrogenRotorsTest, RefusalsWriteNothing) {
  const Built b = hydroxyls({1});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int r, m, c;
    float x;
  };
  // One bad argument at a time: no rotors, a single place, c = 1, a negative distinctness and NaN.
  // A plain test for x < 0 would let NaN through, because comparisons with it are false.
  for (const Case& c : {Case{0, 3, 2, 0}, Case{1, 1, 2, 0}, Case{1, 3, 1, 0}, Case{1, 3, 2, -0.5f}, Case{1, 3, 2, nan}})
    EXPECT_EQ(optimise_hydrogen_rotors(b.handle, b.rotors.data(), c.r, c.m, c.c, c.x), 0) << c.r << c.m << c.c;
  // Atom 40 does not exist in a molecule of four atoms.
  const int bad[3] = {2, 1, 40};
  const int warnings = warning_count();
  testing::internal::CaptureStdout();
  EXPECT_EQ(optimise_hydrogen_rotors(b.handle, bad, 1, 3, 2, 0.0f), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(warning_count(), warnings + 1);
  int sets = 0;
  vq_get_molecule_conformation_count(&sets, b.handle);
  // The one conformation is the molecule's own; the refused calls added none.
  EXPECT_EQ(sets, 1);
}

TEST_F(HydrogenRotorsTest, TooManyStatesAreRefused) {
  // 3^20 is about 3.5 thousand million states.
  const Built b = hydroxyls(std::vector<int>(20, 1));
  const int errors = error_count();
  std::string text;
  EXPECT_EQ(search(b, 3, 2, 0.0f, &text), 0);
  EXPECT_EQ(text, "too many states to compute exhaustively\n");
  EXPECT_EQ(error_count(), errors + 1);
  // The count is 2^32, which wraps to 0 in 32 bits, so a limit tested after such a product would
  // let it pass.
  const std::vector<int> huge = {0, 1, 2, 3, 4, 5};  // 2^16 squared passes 2^30 by far
  EXPECT_EQ(vlt_test::printed([&] { EXPECT_EQ(optimise_hydrogen_rotors(b.handle, huge.data(), 2, 1 << 16, 2, 0), 0); }),
            "too many states to compute exhaustively\n");
}

}  // namespace
