/*
 * Checks how cluster turns GROUP key lines into atom groups. Each case calls prepare for a fresh
 * engine, may then change the charge list or the region ranges, and runs cluster. The group
 * numbers are read back from neutral_centre in the charge list, where earlier set-up may already
 * have put values. With the free-energy flag set, the group layout or the group indices of the
 * regions are compared too. Group numbers that cannot be used must write a message to the log and
 * throw FatalStop.
 */
#include "engine/setup/atom_groups.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt_test::FatalStop;

// Builds the text shown with a failed check, so that a failure in a loop names its case. Two lines
// give "keys: | GROUP 5 6 | GROUP 7 5", and no lines give just "keys:".
std::string label(const std::vector<std::string>& keys) {
  std::string text = "keys:";
  for (const std::string& key : keys) text += " | " + key;
  return text;
}

class ClusterTest : public vlt_test::EngineFixture {
 protected:
  void prepare(int atoms, const std::vector<std::string>& keys, int deltag) {
    // A new engine on each call keeps the groups and charge sites of one case out of the next.
    // Whatever a test sets on the engine itself must therefore come after prepare.
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    e().atom_coordinates.count = atoms;
    vlt_test::setKeyLines(e(), keys);
    e().free_energy_state.mutation = deltag;
    auto& m = e().mutation_ranges;
    // The first two regions get the range 0 to 0 and the third spans the whole system. The fast
    // water starts one past the last atom, so it holds none.
    m.first_atom = {0, 0, 1};
    m.last_atom = {0, 0, atoms};
    m.fast_water_first = atoms + 1;
  }

  // The group number of each atom, 1 to n.
  std::vector<int> groupNumbers() const { return slice(engine_->charge_list.neutral_centre, 1, count()); }
  int count() const { return engine_->atom_coordinates.count; }

  // Copies the entries first to last, both included. Atoms and groups count from 1, so callers
  // start there and slot 0 stays out of the comparison. A last below first gives an empty vector.
  template <typename Array>
  static std::vector<int> slice(const Array& values, int first, int last) {
    std::vector<int> part;
    for (int i = first; i <= last; ++i) part.push_back(values[static_cast<std::size_t>(i)]);
    return part;
  }

  // Group k holds the ordered entries start[k] to start[k + 1] - 1, so start has one entry more
  // than there are groups, and the last one is the atom count plus 1. The length of lead sets the
  // expected group count.
  void expectGroups(const std::vector<int>& ordered, const std::vector<int>& start, const std::vector<int>& lead,
                    const std::vector<int>& group_of, const std::string& name) {
    const auto& g = e().atom_groups;
    EXPECT_EQ(g.count, static_cast<int>(lead.size())) << name;
    EXPECT_EQ(slice(g.ordered, 1, count()), ordered) << name;
    EXPECT_EQ(slice(g.start, 1, g.count + 1), start) << name;
    EXPECT_EQ(slice(g.lead, 1, g.count), lead) << name;
    EXPECT_EQ(slice(g.group_of, 1, count()), group_of) << name;
  }
};

TEST_F(ClusterTest, GroupLinesSetTheGroupNumbers) {
  struct NumberCase {
    std::vector<std::string> keys;
    std::vector<int> numbers;  // atoms 1 to 10
    std::string log;
  };
  // The caller pads the number to six columns. Each message carries its own newline at both ends,
  // so the texts of two refused atoms can simply be joined.
  const auto refused = [](const std::string& number_i6) {
    return "\n CLUSTER  --  Atom Number" + number_i6 + " is not in the System; Ignored\n";
  };
  // The first number on a line is the group and the rest are its members. A later line wins, so
  // atom 3 ends in group 4 in the third case. A 0 or an unreadable word ends the list, which
  // leaves atom 4 alone, while -2 and 99 are reported and skipped and atom 5 still joins.
  const std::vector<NumberCase> cases = {
      {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
      {{"GROUP 5 5 6 7"}, {1, 2, 3, 4, 5, 5, 5, 8, 9, 10}, ""},
      {{"group 2 2 3", "GROUP 4 4 3"}, {1, 2, 4, 4, 5, 6, 7, 8, 9, 10}, ""},
      {{"GROUP 2 3 0 4"}, {1, 2, 2, 4, 5, 6, 7, 8, 9, 10}, ""},
      {{"GROUP 2 3 x 4"}, {1, 2, 2, 4, 5, 6, 7, 8, 9, 10}, ""},
      {{"GROUPS 2 3"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
      {{"GROUP 3 4 -2 99 5"}, {1, 2, 3, 3, 3, 6, 7, 8, 9, 10}, refused("    -2") + refused("    99")},
      {{"GROUP 10 1 2 3 4 5 6 7 8 9 10 11"}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, ""},
  };
  for (const NumberCase& c : cases) {
    const std::string name = label(c.keys);
    prepare(10, c.keys, 0);
    vlt::engine::cluster(e());
    EXPECT_EQ(groupNumbers(), c.numbers) << name;
    // The flag passed to prepare is 0, so no layout is built and the count stays 0 even where the
    // group numbers changed.
    EXPECT_EQ(e().atom_groups.count, 0) << name;
    EXPECT_EQ(log(), c.log) << name;
  }
}

TEST_F(ClusterTest, GroupLinesOverwriteTheChargeSetUp) {
  prepare(6, {"GROUP 6 3"}, 0);
  auto& sites = e().charge_list;
  sites.count = 6;
  // The charge set-up has atoms 1 to 3 in group 1. The key line moves atom 3 alone to group 6, and
  // the other five keep their numbers.
  const std::array<int, 6> neutral{1, 1, 1, 4, 4, 6};
  for (std::size_t i = 0; i < neutral.size(); ++i) sites.neutral_centre[i + 1] = neutral[i];
  vlt::engine::cluster(e());
  EXPECT_EQ(groupNumbers(), (std::vector<int>{1, 1, 6, 4, 4, 6}));
}

TEST_F(ClusterTest, FreeEnergyRunsLayOutTheGroups) {
  struct LayoutCase {
    std::vector<std::string> keys;
    std::vector<int> ordered;
    std::vector<int> start;
    std::vector<int> lead;
    std::vector<int> group_of;
  };
  // Groups are renumbered from 1 in the order of their lead atoms, the lead being the atom whose
  // own number is the group number. In the first case atoms 5, 6 and 7 fill positions 5 to 7 of
  // group 5, so atom 8 leads group 6 and start[6] is 8. Within a group the lead comes first and
  // the others follow in ascending order, as in 3, 1, 9 of the second case.
  const std::vector<LayoutCase> cases = {
      {{"GROUP 5 5 6 7"},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {1, 2, 3, 4, 5, 8, 9, 10, 11},
       {1, 2, 3, 4, 5, 8, 9, 10},
       {1, 2, 3, 4, 5, 5, 5, 6, 7, 8}},
      // Atom 1 joins group 3, so no group is led by atom 1.
      {{"GROUP 3 9 1 3"},
       {2, 3, 1, 9, 4, 5, 6, 7, 8, 10},
       {1, 2, 5, 6, 7, 8, 9, 10, 11},
       {2, 3, 4, 5, 6, 7, 8, 10},
       {2, 1, 2, 3, 4, 5, 6, 7, 2, 8}},
      {{"GROUP 10 1 2 3 4 5 6 7 8 9"}, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 11}, {10}, std::vector<int>(10, 1)},
  };
  for (const LayoutCase& c : cases) {
    prepare(10, c.keys, 1);
    vlt::engine::cluster(e());
    expectGroups(c.ordered, c.start, c.lead, c.group_of, label(c.keys));
    EXPECT_EQ(log(), "");
  }
}

// The shared system with neutral groups: every singly bonded atom in the
// group of its multiply bonded partner.
TEST_F(ClusterTest, SharedSystemGroupsAndRegions) {
  prepare(vlt_test::kSharedAtoms, {}, 1);
  vlt_test::connectShared(e());
  auto& sites = e().charge_list;
  const auto& links = e().connectivity_lists;
  sites.count = vlt_test::kSharedAtoms;
  for (std::size_t i = 1; i <= vlt_test::kSharedAtoms; ++i) {
    sites.neutral_centre[i] = static_cast<int>(i);
    if (links.count[i] != 1) continue;
    const int partner = links.neighbour[i][0];
    // The partner must itself have more than one bond. Two atoms bonded only to each other would
    // otherwise swap numbers and leave both groups without a lead.
    if (links.count[static_cast<std::size_t>(partner)] > 1) sites.neutral_centre[i] = partner;
  }
  auto& m = e().mutation_ranges;
  m.first_atom = {1, 5, 14};
  m.last_atom = {4, 13, 41};
  m.fast_water_first = 20;

  vlt::engine::cluster(e());

  std::vector<int> ordered{1, 4, 2, 3};
  std::vector<int> start{1, 3, 4};
  std::vector<int> group_of{1, 2, 3, 1};
  // Atoms 5 to 19 are groups of their own. Atom 4 shares group 1, so group numbers run one behind
  // atom numbers, while positions still match because atoms 1 to 4 fill positions 1 to 4.
  for (int atom = 5; atom <= 19; ++atom) {
    ordered.push_back(atom);
    start.push_back(atom);
    group_of.push_back(atom - 1);
  }
  ordered.insert(ordered.end(), {20, 21, 22, 23, 24, 25, 28, 26, 27, 29, 31, 32, 33, 30, 34, 35, 36, 39, 40, 38, 41, 37});
  start.insert(start.end(), {20, 23, 26, 29, 33, 37, 38, 40, 42});
  // Atoms 20 to 41.
  group_of.insert(group_of.end(), {19, 19, 19, 20, 20, 20, 21, 21, 21, 22, 23, 22, 22, 22, 23, 23, 23, 26, 25, 24, 25, 26});
  const std::vector<int> lead{1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 20, 23, 28, 29, 30, 39, 40, 41};
  expectGroups(ordered, start, lead, group_of, "shared system");
  // The bounds are new group numbers, not atoms: region 2 runs from atom 5 in group 4 to atom 13
  // in group 12.
  EXPECT_EQ(m.lowest_group, (std::array<int, 3>{1, 4, 13}));
  EXPECT_EQ(m.highest_group, (std::array<int, 3>{3, 12, 26}));
  EXPECT_EQ(m.fast_water_group, 19);
}

TEST_F(ClusterTest, RegionGroupIndices) {
  struct RegionCase {
    std::array<int, 3> first;
    std::array<int, 3> last;
    int fast_water_first;
    std::array<int, 3> lowest;
    std::array<int, 3> highest;
    int fast_water_group;
  };
  // Atoms 1 to 8 with atoms 2 and 3 in group 1: six groups, atom i > 3 in group i - 2.
  const std::vector<RegionCase> cases = {
      {{0, 0, 1}, {0, 0, 8}, 9, {0, 0, 1}, {0, 0, 6}, 0},
      {{1, 0, 9}, {8, 0, 8}, 9, {1, 0, 6}, {6, 0, 0}, 0},
      {{1, 4, 7}, {3, 6, 8}, 7, {1, 2, 5}, {1, 4, 6}, 5},
  };
  // A region of 0 to 0 gives 0 for both bounds, but one of 9 to 8 gives the group count 6 as
  // lowest and 0 as highest. Fast water from atom 7 gives group 7 - 2 = 5; from atom 9, past the
  // end, it gives 0.
  for (const RegionCase& c : cases) {
    prepare(8, {"GROUP 1 2 3"}, 1);
    auto& m = e().mutation_ranges;
    m.first_atom = c.first;
    m.last_atom = c.last;
    m.fast_water_first = c.fast_water_first;
    vlt::engine::cluster(e());
    EXPECT_EQ(e().atom_groups.count, 6);
    EXPECT_EQ(m.lowest_group, c.lowest) << c.first[2];
    EXPECT_EQ(m.highest_group, c.highest) << c.first[2];
    EXPECT_EQ(m.fast_water_group, c.fast_water_group) << c.first[2];
  }
}

TEST_F(ClusterTest, BadGroupsStopTheRun) {
  struct StopCase {
    std::vector<std::string> keys;
    int deltag;
    std::string message;
  };
  const std::string too_many = " CLUSTER  --  Too many Atom Groups; Check group keywords for errors";
  const std::string zero = " CLUSTER  --  Atom Groups read as 0; Check group keywords for errors";
  // A missing or unreadable group number counts as 0 and shares the message for zero and negative
  // ones. A number above the atom count of 10 is too many. In the last case atom 5 has moved to
  // group 7, so group 5 holds only atom 6 and has no lead.
  const std::vector<StopCase> cases = {
      {{"GROUP 0"}, 0, zero},
      {{"GROUP -5 1 2"}, 0, zero},
      {{"GROUP abc 1"}, 0, zero},
      {{"GROUP"}, 1, zero},
      {{"GROUP 30001 1"}, 0, too_many},
      {{"GROUP 11 1"}, 0, too_many},
      {{"GROUP 5 6", "GROUP 7 5"}, 1, " CLUSTER  --  Atom Group     5 has no Lead Atom; Check group keywords for errors"},
  };
  for (const StopCase& c : cases) {
    const std::string name = label(c.keys);
    prepare(10, c.keys, c.deltag);
    // The host is shared by all cases of the loop, so its counter is compared with the value
    // before the call.
    const int reports = host_.faulty_reports;
    EXPECT_THROW(vlt::engine::cluster(e()), FatalStop) << name;
    EXPECT_EQ(host_.faulty_reports, reports + 1) << name;
    // Tests that the log begins with the message; later text is not checked.
    EXPECT_EQ(log().rfind("\n" + c.message + "\n", 0), 0u) << name;
  }
}

TEST_F(ClusterTest, AGroupWithoutLeadPassesWithoutFreeEnergy) {
  // The same lines stop a free-energy run, because the lead is only needed for the layout.
  prepare(10, {"GROUP 5 6", "GROUP 7 5"}, 0);
  vlt::engine::cluster(e());
  EXPECT_EQ(groupNumbers(), (std::vector<int>{1, 2, 3, 4, 7, 5, 7, 8, 9, 10}));
  EXPECT_EQ(host_.faulty_reports, 0);
}

TEST_F(ClusterTest, GroupCapacity) {
  prepare(vlt::engine::kMaxGroups, {}, 1);
  vlt::engine::cluster(e());
  EXPECT_EQ(e().atom_groups.count, vlt::engine::kMaxGroups);
  // The closing entry sits one past the largest group number, so start needs room for kMaxGroups +
  // 1.
  EXPECT_EQ(e().atom_groups.start[vlt::engine::kMaxGroups + 1], vlt::engine::kMaxGroups + 1);
  EXPECT_EQ(e().atom_groups.lead[vlt::engine::kMaxGroups], vlt::engine::kMaxGroups);

  prepare(vlt::engine::kMaxGroups + 1, {}, 1);
  EXPECT_THROW(vlt::engine::cluster(e()), FatalStop);
  EXPECT_EQ(log().rfind("\n CLUSTER  --  Too many Atom Groups; increase maxlist\n", 0), 0u);

  // The limit is on groups, not atoms: with atom 2 in group 1, one atom too many still makes
  // exactly kMaxGroups groups.
  prepare(vlt::engine::kMaxGroups + 1, {"GROUP 1 2"}, 1);
  vlt::engine::cluster(e());
  EXPECT_EQ(e().atom_groups.count, vlt::engine::kMaxGroups);
}

}  // namespace
