/*
 * Runs one table of cell keywords through unitcell and compares the box it leaves in the engine.
 * Each row pairs key lines with the lengths, angles, shape flags, volume, space group and log text
 * they must give. For each row the loop makes a new engine, opens its log, plants old values, sets
 * the key text and only then calls unitcell. The label printed with a failure names the row.
 */
#include "engine/setup/unit_cell.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"

namespace {

const std::string kOctahedronMessage = "\n UNITCELL  --  Truncated Octahedron Incompatible with Defined Cell\n";

struct CellCase {
  std::vector<std::string> keys;
  // An axis that is not given takes its length from one that is: A 20 with C 40 gives B 20, while
  // B 30 with C 40 gives A 40.
  std::array<double, 3> length;
  // Missing angles become 90 only once some length is given; BETA 100 alone stays 0, 100, 0 with
  // no box.
  std::array<double, 3> angle;
  int periodic;  // use_box and use_image
  // At most one flag is set. Only beta off 90 is monoclinic, alpha or gamma off 90 is triclinic,
  // and an octahedron needs equal axes and right angles.
  std::array<int, 4> shape;  // orthogonal, monoclinic, triclinic, octahedron
  // The plain product of the lengths, whatever the angles: 10 * 20 * 30 = 6000 even at 60, 70, 80.
  // An octahedron has half, 27000 / 2 = 13500.
  double reference_volume;
  std::string space_group;
  bool message;
};

class UnitCellTest : public vlt_test::EngineFixture {
 protected:
  void setKeys(const std::vector<std::string>& keys) {
    vlt_test::setKeyLines(e(), keys);
  }
};

TEST_F(UnitCellTest, CellFromTheKeyText) {
  const std::vector<CellCase> cases = {
      {{}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, 0.0, "", false},
      {{"verbose", "PARAMETERS x"}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, 0.0, "", false},
      {{"A-AXIS 20.0"}, {20, 20, 20}, {90, 90, 90}, 1, {1, 0, 0, 0}, 8000.0, "", false},
      {{"b-axis 30.0"}, {30, 30, 30}, {90, 90, 90}, 1, {1, 0, 0, 0}, 27000.0, "", false},
      {{"C-AXIS 5"}, {5, 5, 5}, {90, 90, 90}, 1, {1, 0, 0, 0}, 125.0, "", false},
      {{"A-AXIS 20.0", "C-AXIS 40.0"}, {20, 20, 40}, {90, 90, 90}, 1, {1, 0, 0, 0}, 16000.0, "", false},
      {{"C-AXIS 40.0", "B-AXIS 30.0"}, {40, 30, 40}, {90, 90, 90}, 1, {1, 0, 0, 0}, 48000.0, "", false},
      {{"A-AXIS 10", "B-AXIS 20", "C-AXIS 30", "ALPHA 60", "BETA 70", "GAMMA 80"},
       {10, 20, 30}, {60, 70, 80}, 1, {0, 0, 1, 0}, 6000.0, "", false},
      {{"BETA 100.0", "A-AXIS 20.0"}, {20, 20, 20}, {90, 100, 90}, 1, {0, 1, 0, 0}, 8000.0, "", false},
      {{"A-AXIS 20.0", "GAMMA 120.0"}, {20, 20, 20}, {90, 90, 120}, 1, {0, 0, 1, 0}, 8000.0, "", false},
      {{"A-AXIS 20.0", "ALPHA 80.0"}, {20, 20, 20}, {80, 90, 90}, 1, {0, 0, 1, 0}, 8000.0, "", false},
      {{"BETA 100.0"}, {0, 0, 0}, {0, 100, 0}, 0, {0, 0, 0, 0}, 0.0, "", false},
      {{"OCTAHEDRON", "A-AXIS 30.0"}, {30, 30, 30}, {90, 90, 90}, 1, {0, 0, 0, 1}, 13500.0, "", false},
      {{"OCTAHEDRON", "A-AXIS 30.0", "C-AXIS 40.0"}, {30, 30, 40}, {90, 90, 90}, 1, {1, 0, 0, 0}, 36000.0, "", true},
      {{"OCTAHEDRON", "A-AXIS 30.0", "BETA 100"}, {30, 30, 30}, {90, 100, 90}, 1, {0, 1, 0, 0}, 27000.0, "", true},
      {{"octahedron"}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, 0.0, "", true},
      {{"A-AXIS 20.0", "A-AXIS 25.0"}, {25, 25, 25}, {90, 90, 90}, 1, {1, 0, 0, 0}, 15625.0, "", false},
      {{"A-AXIS 20.0", "A-AXIS twenty", "A-AXIS"}, {20, 20, 20}, {90, 90, 90}, 1, {1, 0, 0, 0}, 8000.0, "", false},
      {{"A-AXISX 20.0", "AXIS 20.0", "OCTAHEDRONS"}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, 0.0, "", false},
      {{"A-AXIS 20.0", "SPACEGROUP P21/c"}, {20, 20, 20}, {90, 90, 90}, 1, {1, 0, 0, 0}, 8000.0, "P21/c", false},
      {{"SPACEGROUP Fm3m-ExtraLong"}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, 0.0, "Fm3m-Extra", false},
  };
  for (const CellCase& c : cases) {
    // front() on an empty vector is undefined, so the row without keys gets a fixed label.
    const std::string label = c.keys.empty() ? "(no keys)" : c.keys.front() + " ... (" + std::to_string(c.keys.size()) + ")";
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    // Old values planted so that the checks for 0 and for the row's own space group show that
    // unitcell resets both.
    e().periodic_box.use_replica = 1;
    e().periodic_box.space_group.assign("OLD");
    setKeys(c.keys);
    vlt::engine::unitcell(e());
    const auto& box = e().periodic_box;
    EXPECT_EQ(box.length, c.length) << label;
    EXPECT_EQ(box.angle, c.angle) << label;
    EXPECT_EQ(box.reference_length, c.length) << label;
    EXPECT_DOUBLE_EQ(box.reference_volume, c.reference_volume) << label;
    EXPECT_EQ(box.use_box, c.periodic) << label;
    EXPECT_EQ(box.use_image, c.periodic) << label;
    EXPECT_EQ(box.use_replica, 0) << label;
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array<int, 4>{box.orthogonal, box.monoclinic, box.triclinic, box.octahedron}), c.shape) << label;
    EXPECT_EQ(box.space_group.str(), c.space_group) << label;
    EXPECT_EQ(log(), c.message ? kOctahedronMessage : "") << label;
  }
}

}  // namespace
