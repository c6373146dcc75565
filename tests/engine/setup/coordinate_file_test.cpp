/*
 * Checks the reading and writing of Cartesian coordinate files through getxyz, readxyz and prtxyz.
 * Tests either set up a three-atom water in the engine and write it, or write a small file by hand
 * and read it in, then compare the engine's arrays, the files on disk and the exact log. Atoms and
 * neighbours are numbered from 1 and each bond must be listed by both its atoms. A unit that is
 * already open is used as it stands and left open; otherwise the routines pick a file from the
 * base name and its version suffixes. Faulty input ends in a FatalStop after its message.
 */
#include "engine/setup/coordinate_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/setup/key_file.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::FileStatus;
using vlt_test::FatalStop;

constexpr int kUnit = 30;  // not open unless a test opens it
// Ends the log of each fatal stop, after the message that gives the reason.
const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";
// The long run of blanks inside the line must come out of prtxyz unchanged.
const std::string kFrameLine = "1A-2B-3C-4D:" + std::string(48, ' ') + "0012";

// The atom number is passed as text already padded to the six columns of the message, such as "
// 2".
std::string errorAtAtom(const std::string& atom) {
  return "\n READXYZ  --  Error in Coordinate File at Atom" + atom + "\n" + kFatalEnd;
}

class CoordinateFileTest : public vlt_test::EngineFixture {
 protected:
  // The base set-up must come first, since openLog works on the engine it prepares. Tests that run
  // several cases open the log again for each one, so that texts do not pile up.
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
  }

  // Fills the slots of one atom, numbered from 1. There are five neighbour slots and no check
  // here, so no more than five may be passed; slots beyond the given ones keep their old content.
  // The tag is not set, yet the expected files number the atoms 1 to 3.
  void setAtom(int i, const char* name, double x, double y, double z, int type, std::initializer_list<int> neighbours) {
    auto& s = e();
    const auto a = static_cast<std::size_t>(i);
    s.atom_identities.name[a].assign(name);
    s.atom_coordinates.x[a] = x;
    s.atom_coordinates.y[a] = y;
    s.atom_coordinates.z[a] = z;
    s.atom_coordinates.type[a] = type;
    s.connectivity_lists.count[a] = static_cast<int>(neighbours.size());
    std::size_t j = 0;
    for (int n : neighbours) s.connectivity_lists.neighbour[a][j++] = n;
  }

  // The base name set first decides which file prtxyz writes. The coordinates are picked so that
  // rounding shows at each precision: -3.000000126 is written as -3.000000, -3.00000013 or
  // -3.0000001260. The title length is kept by hand and must match the text.
  void setWater(int digits) {
    vlt::engine::basefile(e(), "water.xyz");
    auto& s = e();
    s.output_switches.digits = digits;
    s.frame_texts.frame_line.assign(kFrameLine);
    s.title_line.title.assign("water");
    s.title_line.length = 5;
    s.atom_coordinates.count = 3;
    setAtom(1, "O", 1.23456789, -0.5, 0.0, 1, {2, 3});
    setAtom(2, "H1", 2.0, -12.3456789012, 100.25, 2, {1});
    setAtom(3, "H2", -3.000000126, 0.75, -100.0, 2, {1});
  }

  // Reads in.xyz through getxyz; the engine stops on any error.
  void readInput(const std::string& content) {
    write("in.xyz", content);
    vlt::engine::getxyz(e(), "in.xyz");
  }

  int neighbourCount(int i) { return e().connectivity_lists.count[static_cast<std::size_t>(i)]; }
  std::vector<int> neighbours(int i) {
    // Cut at the count, so a zero inside the counted part is returned while unused slots are not.
    const auto& slots = e().connectivity_lists.neighbour[static_cast<std::size_t>(i)];
    return {slots.begin(), slots.begin() + neighbourCount(i)};
  }
};

// One precision setting with the whole file it should give and the values that survive the
// rounding.
struct DigitsCase {
  int digits;
  std::string golden;
  double x1, y2, x3;  // the values as the written fields give them back
};

// Each atom record is I6, 2X, A3, three coordinate fields, I6 for the type
// and I6 per neighbour; every field below was laid out by hand.
std::vector<DigitsCase> digitsCases() {
  // The setting chooses among three layouts: up to 6 gives six decimals in 12 columns, 7 and 8
  // give eight in 14, and 9 gives ten in 16. The literals are split by field so that each width
  // can be counted.
  const std::string head = kFrameLine + "\n     3  water\n";
  return {
      {4,
       head +
           "     1  O  " "    1.234568" "   -0.500000" "    0.000000" "     1" "     2" "     3" "\n"
           "     2  H1 " "    2.000000" "  -12.345679" "  100.250000" "     2" "     1" "\n"
           "     3  H2 " "   -3.000000" "    0.750000" " -100.000000" "     2" "     1" "\n",
       1.234568, -12.345679, -3.0},
      {6,
       head +
           "     1  O  " "    1.234568" "   -0.500000" "    0.000000" "     1" "     2" "     3" "\n"
           "     2  H1 " "    2.000000" "  -12.345679" "  100.250000" "     2" "     1" "\n"
           "     3  H2 " "   -3.000000" "    0.750000" " -100.000000" "     2" "     1" "\n",
       1.234568, -12.345679, -3.0},
      {7,
       head +
           "     1  O  " "    1.23456789" "   -0.50000000" "    0.00000000" "     1" "     2" "     3" "\n"
           "     2  H1 " "    2.00000000" "  -12.34567890" "  100.25000000" "     2" "     1" "\n"
           "     3  H2 " "   -3.00000013" "    0.75000000" " -100.00000000" "     2" "     1" "\n",
       1.23456789, -12.3456789, -3.00000013},
      {8,
       head +
           "     1  O  " "    1.23456789" "   -0.50000000" "    0.00000000" "     1" "     2" "     3" "\n"
           "     2  H1 " "    2.00000000" "  -12.34567890" "  100.25000000" "     2" "     1" "\n"
           "     3  H2 " "   -3.00000013" "    0.75000000" " -100.00000000" "     2" "     1" "\n",
       1.23456789, -12.3456789, -3.00000013},
      {9,
       head +
           "     1  O  " "    1.2345678900" "   -0.5000000000" "    0.0000000000" "     1" "     2" "     3" "\n"
           "     2  H1 " "    2.0000000000" "  -12.3456789012" "  100.2500000000" "     2" "     1" "\n"
           "     3  H2 " "   -3.0000001260" "    0.7500000000" " -100.0000000000" "     2" "     1" "\n",
       1.23456789, -12.3456789012, -3.000000126},
  };
}

TEST_F(CoordinateFileTest, WritesTheLayoutForEachPrecisionAndReadsItBack) {
  for (const DigitsCase& c : digitsCases()) {
    // Without this the next pass would find water.xyz taken and write water.xyz_2, and the
    // comparison would read the old file.
    std::filesystem::remove(path("water.xyz"));
    setWater(c.digits);
    vlt::engine::prtxyz(e(), kUnit);
    // prtxyz opened the unit itself and so must also close it.
    EXPECT_FALSE(e().files.isOpen(kUnit));
    EXPECT_EQ(read("water.xyz"), c.golden) << "DIGITS " << c.digits;

    // The frame line comes first in a written file; the reader starts at
    // the count record.
    auto other = vlt::engine::makeEngine(host_);
    Engine& r = *other;
    ASSERT_TRUE(r.files.open(kUnit, "water.xyz", FileStatus::old_file));
    r.files.skip(kUnit);
    vlt::engine::readxyz(r, kUnit);
    // The unit was opened by the caller, so readxyz leaves it open.
    EXPECT_TRUE(r.files.isOpen(kUnit));
    ASSERT_EQ(r.atom_coordinates.count, 3);
    EXPECT_EQ(r.title_line.title.trimmed(), "water");
    EXPECT_EQ(r.title_line.length, 5);
    EXPECT_DOUBLE_EQ(r.atom_coordinates.x[1], c.x1);
    EXPECT_DOUBLE_EQ(r.atom_coordinates.y[1], -0.5);
    EXPECT_DOUBLE_EQ(r.atom_coordinates.y[2], c.y2);
    EXPECT_DOUBLE_EQ(r.atom_coordinates.z[2], 100.25);
    EXPECT_DOUBLE_EQ(r.atom_coordinates.x[3], c.x3);
    EXPECT_DOUBLE_EQ(r.atom_coordinates.z[3], -100.0);
    for (int i = 1; i <= 3; ++i) {
      const auto a = static_cast<std::size_t>(i);
      EXPECT_EQ(r.atom_identities.tag[a], i);
      EXPECT_EQ(r.atom_identities.name[a], e().atom_identities.name[a]);
      EXPECT_EQ(r.atom_coordinates.type[a], e().atom_coordinates.type[a]);
      EXPECT_EQ(r.connectivity_lists.count[a], e().connectivity_lists.count[a]);
      // Whole arrays are compared, so unused neighbour slots must agree as well.
      EXPECT_EQ(r.connectivity_lists.neighbour[a], e().connectivity_lists.neighbour[a]);
    }
  }
}

TEST_F(CoordinateFileTest, FirstRecordGivesCountAndTitle) {
  readInput("3 water\n1 O 0 0 0 1 2 3\n2 H 1 0 0 2 1\n3 H 0 1 0 2 1\n");
  EXPECT_EQ(e().atom_coordinates.count, 3);
  EXPECT_EQ(e().title_line.title.trimmed(), "water");
  EXPECT_EQ(e().title_line.length, 5);
  EXPECT_EQ(e().run_switches.coordinate_type.trimmed(), "cartesian");

  // Blanks around the title are dropped but those inside it count: "two  words here" has 15
  // characters.
  readInput("   2    two  words here   \n1 C 0 0 0 1\n2 C 1 0 0 1\n");
  EXPECT_EQ(e().title_line.title.trimmed(), "two  words here");
  EXPECT_EQ(e().title_line.length, 15);

  // The title has room for 60 characters; the 61st "t" and the "u" are cut off.
  readInput("1 " + std::string(61, 't') + "u\n1 C 0 0 0 1\n");
  EXPECT_EQ(e().title_line.title.trimmed(), std::string(60, 't'));
  EXPECT_EQ(e().title_line.length, 60);

  readInput("  1\n1 C 0 0 0 1\n");
  EXPECT_EQ(e().atom_coordinates.count, 1);
  EXPECT_EQ(e().title_line.length, 0);
  EXPECT_EQ(e().title_line.title.trimmed(), "");
  e().frame_texts.frame_line.assign(kFrameLine);
  // Without a title the count record ends right after the number, with no trailing blanks. The
  // output is in.xyz_2 because the file just read already holds the name in.xyz.
  vlt::engine::prtxyz(e(), kUnit);
  EXPECT_EQ(read("in.xyz_2"), kFrameLine + "\n     1\n"
                               "     1  C  " "    0.000000" "    0.000000" "    0.000000" "     1" "\n");
}

TEST_F(CoordinateFileTest, AShortAtomRecordLeavesTypeAndNeighboursEmpty) {
  // A full file is read first so that type and neighbour slots hold values which the shorter
  // second file must clear. The same engine has to be used for both.
  readInput("2 first\n1 CA 1 2 3 5 2\n2 CB 4 5 6 5 1\n");
  ASSERT_EQ(neighbours(1), std::vector<int>{2});
  readInput("2 second\n1 CA 1.5 2 3\n2 CB 4 5 6\n");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(e().atom_coordinates.type[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(neighbourCount(i), 0);
    EXPECT_EQ(e().connectivity_lists.neighbour[static_cast<std::size_t>(i)], (std::array<int, 5>{}));
  }
  EXPECT_DOUBLE_EQ(e().atom_coordinates.x[1], 1.5);
  EXPECT_EQ(e().atom_identities.name[1].trimmed(), "CA");
}

TEST_F(CoordinateFileTest, NeighboursAreCountedToTheLastAndSorted) {
  // The count runs to the last non-zero entry, so "5 0 3" gives three neighbours, sorted to 0, 3,
  // 5. On atom 6 the 7 stands in a sixth place, beyond the five slots, and is ignored, which
  // leaves a count of 1.
  readInput("6 zeros\n1 C 0 0 0 1 5 0 3\n2 C 0 0 0 1\n3 C 0 0 0 1 1\n4 C 0 0 0 1\n"
            "5 C 0 0 0 1 6 1\n6 CLA 0 0 0 1 5 0 0 0 0 7\n");
  EXPECT_EQ(neighbourCount(1), 3);
  EXPECT_EQ(neighbours(1), (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(neighbours(5), (std::vector<int>{1, 6}));
  EXPECT_EQ(neighbours(6), std::vector<int>{5});
  EXPECT_EQ(neighbourCount(2), 0);
  EXPECT_EQ(e().atom_identities.name[6].trimmed(), "CLA");
  // The zero among the neighbours of atom 1 must not be looked up as an atom, which would stop the
  // run.
  EXPECT_EQ(log(), "");
}

TEST_F(CoordinateFileTest, LabelsThatAreNotPositionsAreRenumbered) {
  // Labels are replaced by positions, 10 to 1, 11 to 2 and 12 to 3, and neighbours follow the same
  // mapping before they are sorted: "12 10" becomes 1, 3. This is reported but does not stop the
  // run.
  readInput("3 chain\n10 C 0 0 0 1 11\n11 C 1 0 0 1 12 10\n12 C 2 0 0 1 11\n");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(e().atom_identities.tag[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(neighbours(1), std::vector<int>{2});
  EXPECT_EQ(neighbours(2), (std::vector<int>{1, 3}));
  EXPECT_EQ(neighbours(3), std::vector<int>{2});
  EXPECT_EQ(log(), "\n READXYZ  --  Atom Labels not Sequential, Attempting to Renumber\n");
}

TEST_F(CoordinateFileTest, ANeighbourThatDoesNotListTheAtomBackStopsTheRun) {
  struct Case {
    std::string file;
    std::string log;
  };
  // The message names the listed neighbour first and then the atom that lists it. The neighbour
  // may have an empty list, list other atoms, or not exist at all. In the last case label 13
  // belongs to no atom, so it keeps its number through the renumbering.
  const std::vector<Case> cases = {
      {"2 one way\n1 C 0 0 0 1 2\n2 C 1 0 0 1\n", "\n READXYZ  --  Check Connection of Atom     2 to Atom     1\n"},
      {"3 wrong\n1 C 0 0 0 1 2\n2 C 1 0 0 1 3\n3 C 1 0 0 1 2\n",
       "\n READXYZ  --  Check Connection of Atom     2 to Atom     1\n"},
      {"1 beyond\n1 C 0 0 0 1 2\n", "\n READXYZ  --  Check Connection of Atom     2 to Atom     1\n"},
      {"2 renumbered\n10 C 0 0 0 1 11 13\n11 C 1 0 0 1 10\n",
       "\n READXYZ  --  Atom Labels not Sequential, Attempting to Renumber\n"
       "\n READXYZ  --  Check Connection of Atom    13 to Atom     1\n"},
  };
  for (const Case& c : cases) {
    openLog();
    EXPECT_THROW(readInput(c.file), FatalStop) << c.file;
    EXPECT_EQ(log(), c.log + kFatalEnd) << c.file;
  }
  // Each fatal stop must be reported to the host exactly once.
  EXPECT_EQ(host_.faulty_reports, static_cast<int>(cases.size()));
}

TEST_F(CoordinateFileTest, FaultyRecordsStopTheRunAtTheirAtom) {
  struct Case {
    std::string file;
    std::string atom;
  };
  // The count promises three atoms and the first record is good, so a fault in the next record
  // must be reported at atom 2.
  const std::string first = "3 bad\n1 C 0 0 0 1\n";
  // Labels must lie between 1 and 30000 and neighbours between 0 and 30000. The message gives the
  // position in the file, not the label read: a record labelled 30001 is reported as atom 2. If
  // the file ends early, the first absent atom is named, and a bad count record is reported as
  // atom 0.
  const std::vector<Case> cases = {
      {first + "30001 C 0 0 0 1\n3 C 0 0 0 1\n", "     2"},
      {first + "0 C 0 0 0 1\n3 C 0 0 0 1\n", "     2"},
      {first + "-4 C 0 0 0 1\n3 C 0 0 0 1\n", "     2"},
      {first + "x C 0 0 0 1\n3 C 0 0 0 1\n", "     2"},
      {first + "2 C 0 0 0 1 30001\n3 C 0 0 0 1\n", "     2"},
      {first + "2 C 0 0 0 1 -1\n3 C 0 0 0 1\n", "     2"},
      {first + "2 C 0 abc 0 1\n3 C 0 0 0 1\n", "     2"},
      {first + "2 C 0 0 0 1.5\n3 C 0 0 0 1\n", "     2"},
      {first + "\n3 C 0 0 0 1\n", "     2"},
      {first + "2 C 0 0 0 1\n", "     3"},
      {"", "     0"},
      {"abc\n", "     0"},
      {"-1 negative\n", "     0"},
  };
  for (const Case& c : cases) {
    openLog();
    EXPECT_THROW(readInput(c.file), FatalStop) << c.file;
    EXPECT_EQ(log(), errorAtAtom(c.atom)) << c.file;
  }
}

TEST_F(CoordinateFileTest, MoreAtomsThanTheCapacityStopTheRun) {
  // The file holds a single atom record, so the expected message shows that the count is refused
  // before any further records are read.
  EXPECT_THROW(readInput("30001 too many\n1 C 0 0 0 1\n"), FatalStop);
  EXPECT_EQ(log(), "\n READXYZ  --  The Maximum of 30000 Atoms has been Exceeded\n" + kFatalEnd);
}

TEST_F(CoordinateFileTest, ReadxyzWithoutAFileStopsTheRun) {
  vlt::engine::basefile(e(), "absent.xyz");
  EXPECT_THROW(vlt::engine::readxyz(e(), kUnit), FatalStop);
  EXPECT_EQ(log(), "\n READXYZ  --  Unable to Find the Cartesian Coordinates File\n" + kFatalEnd);
}

TEST_F(CoordinateFileTest, ReadxyzOpensTheHighestVersionOfTheBaseName) {
  write("run.xyz", "1\n1 C 0 0 0 1\n");
  // The two versions hold different numbers of atoms, so the count tells which of them was read.
  write("run.xyz_2", "2\n1 C 0 0 0 1\n2 C 0 0 0 1\n");
  vlt::engine::basefile(e(), "run.xyz");
  vlt::engine::readxyz(e(), kUnit);
  EXPECT_EQ(e().atom_coordinates.count, 2);
  // Nobody had opened the unit before, so readxyz closes it when done.
  EXPECT_FALSE(e().files.isOpen(kUnit));
}

TEST_F(CoordinateFileTest, PromptingEndsWhenTheInputIsExhausted) {
  std::istringstream input("");
  // The engine gets a pointer to the stream, so the stream must outlive the getxyz call. Being
  // empty, it ends the prompting after one question instead of letting it go on for ever.
  e().files.setInput(&input);
  EXPECT_THROW(vlt::engine::getxyz(e(), "missing"), FatalStop);
  EXPECT_EQ(log(), "\n Enter Cartesian Coordinate File Name :  \n"
                   " READXYZ  --  Unable to Find the Cartesian Coordinates File\n" +
                       kFatalEnd);
}

TEST_F(CoordinateFileTest, PromptingGoesOnUntilANameIsFound) {
  write("water.xyz", "1 found\n1 O 0 0 0 1\n");
  // The first answer names no file, so the question is asked again. The second is given without
  // its extension and still finds water.xyz.
  std::istringstream input("nothere\nwater\n");
  e().files.setInput(&input);
  vlt::engine::getxyz(e(), "missing");
  EXPECT_EQ(e().title_line.title.trimmed(), "found");
  EXPECT_EQ(e().file_names.base(), "water");
  const std::string prompt = " Enter Cartesian Coordinate File Name :  ";
  EXPECT_EQ(log(), "\n" + prompt + "\n" + prompt);
}

TEST_F(CoordinateFileTest, GetxyzTakesTheHighestVersion) {
  write("water.xyz", "1 plain\n1 O 0 0 0 1\n");
  write("water.xyz_2", "1 second\n1 O 0 0 0 1\n");
  // Versions are counted upwards until one is absent. Number 3 does not exist, so number 4 is
  // never reached and the second version is taken.
  write("water.xyz_4", "1 after a gap\n1 O 0 0 0 1\n");
  vlt::engine::getxyz(e(), "water");
  EXPECT_EQ(e().title_line.title.trimmed(), "second");
}

TEST_F(CoordinateFileTest, NewFilesTakeTheFirstFreeVersion) {
  setWater(4);
  vlt::engine::prtxyz(e(), kUnit);
  vlt::engine::prtxyz(e(), kUnit);
  EXPECT_EQ(read("water.xyz"), read("water.xyz_2"));

  // Numbers 1 and 2 are in use by now, so the next file becomes number 3, and the later number 4
  // must stay untouched.
  write("water.xyz_4", "kept\n");
  vlt::engine::prtxyz(e(), kUnit);
  EXPECT_EQ(read("water.xyz_3"), read("water.xyz"));
  EXPECT_EQ(read("water.xyz_4"), "kept\n");

  // Removing number 2 opens a gap, and the next file fills it instead of being added at the end as
  // number 5.
  std::filesystem::remove(path("water.xyz_2"));
  vlt::engine::prtxyz(e(), kUnit);
  EXPECT_EQ(read("water.xyz_2"), read("water.xyz"));
  EXPECT_FALSE(present("water.xyz_5"));
}

TEST_F(CoordinateFileTest, AnOpenUnitIsRewrittenFromItsStartAndStaysOpen) {
  setWater(4);
  ASSERT_TRUE(e().files.open(kUnit, "frame.arf", FileStatus::new_file));
  // This earlier text is longer than a written line, so any part that was not discarded would show
  // up in the comparison.
  e().files.write(kUnit, "an earlier frame that is longer than anything prtxyz writes on one line");
  vlt::engine::prtxyz(e(), kUnit);
  EXPECT_TRUE(e().files.isOpen(kUnit));
  // Closed before the file is read back, so that all that was written is on disk.
  e().files.close(kUnit);
  // The first case has the same setting of 4 digits as the water written here.
  EXPECT_EQ(read("frame.arf"), digitsCases()[0].golden);
}

}  // namespace
