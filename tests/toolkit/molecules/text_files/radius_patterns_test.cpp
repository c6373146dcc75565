/*
 * Reads small pattern files that give radii or charges by atom name, residue and chain, then
 * matches the patterns against atom records. The line builders place texts at fixed columns, the
 * fixture writes them to a file and reads it into a table stored on a molecule, and the matcher
 * fills one value for each record. The most specific matching pattern decides the value, and a
 * record that nothing matches gets zero. A refused file must leave the caller's outputs as they
 * were.
 */
#include "toolkit/molecules/text_files/radius_patterns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace {

using vlt::toolkit::kPatternModeCharge;
using vlt::toolkit::kPatternModeRadius;

// A line of blanks with texts placed at 1-based columns.
std::string at_columns(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line;
  for (const auto& [column, text] : fields) {
    const std::size_t end = static_cast<std::size_t>(column - 1) + text.size();
    // Growing first also covers empty texts: an empty residue at column 7 still pads the line to
    // six characters, so the replace position is never past the end, where replace would throw.
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  }
  return line;
}

std::string radius_line(const std::string& atom, const std::string& residue, const std::string& value) {
  return at_columns({{1, atom}, {7, residue}, {13, value}}) + "\n";
}

std::string charge_line(const std::string& atom, const std::string& residue, const std::string& chain,
                        const std::string& value) {
  return at_columns({{1, atom}, {7, residue}, {14, chain}, {16, value}}) + "\n";
}

// Name fields are set as a reader leaves them: cut to the field, NUL-filled.
pdb_atom_record atom(const char* name, const char* residue, const char* chain) {
  pdb_atom_record record{};
  vlt::toolkit::set_field(record.atom_name, name);
  vlt::toolkit::set_field(record.residue_name, residue);
  vlt::toolkit::set_field(record.chain, chain);
  return record;
}

class RadiusPatterns : public molecule_testing::MoleculeTest {
 protected:
  void SetUp() override {
    // An override replaces the base version, so the base setup has to be called explicitly.
    MoleculeTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    owner_ = vq_make_molecule();
  }

  // Uses the same path each time, so a second call replaces the first text. A table read earlier
  // is unaffected, since its patterns are in memory.
  std::string file(const std::string& text) {
    const std::string path = dir_ / "patterns.txt";
    vlt_test::writeFile(path, text);
    return path;
  }

  // The starting values are ones a successful read does not give, so a test can tell outputs that
  // were left alone from outputs that were set.
  struct Table {
    int result = -9;
    radius_pattern* patterns = nullptr;
    int count = -1;
  };

  Table read(const std::string& text, int mode) {
    Table table;
    table.result = read_pattern_file(owner_, file(text).c_str(), &table.patterns, &table.count, mode);
    return table;
  }

  std::vector<float> values_of(const Table& table, const std::vector<pdb_atom_record>& records) {
    // Prefilled with -9 so that a record the matcher skipped would differ from one it set to zero.
    std::vector<float> values(records.size(), -9.0f);
    match_radius_patterns(records.data(), static_cast<int>(records.size()), table.patterns, table.count, values.data());
    return values;
  }

  vlt_test::TempDir dir_;
  int owner_ = 0;
};

TEST_F(RadiusPatterns, RadiusLinesTurnBlanksIntoWildcardsAndTheMostSpecificWins) {
  // Lines starting with "!" are skipped even before the title, so the title is the N line and not
  // the first line of the file. The commented C line and the empty line are skipped too, which
  // leaves four patterns. In the last line the "!" ends the value at 1.4.
  const Table table = read("! radii by atom name\n" + radius_line("N", "", "9.9") +  // the title
                               "!C           5.0\n" + radius_line("C", "", "1.7") + radius_line("CA", "", "1.9") +
                               radius_line("C", "", "1.6") + "\n" + radius_line("O", "LY", "1.4!last"),
                           kPatternModeRadius);
  ASSERT_EQ(table.result, 1);
  ASSERT_EQ(table.count, 4);
  const radius_pattern& c = table.patterns[0];
  EXPECT_EQ(std::string(c.atom_name, 4), "C???");
  EXPECT_EQ(std::string(c.residue_name, 4), "????");
  EXPECT_EQ(c.chain, '?');
  EXPECT_EQ(c.value, 1.7f);
  EXPECT_EQ(c.specificity, 1);
  EXPECT_EQ(table.patterns[1].specificity, 3);
  EXPECT_EQ(std::string(table.patterns[3].residue_name, 4), "LY??");
  // Each fixed character adds its own power of two: 1, 2, 4, 8 for the atom name, 16, 32, 64 for
  // the first three of the residue and 128 for the chain. CA scores 1 + 2 = 3 and beats C with 1.
  EXPECT_EQ(table.patterns[3].specificity, 1 + 16 + 32);
  EXPECT_EQ(table.patterns[3].value, 1.4f);
  // CA: 1.9 over 1.7; CB: the first of the two equal C patterns; N: the
  // title is no pattern.
  EXPECT_EQ(values_of(table, {atom("CA", "ALA", "A"), atom("CB", "ALA", "A"), atom("N", "ALA", "A"),
                              atom("O", "LYS", "A"), atom("O", "ALA", "A")}),
            (std::vector<float>{1.9f, 1.7f, 0.0f, 1.4f, 0.0f}));
  // The table is the array named "r" on the owning molecule, and the caller gets a pointer to that
  // same storage.
  EXPECT_EQ(get_named_array("r", owner_), table.patterns);
}

TEST_F(RadiusPatterns, ChargeLinesKeepBlanksAndRankChainOverResidueOverAtom) {
  const Table table = read("charges\r\n" + charge_line("", "LYS", "", "0.25") + charge_line("NZ", "", "", "1.0") +
                               charge_line("", "", "b", "-0.5") + charge_line("ca", "", "", "0.1"),
                           kPatternModeCharge);
  ASSERT_EQ(table.result, 1);
  ASSERT_EQ(table.count, 4);
  EXPECT_EQ(std::string(table.patterns[0].atom_name, 4), "????");
  EXPECT_EQ(std::string(table.patterns[0].residue_name, 4), "LYS ");
  // Wholly blank fields still become wildcards; only blanks beside other text stay fixed. The
  // blank after LYS adds nothing to the score.
  EXPECT_EQ(table.patterns[0].specificity, 16 + 32 + 64);
  // Blanks are fixed characters here: they match only blanks.
  EXPECT_EQ(std::string(table.patterns[1].atom_name, 4), "NZ  ");
  EXPECT_EQ(table.patterns[1].specificity, 15);
  EXPECT_EQ(table.patterns[2].chain, 'B');
  EXPECT_EQ(table.patterns[2].specificity, 128);
  // The weights make the ranking strict: LYS with 112 beats NZ with 15, and chain B with 128 beats
  // both together at 127. Pattern letters are raised to upper case but record letters are not, so
  // "ca" finds nothing. The NUL-filled "NZ" also fails, because the pattern's blanks do not match
  // NULs.
  EXPECT_EQ(values_of(table, {atom("NZ  ", "LYS", "A"), atom("NZ  ", "LYS", "B"), atom("NZ  ", "ALA", "A"),
                              atom("NZ", "ALA", "A"), atom("CA  ", "GLY", "A"), atom("ca  ", "GLY", "A")}),
            (std::vector<float>{0.25f, -0.5f, 1.0f, 0.0f, 0.1f, 0.0f}));
}

// Names A000 to A249 fill all four characters and each value is its index plus a half, exact in
// binary, so a pattern lost or damaged while the table grows shows up by equality.
TEST_F(RadiusPatterns, GrowthKeepsEveryPatternIntact) {
  std::string text = "title\n";
  for (int i = 0; i < 250; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%03d", i);
    text += radius_line(name, "GLY", std::to_string(i) + ".5");
  }
  const Table table = read(text, kPatternModeRadius);
  ASSERT_EQ(table.result, 1);
  ASSERT_EQ(table.count, 250);
  for (int i = 0; i < 250; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "A%03d", i);
    EXPECT_EQ(std::string(table.patterns[i].atom_name, 4), name);
    EXPECT_EQ(std::string(table.patterns[i].residue_name, 4), "GLY?");
    EXPECT_EQ(table.patterns[i].value, i + 0.5f);
  }
  // The storage holds 300 patterns for 250 read, so the array's size must not be taken for the
  // pattern count.
  EXPECT_EQ(named_array_bytes(owner_, table.patterns), 300 * static_cast<int>(sizeof(radius_pattern)));
  EXPECT_EQ(values_of(table, {atom("A123", "GLY", "A")}), (std::vector<float>{123.5f}));
}

TEST_F(RadiusPatterns, RefusedFilesHandNothingBack) {
  vq_set_verbosity("standard", owner_);
  Table table;
  const std::string missing = dir_ / "none.txt";
  const std::string text = vlt_test::printed([&] {
    table.result = read_pattern_file(owner_, missing.c_str(), &table.patterns, &table.count, kPatternModeRadius);
  });
  EXPECT_EQ(table.result, 0);
  EXPECT_EQ(text, "Cannot open file " + missing + "\n");
  EXPECT_EQ(table.count, -1);

  // A pattern line without a value, short or unreadable, refuses the file.
  for (const std::string& bad :
       {std::string("C     ALA\n"), radius_line("C", "", "x1.5"), radius_line("C", "", "! 1.5")}) {
    const int errors = error_count();
    Table refused;
    const std::string message =
        vlt_test::printed([&] { refused = read("title\n" + radius_line("N", "", "1.5") + bad, kPatternModeRadius); });
    EXPECT_EQ(message, "no value on pattern line 3 of " + dir_ / "patterns.txt" + "\n");
    EXPECT_EQ(refused.result, 0) << bad;
    EXPECT_EQ(refused.patterns, nullptr);
    EXPECT_EQ(refused.count, -1);
    EXPECT_EQ(error_count(), errors + 1);
    EXPECT_EQ(get_named_array("r", owner_), nullptr);
  }
  EXPECT_EQ(read("title\n", 2).result, 0);
}

// Needs no fixture, as matching works on plain arrays. A null table is accepted with a count of 0,
// and the values are still overwritten with zero.
TEST(RadiusPatternMatching, NoPatternGivesZero) {
  const pdb_atom_record records[2] = {atom("CA", "ALA", "A"), atom("N", "ALA", "A")};
  float values[2] = {-1, -1};
  match_radius_patterns(records, 2, nullptr, 0, values);
  EXPECT_EQ(values[0], 0.0f);
  EXPECT_EQ(values[1], 0.0f);
}

}  // namespace
