/*
 * Checks the descriptor file, which has a header block and one comma-separated row for each
 * molecule. The first tests call the formatting helpers directly on settings filled in by hand.
 * The later ones build molecules, attach them as a list to an object, run the "descriptors"
 * calculation and compare the file, the printed output and the row stored on the object. Settings
 * have to be in place before the run, and some tests run the same object twice to see what carries
 * over.
 */
#include "toolkit/electrostatics/results/qel_descriptor_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace {

using qel_testing::contains;
using qel_testing::test_atom;
using vlt::toolkit::descriptor_settings;

// Labels are always 15 characters here. The directory and the last extension go, short names are
// padded with blanks, and long ones keep 5 characters, three dots and the last 7. A dot in a
// directory name does not count as an extension, and a name of exactly 15 is left whole.
TEST(DescriptorFileTest, MoleculeLabels) {
  struct row {
    const char* file;
    const char* label;
  };
  for (const row& r : {row{"abc.pdb", "abc            "}, row{"/data/x/abcdefghijklmnopqrstu.mol2", "abcde...opqrstu"},
                       row{"fifteen_letters", "fifteen_letters"}, row{"dir.v2/abc", "abc            "},
                       row{"a.b.c", "a.b            "}, row{"", "               "}}) {
    EXPECT_EQ(vlt::toolkit::descriptor_molecule_label(r.file), r.label) << r.file;
  }
}

TEST(DescriptorFileTest, ChargeClassesAndDefaultThresholds) {
  struct row {
    float total;
    int charge_class;
  };
  // The total is rounded with halves going away from zero, then limited to 3 either way: 2.5 gives
  // 3, -0.5 gives -1 and 7.0 gives 3.
  for (const row& r : {row{-1.5F, -2}, row{0.49F, 0}, row{7.0F, 3}, row{-7.0F, -3}, row{0.0F, 0}, row{2.5F, 3},
                       row{-0.5F, -1}}) {
    EXPECT_EQ(vlt::toolkit::descriptor_charge_class(r.total), r.charge_class) << r.total;
  }
  float t[5] = {};
  // The arguments are surface type, number of thresholds and charge class; the values go to the
  // array.
  ASSERT_TRUE(vlt::toolkit::default_descriptor_thresholds(1, 3, 1, t));
  EXPECT_EQ(t[0], 0.8F);
  EXPECT_EQ(t[1], 1.14F);
  EXPECT_EQ(t[2], 1.66F);
  // The corners of both tables.
  ASSERT_TRUE(vlt::toolkit::default_descriptor_thresholds(2, 5, 3, t));
  // The last of five thresholds, so the array is filled to its end.
  EXPECT_EQ(t[4], 3.43F);
  ASSERT_TRUE(vlt::toolkit::default_descriptor_thresholds(1, 5, -3, t));
  EXPECT_EQ(t[0], -23.34F);
  ASSERT_TRUE(vlt::toolkit::default_descriptor_thresholds(2, 4, -3, t));
  EXPECT_EQ(t[0], -4.86F);
  // Counts 1 and 6 and surface type 0 have no table and are refused.
  for (int count : {1, 6}) EXPECT_FALSE(vlt::toolkit::default_descriptor_thresholds(1, count, 0, t)) << count;
  EXPECT_FALSE(vlt::toolkit::default_descriptor_thresholds(0, 4, 0, t));
}

// Checked by hand against the file layout, line by line.
TEST(DescriptorFileTest, HeaderBlockOfANewFile) {
  descriptor_settings s;
  s.surface_type = 2;
  s.count = 2;
  s.thresholds[0] = -0.5F;
  s.thresholds[1] = 0.5F;
  // The two patch thresholds follow directly after the count surface thresholds, so with a count
  // of 2 they are entries 2 (negative) and 3 (positive).
  s.thresholds[2] = -0.5F;
  s.thresholds[3] = 1.25F;
  // This flag yields the two patch threshold lines, and the next one the line about defaults for
  // the charge state.
  s.patch_flag = 1;
  s.default_flag = 1;
  // Adds the equipartition lines and the p1 and p2 columns; shape_kind below adds the seven moment
  // columns at the end.
  s.print_thresholds = 1;
  s.shape_kind = 1;
  // The text is compared byte for byte, blanks included, so any change to a label or a column
  // width shows here.
  EXPECT_EQ(vlt::toolkit::descriptor_header_block(s, 0.5F),
            "GLENTIS DESCRIPTOR FILE\n"
            "\n"
            "COMMA SEPARATED FORMAT:\n"
            "filename\n"
            "solvation energy\n"
            "sum of absolute value of charges\n"
            "sum of charges\n"
            "surface area\n"
            "first equipartition threshold\n"
            "second equipartition threshold\n"
            "fraction less than first threshold\n"
            "fraction between first and second thresholds\n"
            "fraction greater than second threshold\n"
            "number of negative patches\n"
            "fractional area of largest negative patch\n"
            "number of postive patches\n"
            "fractional area of largest postive patch\n"
            "Seven shape moments (volume, quadrapole(3), octapole(3)\n"
            "\n"
            "PARAMETERS:\n"
            "Type of surface = Molecular\n"
            "Surface resolution=fine\n"
            "first threshold= -0.500000\n"
            "second threshold= 0.500000\n"
            "negative patch threshold= -0.500000\n"
            "positive patch threshold= 1.250000\n"
            "Surface thresholds set to defaults for charge state of each molecule\n"
            "\n"
            "DESCRIPTORS:\n"
            "MOLECULE NAME,  Solv. E., AsumQ,  sumQ, s. area,     p1,     p2,  %r1,  %r2,  %r3, #pch-, %#1-, #pch+,"
            " %#1+,0.01v,   q1,   q2,   q3,   o1,   o2,   o3\n");
}

TEST(DescriptorFileTest, HeaderVocabularyForManyThresholds) {
  descriptor_settings s;
  s.surface_type = 1;
  s.count = 12;
  const std::string block = vlt::toolkit::descriptor_header_block(s, 0.7F);
  // The threshold line directly follows the surface type, so a resolution of 0.7 gets no line of
  // its own, whereas 0.5 is named fine.
  EXPECT_TRUE(contains(block, "Type of surface = Accessible\nfirst threshold= 0.000000\n")) << block;
  // Ordinals are spelled out up to the count. Twelve thresholds make thirteen fractions, the last
  // being the share above the twelfth.
  EXPECT_TRUE(contains(block, "fraction between eleventh  and twelfth thresholds\n"
                              "fraction greater than twelfth threshold\n"))
      << block;
  EXPECT_TRUE(contains(block, "third  threshold= 0.000000\n")) << block;
  EXPECT_TRUE(contains(block, "Patch thresholds set to upper and lower surface thresholds\n")) << block;
  EXPECT_FALSE(contains(block, "resolution")) << block;
  EXPECT_FALSE(contains(block, "equipartition")) << block;
  // The block above was made without this flag, hence no equipartition lines; the column header
  // now gains p1 to p12.
  s.print_thresholds = 1;
  EXPECT_TRUE(contains(vlt::toolkit::descriptor_column_header(s),
                       "     p9,    p10,    p11,    p12,  %r1,  %r2,  %r3,  %r4,  %r5,  %r6,  %r7,  %r8,  %r9, %r10,"
                       " %r11, %r12, %r13, #pch-, %#1-, #pch+, %#1+"));
}

// Empty parts in the middle are kept, so column numbers stay right. A separator at the very end
// adds no empty part, so the last line of a file is its last row.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

std::vector<std::string> lines_of(const std::string& text) { return split(text, '\n'); }

// Leading padding is skipped by stof. A missing column throws from at() instead of reading past
// the end.
float number(const std::vector<std::string>& columns, std::size_t k) { return std::stof(columns.at(k)); }

// The search resumes one character after each hit, so overlapping occurrences count too.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The kcal value of the last "FINAL grid energy" line of a run's output.
float final_kcal(const std::string& out) {
  // Searching backwards finds the last such line. The value must stand directly against "kcal",
  // because the text is cut between the preceding blank and that word.
  const std::size_t at = out.rfind("FINAL grid energy");
  const std::size_t end = out.find("kcal", at);
  const std::size_t start = out.rfind(' ', end) + 1;
  return std::stof(out.substr(start, end - start));
}

// Each atom is x, y, z, radius and charge. The absolute charges sum to 1.0 and the charges to 0,
// which the row's third and fourth columns repeat.
const std::vector<test_atom> kDipole = {{0, 0, 0, 1.5F, 0.5F}, {4, 0, 0, 2.0F, -0.5F}};
const std::vector<test_atom> kNeutral = {{0, 0, 0, 1.8F, 0.0F}, {1.5F, 0, 0, 1.8F, 0.0F}};

class QelDescriptorsTest : public qel_testing::QelRunTest {
 protected:
  // A failed assertion here ends the test before its body runs, so no run writes to a missing
  // directory.
  void SetUp() override {
    QelRunTest::SetUp();
    ASSERT_TRUE(dir_.ok());
  }

  // Puts the molecules in a list in the given order, which is also the order of the rows. The file
  // name given to each molecule becomes its label.
  void use_molecules(const std::vector<std::pair<std::string, std::vector<test_atom>>>& molecules) {
    const int list = vq_make_list();
    for (const auto& [name, atoms] : molecules) {
      const int molecule = qel_testing::make_molecule(atoms);
      vq_set_molecule_file_name(name.c_str(), molecule);
      vq_add_to_list(molecule, list);
    }
    vq_set_qel_molecule_list(list, qel_);
  }

  // Returns the run's result and replaces out with what it printed, so the text of an earlier run
  // is lost. Starting from -1 keeps an unset result apart from the 0 of a failed run.
  std::int32_t run(std::string& out) {
    std::int32_t result = -1;
    out = vlt_test::printed([&] { result = vq_run_qel("descriptors", qel_); });
    return result;
  }

  std::string file() const { return dir_ / "descriptors.csv"; }

  vlt_test::TempDir dir_;
};

// The wide form has its own getter and twice the buffer. The zero fill gives an empty string if
// the getter writes nothing.
std::string stored_row(int qel, bool wide) {
  std::vector<char> text(wide ? 640 : 320, '\0');
  EXPECT_EQ(wide ? vq_get_qel_descriptor_row_wide(text.data(), qel) : vq_get_qel_descriptor_row(text.data(), qel), 1);
  return text.data();
}

// Each column of a dipole's row against its own definition, and the row of
// an uncharged molecule after it, in one list.
TEST_F(QelDescriptorsTest, RowsOfAChargedAndAnUnchargedMolecule) {
  use_molecules({{"dipole.pdb", kDipole}, {"neutral.pdb", kNeutral}});
  vq_set_qel_descriptor_file_name(file().c_str(), qel_);
  // Asks for a header on the first run; the run itself clears the setting, as checked below.
  vq_set_qel_descriptor_append(1, qel_);
  vq_set_qel_descriptor_msurf(1, qel_);
  const float thresholds[2] = {-0.5F, 0.5F};
  vq_set_qel_descriptor_thresholds(thresholds, 2, qel_);
  vq_set_qel_descriptor_print_thresholds(0, qel_);  // set is what counts
  vq_set_qel_descriptor_shape_moments(1, qel_);
  std::string out;
  ASSERT_EQ(run(out), 1) << out;
  EXPECT_TRUE(contains(out, "THRESHOLD NUMBER= 2, default= 0\n")) << out;
  EXPECT_TRUE(contains(out, "Calculating descriptors for dipole.pdb\n")) << out;
  // The second molecule carries no charge, yet the run must not complain about it.
  EXPECT_FALSE(contains(out, "no charges!")) << out;
  std::int32_t append = -1;
  ASSERT_EQ(vq_get_qel_descriptor_append(&append, qel_), 1);
  EXPECT_EQ(append, 0);

  const std::string text = vlt_test::readFile(file());
  // rfind with position 0 can only match at the start, so this tests that the file begins with the
  // header.
  EXPECT_EQ(text.rfind("GLENTIS DESCRIPTOR FILE\n\nCOMMA SEPARATED FORMAT:\n", 0), 0U) << text;
  EXPECT_TRUE(contains(text, "Type of surface = Accessible\nSurface resolution=coarse\nfirst threshold= -0.500000\n"
                             "second threshold= 0.500000\nnegative patch threshold= -0.500000\n"
                             "positive patch threshold= 0.500000\n"
                             "Patch thresholds set to upper and lower surface thresholds\n\nDESCRIPTORS:\n"))
      << text;
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 3U);
  // The uncharged molecule has exactly one row: its solve adds none.
  const std::string& dipole_line = lines[lines.size() - 2];
  const std::string& neutral_line = lines[lines.size() - 1];
  // The column header has to stand directly above the two rows. It is rebuilt from settings
  // equivalent to those of the run.
  EXPECT_EQ(lines[lines.size() - 3], vlt::toolkit::descriptor_column_header([] {
              descriptor_settings s;
              s.count = 2;
              s.print_thresholds = 1;
              s.shape_kind = 1;
              return s;
            }()));

  const std::vector<std::string> d = split(dipole_line, ',');
  // Five columns up to the area, two equipartition thresholds, three fractions, four patch columns
  // and seven moments make 21.
  ASSERT_EQ(d.size(), 21U) << dipole_line;
  EXPECT_EQ(d[0], "dipole         ");
  // The output is cut before the second molecule, so the last energy line found is the dipole's.
  // The tolerance covers rounding to two decimals.
  EXPECT_NEAR(number(d, 1), final_kcal(out.substr(0, out.find("neutral.pdb"))), 0.006F) << out;
  EXPECT_EQ(d[2], "  1.00");
  EXPECT_EQ(d[3], "  0.00");
  // The accessible surface of two spheres of 2.9 and 3.4 A at 4 A apart:
  // 4 pi (2.9^2 + 3.4^2) less the two caps, 205.9 A^2.
  EXPECT_NEAR(number(d, 4), 205.9F, 0.15F * 205.9F);

  const float p1 = number(d, 5);
  const float p2 = number(d, 6);
  // The negative and positive charges give the surface potentials of both signs, so the two
  // equipartition thresholds lie on either side of zero.
  EXPECT_LT(p1, 0.0F);
  EXPECT_GT(p2, 0.0F);
  const float below = number(d, 7);
  const float between = number(d, 8);
  const float above = number(d, 9);
  // Each fraction is rounded to two decimals and may be off by 0.005, so the sum of three may be
  // off by 0.015.
  EXPECT_NEAR(below + between + above, 1.0F, 0.015F);
  EXPECT_GT(below, 0.05F);
  EXPECT_GT(above, 0.05F);
  // One patch on each side: the largest is the whole share beyond the threshold.
  EXPECT_EQ(d[10], "     1");
  EXPECT_EQ(d[12], "     1");
  // Compared as text, because equal shares must also be printed alike.
  EXPECT_EQ(d[11], d[7]);
  EXPECT_EQ(d[13], d[9]);

  // The shape moments of the atoms.
  float moments[14] = {};
  // The atoms as the run holds them: records of the listed molecule.
  std::vector<pdb_atom_record> records(kNeutral.size());
  ASSERT_EQ(molecule_to_pdb_array(qel_testing::make_molecule(kNeutral), records.data()), 1);
  const int molecule = vq_make_molecule();
  pdb_array_to_molecule(molecule, records.data(), static_cast<int>(records.size()));
  ASSERT_EQ(vq_gaussian_shape_moments(molecule, "atoms", moments), 1) << neutral_line;
  const std::vector<std::string> n = split(neutral_line, ',');
  // An uncharged row has no equipartition columns but one empty column before the moments: 12 + 1
  // + 7 = 20. The moments therefore start at column 13.
  ASSERT_EQ(n.size(), 20U) << neutral_line;
  const std::string uncharged =
      "neutral        ,    0.00,  0.00,  0.00,    0.00, 0.00, 0.00, 0.00,     0, 0.00,     0, 0.00,, ";
  EXPECT_EQ(neutral_line.substr(0, uncharged.size()), uncharged);
  EXPECT_GT(moments[0], 1.0F);
  // The volume is printed as a hundredth of its value, as its 0.01v heading says; the six other
  // moments below are unscaled.
  EXPECT_NEAR(number(n, 13), 0.01F * moments[0], 0.006F);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(number(n, static_cast<std::size_t>(13 + k)), moments[k], 0.006F) << k;
  // The object keeps one row, that of the last molecule in the list.
  EXPECT_EQ(stored_row(qel_, false), neutral_line);

  // A second run continues the file with its rows only.
  ASSERT_EQ(run(out), 1) << out;
  const std::string again = vlt_test::readFile(file());
  EXPECT_EQ(occurrences(again, "GLENTIS DESCRIPTOR FILE"), 1U);
  // The second run must repeat both rows exactly and leave the existing text in front of them
  // untouched.
  EXPECT_EQ(again, text + dipole_line + "\n" + neutral_line + "\n");
}

// The per-charge default thresholds are those of the table, and thresholds
// at the equipartition values split the surface into equal shares.
TEST_F(QelDescriptorsTest, DefaultAndEquipartitionThresholds) {
  use_molecules({{"dipole.pdb", kDipole}});
  // This name sends the header and rows to the printed output, where the checks look for them.
  vq_set_qel_descriptor_file_name("standard out", qel_);
  vq_set_qel_descriptor_append(1, qel_);
  vq_set_qel_descriptor_msurf(2, qel_);
  // Only a number is given, no values, so the run takes the default table and reports default= 1.
  vq_set_qel_descriptor_threshold_number(3, qel_);
  vq_set_qel_descriptor_print_thresholds(1, qel_);
  std::string out;
  ASSERT_EQ(run(out), 1) << out;
  EXPECT_TRUE(contains(out, "THRESHOLD NUMBER= 3, default= 1\n")) << out;
  EXPECT_TRUE(contains(out, "MOLECULE NAME,  Solv. E., AsumQ,  sumQ, s. area,     p1,     p2,     p3,  %r1,  %r2,"
                            "  %r3,  %r4, #pch-, %#1-, #pch+, %#1+\n"))
      << out;
  EXPECT_TRUE(contains(out, stored_row(qel_, false) + "\n")) << out;
  const std::vector<std::string> by_default = split(stored_row(qel_, true), ',');
  // Five columns up to the area, three thresholds, four fractions and four patch columns make 16.
  ASSERT_EQ(by_default.size(), 16U);

  // Given thresholds on a second object: first those of the molecular table
  // for three thresholds and charge 0, then the equipartition values.
  qel_ = vq_make_qel();
  // The new object needs its own verbosity, since the checks below read the printed threshold
  // line.
  vq_set_verbosity("standard", qel_);
  use_molecules({{"dipole.pdb", kDipole}});
  vq_set_qel_descriptor_file_name("standard out", qel_);
  vq_set_qel_descriptor_msurf(2, qel_);
  vq_set_qel_descriptor_print_thresholds(1, qel_);
  const float table[3] = {-2.72F, -0.13F, 2.33F};
  vq_set_qel_descriptor_thresholds(table, 3, qel_);
  ASSERT_EQ(run(out), 1) << out;
  EXPECT_TRUE(contains(out, "THRESHOLD NUMBER= 3, default= 0\n")) << out;
  EXPECT_FALSE(contains(out, "MOLECULE NAME")) << out;  // no append key: no header
  const std::vector<std::string> given = split(stored_row(qel_, true), ',');
  ASSERT_EQ(given.size(), 16U);
  // Everything from the area on must match, since the values given are those the defaults select.
  // Columns 0 to 3 hold the label, energy and charge sums.
  for (std::size_t k = 4; k < 16; ++k) EXPECT_EQ(given[k], by_default[k]) << k;

  // Columns 5 to 7 are the equipartition values as printed, and they become the thresholds of the
  // next run.
  const float equipartition[3] = {number(given, 5), number(given, 6), number(given, 7)};
  EXPECT_LE(equipartition[0], equipartition[1]);
  EXPECT_LE(equipartition[1], equipartition[2]);
  vq_set_qel_descriptor_thresholds(equipartition, 3, qel_);
  ASSERT_EQ(run(out), 1) << out;
  const std::vector<std::string> even = split(stored_row(qel_, true), ',');
  // Three thresholds cut the surface into four shares, so each of columns 8 to 11 should be close
  // to a quarter.
  for (std::size_t k = 8; k <= 11; ++k) EXPECT_NEAR(number(even, k), 0.25F, 0.04F) << k;  // ties of equal potentials
}

TEST_F(QelDescriptorsTest, SettingsOrFilesThatCannotBeUsedFailTheRun) {
  struct row {
    const char* name;
    const char* file;
    // Zero here and in threshold_number means that the setter is not called at all.
    int msurf;
    int threshold_number;
    // An empty message stands for the one about opening the file, which contains the path and is
    // put together in the loop.
    const char* message;
  };
  const std::string missing_dir = dir_ / "missing/descriptors.csv";
  const std::vector<row> rows = {
      {"no surface type", "d.csv", 0, 0, "descriptor surface type 0 is neither 1 (accessible) nor 2 (molecular)\n"},
      {"no default table", "d.csv", 1, 7, "no default descriptor thresholds for a count of 7\n"},
      {"too many thresholds", "d.csv", 1, 16, "descriptor threshold count 16 is outside 1 to 15\n"},
      {"a file that cannot be opened", missing_dir.c_str(), 1, 0, ""},
  };
  for (const row& r : rows) {
    // Each case starts from a fresh state and a new object, so no setting of the previous row
    // carries over.
    vlt::toolkit::reset_electrostatics_state();
    qel_ = vq_make_qel();
    vq_set_verbosity("standard", qel_);
    use_molecules({{"dipole.pdb", kDipole}});
    // The pointer comparison picks out the one row whose name is already a full path; the others
    // are placed in the test directory.
    const std::string path = r.file == missing_dir.c_str() ? missing_dir : dir_ / r.file;
    vq_set_qel_descriptor_file_name(path.c_str(), qel_);
    vq_set_qel_descriptor_append(1, qel_);
    if (r.msurf != 0) vq_set_qel_descriptor_msurf(r.msurf, qel_);
    if (r.threshold_number != 0) vq_set_qel_descriptor_threshold_number(r.threshold_number, qel_);
    std::string out;
    EXPECT_EQ(run(out), 0) << r.name << "\n" << out;
    const std::string message = *r.message != '\0' ? std::string(r.message) : "Cannot open file " + path + "\n";
    EXPECT_TRUE(contains(out, message)) << r.name << "\n" << out;
    // A run that fails leaves no file behind, although a header was asked for, and stores no row
    // on the object.
    EXPECT_FALSE(std::filesystem::exists(path)) << r.name;
    EXPECT_EQ(vq_has_qel_descriptor_row(qel_), 0) << r.name;
  }
}

}  // namespace
