/*
 * Builds bond graphs, runs rings on them and checks how many rings of three to six atoms it finds
 * and which atoms they hold. The fixture's findRings connects the atoms first, because the search
 * works from the connectivity, while some tests use a larger shared system instead. rings makes
 * the bond, angle and torsion lists it needs but keeps lists that already exist, so a test that
 * tries several molecules takes a new engine for each. Other tests cover the debug listing and the
 * stop at more than 1000 rings of one size.
 */
#include "engine/setup/rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/setup/connectivity.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt_test::Bond;
using vlt_test::FatalStop;

// Follows the specific message when the run stops, and is compared in full with it.
const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";

// Index is ring size minus 3, so a 5-ring count is at index 2; the limit test relies on this
// order.
std::array<int, 4> ringCounts(const Engine& e) {
  const auto& r = e.ring_lists;
  return {r.count3, r.count4, r.count5, r.count6};
}

class RingsTest : public vlt_test::EngineFixture {
 protected:
  // The override hides the base SetUp, so that has to be called here, before the log is opened.
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
  }

  void findRings(int atoms, const std::vector<Bond>& bonds) {
    vlt_test::connect(e(), atoms, bonds);
    vlt::engine::rings(e());
  }
};

TEST_F(RingsTest, SharedSystemHasOneRingOfEachSizeInRingOrder) {
  vlt_test::connectShared(e());
  vlt::engine::rings(e());  // builds the bond, angle and torsion lists itself
  EXPECT_EQ(e().bond_list.count, 35);
  EXPECT_EQ(e().angle_list.count, 37);
  EXPECT_EQ(e().torsion_list.count, 27);
  // Fatal on a mismatch, so the ring slots below are read only when each size has its one ring.
  ASSERT_EQ(ringCounts(e()), (std::array<int, 4>{1, 1, 1, 1}));
  const auto& r = e().ring_lists;
  // Rings are stored from slot 1. Arrays compare in order, so the same ring started at another
  // atom or run the other way would fail.
  EXPECT_EQ(r.ring3[1], (std::array<int, 3>{2, 1, 3}));
  EXPECT_EQ(r.ring4[1], (std::array<int, 4>{5, 6, 7, 8}));
  EXPECT_EQ(r.ring5[1], (std::array<int, 5>{9, 10, 11, 12, 13}));
  EXPECT_EQ(r.ring6[1], (std::array<int, 6>{14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(log(), "");
}

TEST_F(RingsTest, RingSystemsAreCountedOnce) {
  struct Case {
    const char* name;
    int atoms;
    std::vector<Bond> bonds;
    std::array<int, 4> counts;
  };
  // A hydrogen has a single bond and cannot close a ring, so the count stays at one.
  std::vector<Bond> benzene;  // with its hydrogens, 7-12
  vlt_test::addRing(benzene, 1, 6);
  for (int c = 1; c <= 6; ++c) benzene.emplace_back(c, c + 6);
  // The outer path round both rings has ten atoms, too many to be counted, which leaves two.
  std::vector<Bond> naphthalene;  // ring 1-6 and 5-6-7-8-9-10 fused at 5-6
  vlt_test::addRing(naphthalene, 1, 6);
  naphthalene.insert(naphthalene.end(), {{6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 5}});
  // The sixteen 6-cycles are twelve that run round two adjoining faces, leaving out the shared
  // edge, and four belts round the body diagonals.
  const std::vector<Bond> cubane = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                    {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
  std::vector<Bond> cyclopropane;
  vlt_test::addRing(cyclopropane, 1, 3);
  // Triangles 1-2-3 and 2-3-4 share bond 2-3. The outer path 1-2-4-3 also counts as a 4-ring,
  // although that bond crosses it.
  const std::vector<Bond> bicyclobutane = {{1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};
  const std::vector<Case> cases = {
      {"benzene", 12, benzene, {0, 0, 0, 1}},
      {"naphthalene", 10, naphthalene, {0, 0, 0, 2}},
      {"cubane", 8, cubane, {0, 6, 0, 16}},  // its belts are 6-cycles too
      {"cyclopropane", 3, cyclopropane, {1, 0, 0, 0}},
      {"bicyclobutane", 4, bicyclobutane, {2, 1, 0, 0}},
      {"open chain", 4, {{1, 2}, {2, 3}, {3, 4}}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lists left by the previous molecule would be reused, not rebuilt, so each case needs its own
    // engine.
    engine_ = vlt::engine::makeEngine(host_);
    findRings(c.atoms, c.bonds);
    EXPECT_EQ(ringCounts(e()), c.counts);
  }
}

TEST_F(RingsTest, CubaneFacesAreDistinctClosedRings) {
  findRings(8, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}});
  const auto& r = e().ring_lists;
  ASSERT_EQ(r.count4, 6);
  // Sets drop the starting atom and direction, so one face found twice would collapse into a
  // single entry and the size would fall below six.
  std::set<std::set<int>> faces;
  for (int k = 1; k <= r.count4; ++k) {
    const auto& ring = r.ring4[static_cast<std::size_t>(k)];
    // The modulo wraps the last atom to the first, so the closing bond is checked as well as the
    // other three.
    for (std::size_t p = 0; p < 4; ++p) {
      const auto neighbours = vlt::engine::bondedNeighbours(e(), ring[p]);
      EXPECT_NE(std::find(neighbours.begin(), neighbours.end(), ring[(p + 1) % 4]), neighbours.end());
    }
    faces.insert(std::set<int>(ring.begin(), ring.end()));
  }
  EXPECT_EQ(faces.size(), 6u);
}

// If rings rebuilt the torsion list, its count would return to 27 and the 5-ring would be found
// again; the expected 0 shows that the shortened list was used.
TEST_F(RingsTest, ExistingListsAreNotRebuilt) {
  vlt_test::connectShared(e());
  vlt::engine::bonds(e());
  vlt::engine::angles(e());
  vlt::engine::torsions(e());
  e().torsion_list.count = 6;  // hides the 5-ring's torsions (7-11)
  vlt::engine::rings(e());
  EXPECT_EQ(ringCounts(e()), (std::array<int, 4>{1, 1, 0, 1}));
}

// The whole log is compared, so column widths, blank lines and the order from three to six all
// count.
TEST_F(RingsTest, DebugListsEachSizeFound) {
  e().output_switches.debug = 1;
  vlt_test::connectShared(e());
  vlt::engine::rings(e());
  const std::string listing =
      "\n Three-Membered Rings Contained in the Structure :\n\n"
      "           Ring              Atoms in Ring\n\n"
      "             1               2     1     3\n"
      "\n Four-Membered Rings Contained in the Structure :\n\n"
      "           Ring                 Atoms in Ring\n\n"
      "             1               5     6     7     8\n"
      "\n Five-Membered Rings Contained in the Structure :\n\n"
      "           Ring                    Atoms in Ring\n\n"
      "             1               9    10    11    12    13\n"
      "\n Six-Membered Rings Contained in the Structure :\n\n"
      "           Ring                       Atoms in Ring\n\n"
      "             1              14    15    16    17    18    19\n";
  EXPECT_EQ(log(), listing);
}

// A size without rings gets no heading either, so the log holds the five-membered section alone.
TEST_F(RingsTest, DebugSkipsSizesNotFound) {
  e().output_switches.debug = 1;
  std::vector<Bond> bonds;
  vlt_test::addRing(bonds, 1, 5);
  findRings(5, bonds);
  EXPECT_EQ(log(),
            "\n Five-Membered Rings Contained in the Structure :\n\n"
            "           Ring                    Atoms in Ring\n\n"
            "             1               1     2     3     4     5\n");
}

// Exactly 1000 rings of a size fit, and one more stops the run.
TEST_F(RingsTest, TooManyRingsStopTheRun) {
  struct Case {
    int size;
    int rings;
    const char* message;
  };
  // An empty message marks a case that should finish normally.
  const std::vector<Case> cases = {
      {4, 1000, ""},
      {4, 1001, " RINGS  --  Too many 4-Membered Rings"},
      {5, 1000, ""},
      {5, 1001, " RINGS  --  Too many 5-Membered Rings"},
      {6, 1001, " RINGS  --  Too many 6-Membered Rings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rings) + " rings of " + std::to_string(c.size));
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    std::vector<Bond> bonds;
    // Ring k starts at atom 1 + k * size, so 4-rings take atoms 1-4, 5-8 and so on. They share no
    // atoms, which keeps the number of rings equal to c.rings.
    for (int k = 0; k < c.rings; ++k) vlt_test::addRing(bonds, 1 + k * c.size, c.size);
    vlt_test::connect(e(), c.rings * c.size, bonds);
    const std::string message = c.message;
    if (message.empty()) {
      vlt::engine::rings(e());
      EXPECT_EQ(ringCounts(e())[static_cast<std::size_t>(c.size - 3)], c.rings);
      EXPECT_EQ(log(), "");
    } else {
      EXPECT_THROW(vlt::engine::rings(e()), FatalStop);
      // The ring that did not fit is not counted: the total stays at 1000 after the stop.
      EXPECT_EQ(ringCounts(e())[static_cast<std::size_t>(c.size - 3)], 1000);
      EXPECT_EQ(log(), "\n" + message + "\n" + kFatalEnd);
    }
  }
}

}  // namespace
