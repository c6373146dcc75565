/*
 * Tests a docking score for two sets of atoms together with the handling of the radii it needs.
 * Radii come from the caller, from an internal table matched by atom name, or from a file
 * qel_docking_radii in the working directory, which overrides the other two. The fixture gives
 * each test its own directory and molecule, and its helpers place one target atom and one ligand
 * atom at a chosen distance, so a score can be worked out by hand. The name matcher and the file
 * reader are also called directly. Besides scores, the tests check return codes, messages and
 * whether temporary memory was given back.
 */
#include "toolkit/molecules/energies/docking_radii.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

namespace tk = vlt::toolkit;

// Atoms lie on the x axis, so the difference in x is the distance.
pdb_atom_record atom(const char* name, float x) {
  pdb_atom_record record{};
  record.x = x;
  tk::set_field(record.atom_name, name);
  return record;
}

std::string last_warning() {
  const auto& queue = tk::message_queues().warnings;
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}

// Every test runs in a fresh directory of its own, where "qel_docking_radii"
// exists only when the test writes it.
class Docking : public ::testing::Test {
 protected:
  // The state is cleared before the molecule is made, and the directory is entered only once it is
  // known to exist.
  void SetUp() override {
    tk::reset_molecules_state();
    ASSERT_TRUE(dir_.ok());
    here_ = std::make_unique<vlt_test::WorkingDirectory>(dir_.path());
    handle_ = vq_make_molecule();
    vq_set_verbosity("standard", handle_);
  }
  void TearDown() override {
    // Ends the stay in the directory while dir_ still exists, since dir_ is destroyed later, with
    // the fixture.
    here_.reset();
    tk::reset_molecules_state();
  }

  // One target atom at the origin and one ligand atom at distance d.
  int dock(const char* target_name, const char* ligand_name, float d, int use_radii, int keep_hydrogen,
           float* score, float radius = 1.7f) {
    // One radius serves both atoms. With use_radii 1 the names decide instead and this value has
    // no influence on the score.
    const pdb_atom_record target = atom(target_name, 0.0f), ligand = atom(ligand_name, d);
    return vz_c_dock(handle_, use_radii, keep_hydrogen, &target, &radius, 1, &ligand, &radius, 1, score);
  }
  float quiet_score(const char* target_name, const char* ligand_name, float d, int use_radii, int keep_hydrogen,
                    float radius = 1.7f) {
    // A score of -1 on return would mean that the call did not write one.
    float score = -1.0f;
    testing::internal::CaptureStdout();
    EXPECT_EQ(dock(target_name, ligand_name, d, use_radii, keep_hydrogen, &score, radius), 1);
    testing::internal::GetCapturedStdout();
    return score;
  }
  // The number of entries in the molecule's memory table. Equal counts before and after a call
  // show that it left no block behind.
  int entries() const { return tk::table_of(handle_)->length(); }

  vlt_test::TempDir dir_;
  std::unique_ptr<vlt_test::WorkingDirectory> here_;
  int handle_ = 0;
};

TEST_F(Docking, NamesMatchByTheLongestPrefix) {
  // A copy, because matching marks the entries it uses.
  std::vector<atomic_radius_entry> table(std::begin(tk::kInternalDockingRadii), std::end(tk::kInternalDockingRadii));
  struct Case {
    const char* name;
    int entry;
    double radius;
  };
  // The result is a position counted from 1, with 0 for no match and the radius then still at -1.
  // CA and CL both fall to entry 4 for C and NA to entry 3, as no longer entry fits them. A
  // leading blank is skipped, as in " MN1", but case counts: "ca" finds nothing.
  for (const Case& c : {Case{"CA", 4, 1.7}, Case{"OXT", 2, 1.6}, Case{"HG1", 1, 1.0}, Case{"FE", 11, 1.3},
                        Case{"NA", 3, 1.65}, Case{"CL", 4, 1.7}, Case{"MG", 7, 1.86}, Case{" MN1", 8, 1.2},
                        Case{"ZN", 10, 1.34}, Case{"BR", 0, -1.0}, Case{"ca", 0, -1.0}, Case{"  ", 0, -1.0}}) {
    double radius = -1.0;
    EXPECT_EQ(match_docking_radius(handle_, c.name, table.data(), 12, &radius), c.entry) << c.name;
    EXPECT_EQ(radius, c.radius) << c.name;
    if (c.entry > 0) {
      EXPECT_EQ(table[c.entry - 1].matched, 1) << c.name;
    }
  }
  EXPECT_EQ(table[4].matched, 0);  // P never matched
}

TEST_F(Docking, PairsAtContactScoreOneAndFartherLess) {
  // Contact is the sum of the radii, 1.7 + 1.7 = 3.4.
  EXPECT_NEAR(quiet_score("C", "CA", 3.4f, 1, 1), 1.0f, 1e-6);
  // With use_radii 0 the names play no part: X and Y get the radii passed in and the same score.
  EXPECT_NEAR(quiet_score("X", "Y", 3.4f, 0, 1), 1.0f, 1e-6);
  // The exponent is 0 at contact, where (1 + g) * exp(-g) is 1. At 3.8 it is 0.519 * (14.44 -
  // 11.56) = 1.495, for a score of about 0.56.
  const double g = (3.0 / (1.7 * 1.7)) / 2.0 * (3.8 * 3.8 - 3.4 * 3.4);
  EXPECT_NEAR(quiet_score("C", "C", 3.8f, 1, 1), (1.0 + g) * std::exp(-g), 1e-5);
  EXPECT_NEAR(quiet_score("X", "Y", 3.8f, 0, 1), (1.0 + g) * std::exp(-g), 1e-5);
  // Coincident atoms and atoms below 0.01 A take no part.
  EXPECT_EQ(quiet_score("C", "C", 0.03f, 1, 1), 0.0f);
  EXPECT_EQ(quiet_score("X", "Y", 3.4f, 0, 1, 0.005f), 0.0f);
}

TEST_F(Docking, HydrogenRadiusKeptOrZeroed) {
  // H (1.0) and C (1.7) at contact 2.7 A.
  EXPECT_NEAR(quiet_score("HG1", "C", 2.7f, 1, 1), 1.0f, 1e-6);
  // Dropping hydrogens sets their radius to zero. That is below 0.01, so the atom takes no part
  // and the score is 0, not merely smaller.
  EXPECT_EQ(quiet_score("HG1", "C", 2.7f, 1, 0), 0.0f);
  EXPECT_NEAR(quiet_score("HG1", "X", 3.4f, 0, 1), 1.0f, 1e-6);
  // The name marks the hydrogen even when the radii come from the caller.
  EXPECT_EQ(quiet_score("HG1", "X", 3.4f, 0, 0), 0.0f);
  // The zeroed hydrogen does not outlast its call.
  EXPECT_NEAR(quiet_score("H", "C", 2.7f, 1, 1), 1.0f, 1e-6);
}

TEST_F(Docking, ProgressLinesAndUnmatchedNames) {
  float score = -1.0f;
  testing::internal::CaptureStdout();
  // BR matches nothing: 2.0 A, in contact with C at 3.7 A.
  ASSERT_EQ(dock("BR", "C", 3.7f, 1, 0, &score), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(score, 1.0f, 1e-6);
  // The warning is read from the queue, while the captured text below holds just the banner. Its
  // two variable lines follow from use_radii 1 and keep_hydrogen 0.
  EXPECT_EQ(last_warning(), "RWT::WARNING: no match for atom number 0 atom_name: BR in target molecule\n");
  EXPECT_EQ(out,
            "+--------------------------------------------------+\n"
            "|--------------------------------------------------|\n"
            "|--Docking Function Evaluation---------------------|\n"
            "|--------------------------------------------------|\n"
            "|--------------------------------------------------|\n"
            "|--Using Internal radii table----------------------|\n"
            "|--H radius explicitly set to zero-----------------|\n"
            "+--------------------------------------------------+\n");
  testing::internal::CaptureStdout();
  // The names are swapped, so the unmatched atom is now in the ligand and the warning has to say
  // so.
  ASSERT_EQ(dock("C", "BR", 3.7f, 1, 1, &score), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Default radius of 2.00A assigned\n"), std::string::npos);
  EXPECT_EQ(last_warning(), "RWT::WARNING: no match for atom number 0 atom_name: BR in ligand molecule\n");
}

TEST_F(Docking, InvalidUseRadiiIsRefused) {
  // Taken before the call, so that the last check can show the refusal left no memory behind.
  const int before = entries();
  float score = -1.0f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(dock("C", "C", 3.4f, 2, 1, &score), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "Internal error in vz_c_dock function. Incorrect setting of use_radii. Current value is 2\n"),
            std::string::npos);
  EXPECT_EQ(score, -1.0f);
  EXPECT_EQ(entries(), before);
}

TEST_F(Docking, BadHandleAndMissingRadiiAreRefused) {
  const pdb_atom_record one = atom("C", 0.0f), two = atom("C", 3.4f);
  const float radius = 1.7f;
  float score = -1.0f;
  testing::internal::CaptureStdout();
  // An unknown handle gives -1, while a refusal on a valid molecule gives 0.
  EXPECT_EQ(vz_c_dock(987654, 1, 1, &one, &radius, 1, &two, &radius, 1, &score), -1);
  // Counted after the bad-handle call, so the increase of one belongs to the missing target radii
  // alone.
  const int errors = error_count();
  EXPECT_EQ(vz_c_dock(handle_, 0, 1, &one, nullptr, 1, &two, &radius, 1, &score), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(error_count(), errors + 1);
  EXPECT_EQ(score, -1.0f);
}

TEST_F(Docking, UserFileReplacesTheTableAndForcesItsRadii) {
  // The call is expected to find the file by itself in the current directory; no path is passed to
  // it.
  vlt_test::writeFile("qel_docking_radii", "! my radii\nC 1.8\nH -1.0\n");
  const int before = entries();
  const int warnings = warning_count();
  float score = -1.0f;
  testing::internal::CaptureStdout();
  // use_radii 0 with radius 1.0 passed in, yet the file's C 1.8 is used.
  ASSERT_EQ(dock("CA", "CB", 3.6f, 0, 0, &score, 1.0f), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(score, 1.0f, 1e-6);
  // Both warnings come from the line H -1.0, whose negative radius is rejected. That is also why
  // just one record is reported as read.
  EXPECT_EQ(warning_count(), warnings + 2);
  EXPECT_NE(out.find("|--User supplied radii used by docking function----|\n"
                     "|--Number of radius records sucessfully read    1--|\n"),
            std::string::npos)
      << out;
  // No line may claim that internal or passed radii are in use.
  EXPECT_EQ(out.find("Using"), std::string::npos) << out;
  EXPECT_EQ(entries(), before);

  // Names the file lacks get the no-match warning and 2.0: contact 3.8 A.
  testing::internal::CaptureStdout();
  // The internal table would give OXT 1.6. The file replaces that table and does not add to it, so
  // the default applies: 2.0 + 1.8 = 3.8.
  ASSERT_EQ(dock("OXT", "C", 3.8f, 1, 1, &score), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(score, 1.0f, 1e-6);
  EXPECT_EQ(last_warning(), "RWT::WARNING: no match for atom number 0 atom_name: OXT in target molecule\n");
}

TEST_F(Docking, ReaderSkipsWhatItCannotTrust) {
  // Comments, indented comments and blank lines are skipped without a warning, a name without a
  // radius is not. The C line has a tab as separator and extra words, which are ignored.
  std::string text = "# comment\n   ! indented comment\n\n   \nN\nC\t1.75   extra words\n";
  text += "ABCDEFGHIJKLMNOP 1.0\n";                  // name of 16 characters
  text += "O " + std::string(100, '1') + "\n";        // word of 100 characters
  // Text that is not wholly a number is refused, so 1.5xyz does not count as 1.5. Zero is accepted
  // as a radius, negative values are not.
  text += "S abc\nP 1.5xyz\nH -0.5\nH 0\n";
  // Thousands of blanks before the value and thousands of letters after it: the line must still be
  // read as one record, and its tail must not be taken for a new one.
  text += "MG " + std::string(5000, ' ') + "1.1 " + std::string(3000, 'z') + "\n";
  text += "ZN 1.4";                                    // no line end
  vlt_test::writeFile("radii", text);
  std::FILE* file = std::fopen("radii", "r");
  ASSERT_NE(file, nullptr);
  const int warnings = warning_count();
  atomic_radius_entry* table = nullptr;
  int count = -1;
  testing::internal::CaptureStdout();
  ASSERT_EQ(read_docking_radii(handle_, file, &table, &count), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "|--Number of radius records sucessfully read    4--|\n");
  std::fclose(file);
  ASSERT_EQ(count, 4);
  const std::vector<std::string> names = {"C", "H", "MG", "ZN"};
  const std::vector<double> radii = {1.75, 0.0, 1.1, 1.4};
  for (int k = 0; k < count; ++k) {
    EXPECT_EQ(std::string(table[k].atom_name), names[k]);
    // Exact equality holds because the radii are kept as double; 1.1 passed through a float would
    // differ.
    EXPECT_EQ(table[k].radius, radii[k]);
  }
  // N alone, the long name, the long word, abc, 1.5xyz, and two for H -0.5.
  EXPECT_EQ(warning_count(), warnings + 7);
  // The reader hands the table to the caller, who frees it through the same molecule handle.
  free_Z_array(handle_, table);
}

TEST_F(Docking, TableGrowsPastItsFirstRoom) {
  std::string text;
  // Names A0 to A99 with radii 0.5 to 99.5, which binary fractions hold exactly.
  for (int k = 0; k < 100; ++k) text += "A" + std::to_string(k) + " " + std::to_string(k) + ".5\n";
  vlt_test::writeFile("radii", text);
  std::FILE* file = std::fopen("radii", "r");
  ASSERT_NE(file, nullptr);
  atomic_radius_entry* table = nullptr;
  int count = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(read_docking_radii(handle_, file, &table, &count), 1);
  testing::internal::GetCapturedStdout();
  std::fclose(file);
  ASSERT_EQ(count, 100);
  EXPECT_EQ(std::string(table[99].atom_name), "A99");
  EXPECT_EQ(table[99].radius, 99.5);
  double radius = 0;
  // A42 begins with both A4, entry 5, and A42, entry 43. The shorter name comes first in the
  // table, so taking the first match would give 4.5.
  EXPECT_EQ(match_docking_radius(handle_, "A42", table, count, &radius), 43);
  EXPECT_EQ(radius, 42.5);
  free_Z_array(handle_, table);
}

}  // namespace
