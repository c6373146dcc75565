/*
 * Checks the structure dump that prterr writes after a failure. setStructure fills a two-atom
 * molecule and names the run, then prterr picks a free file name and writes the atoms if the
 * coordinate type is one it knows. The tests compare whole files, so column widths count.
 */
#include "engine/setup/failure_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/setup/key_file.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

const std::string kFrameLine = "1A-2B-3C-4D:" + std::string(48, ' ') + "0007";

class FailureDumpTest : public vlt_test::EngineFixture {
 protected:
  void setStructure(const char* coordinate_type) {
    auto& s = e();
    vlt::engine::basefile(s, "run.xyz");
    s.run_switches.coordinate_type.assign(coordinate_type);
    s.frame_texts.frame_line.assign(kFrameLine);
    s.title_line.title.assign("dump");
    s.title_line.length = 4;
    s.atom_coordinates.count = 2;
    s.atom_identities.name[1].assign("C");
    s.atom_identities.name[2].assign("O");
    s.atom_coordinates.x[1] = 1.0;
    s.atom_coordinates.z[2] = -1.25;
    s.atom_coordinates.type[1] = 3;
    s.atom_coordinates.type[2] = 4;
    s.connectivity_lists.count[1] = 1;
    // Atoms are counted from 1, but the neighbour slots of an atom from 0.
    s.connectivity_lists.neighbour[1][0] = 2;
    s.connectivity_lists.count[2] = 1;
    s.connectivity_lists.neighbour[2][0] = 1;
  }
};

// Coordinates take 12 columns with 6 decimals; atom numbers, types and neighbours take 6 each.
const std::string kDump = kFrameLine + "\n"
                          "     2  dump\n"
                          "     1  C  " "    1.000000" "    0.000000" "    0.000000" "     3" "     2" "\n"
                          "     2  O  " "    0.000000" "    0.000000" "   -1.250000" "     4" "     1" "\n";

TEST_F(FailureDumpTest, EachDumpTakesTheNextVersion) {
  for (const char* type : {"cartesian", "rigidbody"}) {
    SCOPED_TRACE(type);
    // Leftovers from the previous type would push the new dumps on to later version numbers.
    std::filesystem::remove_all(path("run.err"));
    std::filesystem::remove_all(path("run.err_2"));
    setStructure(type);
    vlt::engine::prterr(e());
    vlt::engine::prterr(e());
    EXPECT_EQ(read("run.err"), kDump);
    EXPECT_EQ(read("run.err_2"), kDump);
    EXPECT_FALSE(present("run.err_3"));
    EXPECT_FALSE(present("run.xyz"));
  }
}

TEST_F(FailureDumpTest, WithoutCoordinatesTheDumpIsEmpty) {
  // The atoms are filled in here too, so the empty file is due to the type alone; "cartesia" shows
  // that a shortened name does not match.
  for (const char* type : {"none", "internal", "cartesia"}) {
    SCOPED_TRACE(type);
    std::filesystem::remove_all(path("run.err"));
    setStructure(type);
    vlt::engine::prterr(e());
    ASSERT_TRUE(present("run.err"));
    EXPECT_EQ(read("run.err"), "");
  }
}

}  // namespace
