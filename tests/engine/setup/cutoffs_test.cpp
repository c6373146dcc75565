/*
 * Checks how cutoffs turns key lines into interaction cutoffs, taper starts and neighbour-list
 * settings, and how it stops on values that contradict each other. Both tests walk a table:
 * prepare builds a new engine and log and loads one row, then cutoffs runs and the settings or the
 * fatal stop are compared. The host belongs to the fixture and outlives the engines, so its report
 * counter runs on from row to row.
 */
#include "engine/setup/cutoffs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt_test::FatalStop;

// Serves both as the default cutoff without a box and as the taper start under TRUNCATE. Tapers
// are still fractions of it: the van der Waals one is 0.9 * 1.0e12 = 9.0e11.
constexpr double kNone = 1.0e12;

struct Expected {
  std::array<double, 5> cutoff;  // van der Waals, charge, dipole, multipole, Ewald
  std::array<double, 4> taper;   // van der Waals, charge, dipole, multipole
  std::array<double, 3> water;   // cutoff, taper start, neighbour-list cutoff
  double neighbor_cutoff = 0;
  int neighbor_frequency = 0;
  std::array<int, 5> flags{};    // Ewald, lights, neighbour list, long range, anti-taper
  std::array<int, 2> integers{}; // long range, anti-taper
  double hessian = 0;
};

struct CutoffCase {
  std::vector<std::string> keys;
  int periodic;
  int fast_water;
  Expected expected;
};

struct StopCase {
  std::vector<std::string> keys;
  int periodic;
  int fast_water;
  std::string message;
};

const std::string kNeighborMessage = " CUTOFFS  --  neighborlist cutoffs must be greater than potential cutoffs";
const std::string kWaterMessage = " CUTOFFS  --  water cutoffs must be smaller than other cutoffs";
const std::string kWaterNeighborMessage =
    " CUTOFFS  --  neighborlist cutoffs (water) must be greater than potential cutoffs, and less than standard "
    "neigborlist cutoffs.";

class CutoffsTest : public vlt_test::EngineFixture {
 protected:
  // Replacing the engine drops the settings of the row before. The log is opened after that,
  // because its unit number lives in the engine, and the key lines and flags must be in place
  // before cutoffs is called.
  void prepare(const std::vector<std::string>& keys, int periodic, int fast_water) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::setKeyLines(e(), keys);
    e().periodic_box.use_box = periodic;
    e().mutation_ranges.fast_water = fast_water;
  }
};

std::string label(const std::vector<std::string>& keys, int periodic, int fast_water) {
  std::string text = periodic != 0 ? "box" : "no box";
  if (fast_water != 0) text += ", FAST-WATER";
  for (const std::string& key : keys) text += " | " + key;
  return text;
}

TEST_F(CutoffsTest, SettingsFromTheKeyText) {
  // With a box the default cutoff is 9, and the tapers start at 0.9, 0.65, 0.75 and 0.75 of it:
  // 8.1, 5.85, 6.75 and 6.75. A taper value below 1 is a fraction, so VDW-TAPER 0.5 with
  // VDW-CUTOFF 8.0 gives 4 although the taper line comes first, while DPL-TAPER 3 is a distance. A
  // later line wins: CUTOFF 10.0 after EWALD-CUTOFF 7.0 leaves 10. An unreadable number such as
  // "twelve" leaves the default.
  const std::vector<CutoffCase> cases = {
      {{}, 0, 0, {{kNone, kNone, kNone, kNone, kNone}, {9.0e11, 6.5e11, 7.5e11, 7.5e11}, {kNone, 9.0e11, -1.0}}},
      {{}, 1, 0, {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {9, 8.1, -1.0}}},
      {{"CUTOFF 12.0", "TAPER 10.0"}, 0, 0, {{12, 12, 12, 12, 12}, {10, 10, 10, 10}, {12, 10, -1.0}}},
      {{"cutoff 12.0", "cutoff 10.0"}, 1, 0, {{10, 10, 10, 10, 10}, {9, 6.5, 7.5, 7.5}, {10, 9, -1.0}}},
      {{"CUTOFF twelve", "TAPER", "VDW-CUTOFF 8,"}, 1, 0, {{8, 9, 9, 9, 9}, {7.2, 5.85, 6.75, 6.75}, {8, 7.2, -1.0}}},
      {{"VDW-TAPER 0.5", "VDW-CUTOFF 8.0"}, 1, 0, {{8, 9, 9, 9, 9}, {4, 5.85, 6.75, 6.75}, {8, 4, -1.0}}},
      {{"CHG-CUTOFF 7", "DPL-CUTOFF 6", "MPOLE-CUTOFF 5", "EWALD-CUTOFF 4", "CHG-TAPER 0.5", "DPL-TAPER 3",
        "MPOLE-TAPER 0.2"},
       1, 0, {{9, 7, 6, 5, 4}, {8.1, 3.5, 3, 1}, {9, 8.1, -1.0}}},
      {{"EWALD-CUTOFF 7.0", "CUTOFF 10.0"}, 1, 0, {{10, 10, 10, 10, 10}, {9, 6.5, 7.5, 7.5}, {10, 9, -1.0}}},
      {{"TAPER 5.0", "TRUNCATE"}, 1, 0, {{9, 9, 9, 9, 9}, {kNone, kNone, kNone, kNone}, {9, kNone, -1.0}}},
      {{"WATER-CUTOFF 6.0", "WATER-TAPER 0.5"}, 1, 0, {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {6, 3, -1.0}}},
      {{"WATER-CUTOFF 12.0", "NEIGHBOR-WATER-CUT 2"}, 1, 0,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {12, 10.8, 2}}},
      {{"NEIGHBOR-LIST", "NEIGHBOR-CUT 10.0", "NEIGHBOR-FREQ 5"}, 1, 0,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {9, 8.1, -1.0}, 10, 5, {0, 0, 1, 0, 0}}},
      {{"NEIGHBOR-FREQ 2.5", "NEIGHBOR-CUT 3"}, 1, 0,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {9, 8.1, -1.0}, 3, 0}},
      {{"FAST-WATER 100", "NEIGHBOR-CUT 10.0"}, 1, 1,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {9, 8.1, 10}, 10}},
      {{"WATER-CUTOFF 7", "WATER-TAPER 6", "NEIGHBOR-CUT 10", "NEIGHBOR-WATER-CUT 8"}, 1, 1,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {7, 6, 8}, 10}},
      {{"EWALD", "LIGHTS", "HESS-CUTOFF 3.0", "LONG-RANGE-VDW 2", "ANTI-TAPER-VDW"}, 1, 0,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {9, 8.1, -1.0}, 0, 0, {1, 1, 0, 1, 1}, {2, 0}, 3.0}},
      {{"LONG-RANGE-VDW x", "ANTI-TAPER-VDW 4", "EWALDS", "LIGHT"}, 1, 0,
       {{9, 9, 9, 9, 9}, {8.1, 5.85, 6.75, 6.75}, {9, 8.1, -1.0}, 0, 0, {0, 0, 0, 1, 1}, {0, 4}}},
  };
  for (const CutoffCase& c : cases) {
    const std::string name = label(c.keys, c.periodic, c.fast_water);
    prepare(c.keys, c.periodic, c.fast_water);
    vlt::engine::cutoffs(e());
    const auto& s = e().cutoff_settings;
    const Expected& x = c.expected;
    const std::array<double, 5> cutoff{s.vdw_cutoff, s.charge_cutoff, s.dipole_cutoff, s.mpole_cutoff, s.ewald_cutoff};
    const std::array<double, 4> taper{s.vdw_taper, s.charge_taper, s.dipole_taper, s.mpole_taper};
    // Without a key line of its own the water list cutoff stays at -1.0, unless fast water is on:
    // then NEIGHBOR-CUT 10.0 gives 10 here too.
    const std::array<double, 3> water{s.water_cutoff, s.water_taper, s.water_neighbor_cutoff};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(cutoff[i], x.cutoff[i]) << name << " cutoff " << i;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(taper[i], x.taper[i]) << name << " taper " << i;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(water[i], x.water[i]) << name << " water " << i;
    EXPECT_DOUBLE_EQ(s.neighbor_cutoff, x.neighbor_cutoff) << name;
    EXPECT_EQ(s.neighbor_frequency, x.neighbor_frequency) << name;
    EXPECT_EQ((std::array<int, 5>{s.use_ewald, s.use_lights, s.use_neighbor_list, s.use_long_range, s.use_anti_taper}),
              x.flags)
        << name;
    EXPECT_EQ((std::array<int, 2>{s.long_range_integer, s.anti_taper_integer}), x.integers) << name;
    EXPECT_DOUBLE_EQ(e().hessian_cutoff.cutoff, x.hessian) << name;
    // Accepted key lines write nothing to the log, and neither do near misses such as EWALDS and
    // LIGHT, which leave their flags at 0.
    EXPECT_EQ(log(), "") << name;
    EXPECT_EQ(host_.faulty_reports, 0) << name;
  }
}

TEST_F(CutoffsTest, InconsistentCutoffsStopTheRun) {
  // The list cutoff must be strictly larger than the others: 9.0 against 9.0 stops the run. With
  // fast water the water list cutoff must also lie between the water cutoff and the list cutoff,
  // so with a list at 12 both 13 and 7.5 (water cutoff 8) fail. A water cutoff of 10 fails against
  // the default 9, and the default water cutoff of 9 fails against a charge cutoff of 8.
  const std::vector<StopCase> cases = {
      {{"NEIGHBOR-LIST", "NEIGHBOR-CUT 9.0", "CUTOFF 9.0"}, 0, 0, kNeighborMessage},
      {{"NEIGHBOR-LIST", "NEIGHBOR-CUT 12.0", "CHG-CUTOFF 12.5"}, 1, 0, kNeighborMessage},
      {{"NEIGHBOR-LIST"}, 0, 0, kNeighborMessage},
      {{"NEIGHBOR-LIST", "NEIGHBOR-CUT 9.5", "NEIGHBOR-WATER-CUT 8.5"}, 1, 1, kWaterNeighborMessage},
      {{"FAST-WATER"}, 1, 1, kWaterNeighborMessage},
      {{"NEIGHBOR-CUT 12", "NEIGHBOR-WATER-CUT 13"}, 1, 1, kWaterNeighborMessage},
      {{"NEIGHBOR-CUT 12", "WATER-CUTOFF 8", "NEIGHBOR-WATER-CUT 7.5"}, 1, 1, kWaterNeighborMessage},
      {{"NEIGHBOR-CUT 12", "WATER-CUTOFF 10"}, 1, 1, kWaterMessage},
      {{"NEIGHBOR-CUT 12", "CHG-CUTOFF 8"}, 1, 1, kWaterMessage},
  };
  for (const StopCase& c : cases) {
    const std::string name = label(c.keys, c.periodic, c.fast_water);
    prepare(c.keys, c.periodic, c.fast_water);
    // The counter is not reset between rows, so the test expects one more than before the call.
    const int reports = host_.faulty_reports;
    EXPECT_THROW(vlt::engine::cutoffs(e()), FatalStop) << name;
    EXPECT_EQ(host_.faulty_reports, reports + 1) << name;
    // Searching backwards from position 0 can match just the start of the log, so this is a prefix
    // test; the closing text of the fatal stop may follow.
    EXPECT_EQ(log().rfind("\n" + c.message + "\n", 0), 0u) << name;
  }
}

}  // namespace
