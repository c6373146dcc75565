// Input and output commands of control scripts, run on small molecules in a
// fresh working directory and checked by what they print and write.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/script/qel_script_parser.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/foundation/objects/file_registry.h"

namespace {

using qel_testing::contains;
using vlt::toolkit::qel_run_state;
using vlt_test::printed;
using vlt_test::readFile;
using vlt_test::writeFile;

struct pdb_atom {
  const char* name;
  const char* residue;
  float x, y, z, radius, charge;
};

// ATOM lines in the fixed columns; with_values adds radius and charge.
std::string pdb_text(const std::vector<pdb_atom>& atoms, bool with_values) {
  std::string text;
  // Serials count up from 1, while chain A and residue number 1 are the same for all atoms. The
  // coordinates end in column 54; radius and charge follow when asked for.
  int serial = 1;
  for (const pdb_atom& a : atoms) {
    char line[128];
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s %-3s A%4d    %8.3f%8.3f%8.3f", serial, a.name, a.residue, 1,
                  static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z));
    text += line;
    if (with_values) {
      std::snprintf(line, sizeof line, " %6.2f %6.3f", static_cast<double>(a.radius), static_cast<double>(a.charge));
      text += line;
    }
    text += "\n";
    ++serial;
  }
  return text + "END\n";
}

// Atoms stand 1.5 apart along x, with the radius 1.7 and charge 0.1 that the binary read-back test
// looks for at its end.
std::vector<pdb_atom> chain_of(int n) {
  std::vector<pdb_atom> atoms;
  for (int i = 0; i < n; ++i) atoms.push_back({"CA", "GLY", 1.5F * static_cast<float>(i), 0.0F, 0.0F, 1.7F, 0.1F});
  return atoms;
}

// Names and residues fit the pattern files written in SetUp: NZ LYS takes +1 and OD1 ASP -0.5,
// while CA has no charge line. The net charge is therefore 0.5, which the first script case
// expects in print.
const std::vector<pdb_atom> kMolecule = {{"NZ", "LYS", 0.0F, 0.0F, 0.0F, 1.8F, 1.0F},
                                         {"CA", "LYS", 2.0F, 0.5F, 0.0F, 1.7F, 0.0F},
                                         {"OD1", "ASP", 4.0F, 0.0F, 0.5F, 1.5F, -0.5F}};

struct ran {
  // -1 marks a run that has not reported yet; the tests expect 1 for success and 0 after a failed
  // output.
  std::int32_t result = -1;
  std::string out;
};

class QelInputOutputTest : public qel_testing::QelRunTest {
 protected:
  // The scripts name their files without a path, so the working directory must be the temporary
  // one before the first file is written.
  void SetUp() override {
    QelRunTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    writeFile("mol.pdb", pdb_text(kMolecule, false));
    writeFile("mold.pdb", pdb_text(kMolecule, true));
    // Charge file columns: atom 1-4, residue 7-10, chain 14, value from 16.
    writeFile("charges.crg", "title line\nNZ    LYS      1.000\nOD1   ASP      -0.500\n");
    // No atom of the molecule is OG SER, so this file is readable yet assigns nothing.
    writeFile("nomatch.crg", "title line\nOG    SER      1.000\n");
    // Radius file columns: atom 1-4, residue 7-10, value from 13.
    writeFile("r.siz", "title line\nNZ    LYS   2.10\nCA          1.90\n");
    // The longest chain stands in the middle of the list, so the first molecule's size (10), the
    // largest (25) and the total (10 + 25 + 7 = 42) cannot be mistaken for one another.
    writeFile("m10.pdb", pdb_text(chain_of(10), true));
    writeFile("m25.pdb", pdb_text(chain_of(25), true));
    writeFile("m7.pdb", pdb_text(chain_of(7), true));
    writeFile("three.txt", "m10.pdb\nm25.pdb\nm7.pdb\n");
    writeFile("one.txt", "m7.pdb\n");
  }
  void TearDown() override {
    // Registered files are closed and the old directory restored here because dir_ is destroyed
    // only after TearDown, and the working directory belongs to the whole process, not just to
    // this test.
    close_all_registered();
    ::chdir(back_.c_str());
    QelRunTest::TearDown();
  }

  ran run(const std::string& script) {
    // Each run starts from a fresh state, so only files on disk carry over between runs. The state
    // is left in state_ afterwards for the caller to inspect.
    vlt::toolkit::start_run_state(state_, qel_);
    ran r;
    std::int32_t parsed = 0;
    const int length = static_cast<int>(script.size());
    // What the parser prints is dropped, so out holds only the text of the commands themselves.
    printed([&] { parsed = parse_control_script(qel_, script, state_.parsed_script, 1, length); });
    EXPECT_EQ(parsed, 1) << script;
    r.out = printed([&] { r.result = vlt::toolkit::run_qel_commands(qel_, state_); });
    return r;
  }

  // Set when the fixture is constructed, before SetUp changes directory; read any later, it would
  // name the temporary one.
  std::string back_ = std::filesystem::current_path().string();
  vlt_test::TempDir dir_;
  qel_run_state state_;
};

// Lines of a file that begin with the prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline still counts, while a closing newline adds no empty line:
    // "a\nb\n" gives two lines.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // An empty prefix matches each line, which is how the tests count the lines of a result file.
    if (line.starts_with(prefix)) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The last two numbers of an ATOM line written with radius and charge.
std::string value_columns(const std::string& line) { return line.size() > 54 ? line.substr(54) : ""; }

// Shared settings for the scripts that solve. They read mold.pdb, whose lines carry radius and
// charge, so no pattern files are needed. Each command ends in a newline, so a test can append its
// own commands directly.
const char* const kSolveSettings =
    "input: atoms file=mold.pdb, format=delphi\n"
    "physical properties: interior dielectric=2.0\n"
    "physical properties: exterior dielectric=80.0\n"
    "dielectric model=molecular\n"
    "grid: spacing=0.5\n"
    "grid: extents=12 12 12\n"
    "boundary=coulombic\n";

// One script with what it must return, print and leave on disk. Lists may be empty and check may
// be null; check runs while the arrays of the run are still there.
struct script_case {
  const char* name;
  std::string script;
  std::int32_t result;
  std::vector<std::string> printed;      // texts the run prints
  std::vector<std::string> not_printed;  // texts it must not print
  std::vector<std::string> files;        // files it leaves
  std::vector<std::string> no_files;     // files it must not leave
  std::function<void(const qel_run_state&)> check;
};

// The numbers of a result line printed again in the given layout: equal to
// the line only when it has exactly that layout.
std::string reprinted(const std::string& line, int count, const char* format, const char* separator) {
  std::string out;
  const char* cursor = line.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const double value = std::strtod(cursor, &end);
    // Too few numbers give a text that no result line equals, so the comparison fails and names
    // the position. Surplus text on the line makes it differ as well.
    if (end == cursor) return "(no number " + std::to_string(i) + ")";
    cursor = end;
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    if (i > 0) out += separator;
    out += text;
  }
  return out + "\n";
}

TEST_F(QelInputOutputTest, EachCommandRunsOnASmallMolecule) {
  // Appended to kSolveSettings to make a complete solve. Forces are requested ahead of it, since
  // the cases built on this also expect a force result.
  const std::string solve = std::string(kSolveSettings) + "action: forces\n" +
                            "action: solve, solvation, convergence=0.001, iterations=30\n";
  // A command that lacks its input or file name is reported and skipped, and the run still returns
  // 1. A file that cannot be written is different: later commands still run, as next.pdb shows,
  // but the run returns 0 and output_failed is set. Commands naming result files stand ahead of
  // the solve that fills them; grids, forces and atoms are written by commands after it.
  const std::vector<script_case> cases = {
      {"molecule and charge file",
       "input: atoms file=mol.pdb\ninput: charges file=charges.crg\noutput: atoms file=c.pdb, format=extendedpdb1\n",
       1,
       {"read molecule from file mol.pdb\n", "3 atoms read from mol.pdb\n", "read charge file charges.crg\n",
        "read and assigned charges\n", "total charge on molecule= 0.500000\n", "atoms with charges and radii\n"},
       {"AT ALL"},
       {"c.pdb"},
       {},
       nullptr},
      {"charge file matching no atom",
       "input: atoms file=mol.pdb\ninput: charges file=nomatch.crg\n",
       1,
       {"total charge on molecule= 0.000000\n", "No Charge on molecule AT ALL!\n"},
       {},
       {},
       {},
       nullptr},
      {"unreadable charge file", "input: atoms file=mol.pdb\ninput: charges file=none.crg\n", 1,
       {"could not find charge file none.crg\n"}, {"total charge"}, {}, {}, nullptr},
      {"values before any molecule",
       "input: charges file=charges.crg\ninput: radii file=r.siz\ninput: gaussian widths file=r.siz\n"
       "input: gaussian prefactors file=r.siz\noutput: atoms file=e.pdb, format=pdb\n",
       1,
       {"no molecule read so far", "no atoms read so far"},
       {"read and assigned"},
       {},
       {"e.pdb"},
       [](const qel_run_state& s) { EXPECT_EQ(s.widths_read, 0); }},
      {"gaussian widths and prefactors",
       "input: atoms file=mol.pdb\ninput: gaussian widths file=r.siz\n"
       "input: gaussian prefactors file=r.siz\n",
       1,
       {"read gaussian width file r.siz\n", "read and assigned gaussian width \n",
        "read gaussian prefactors file r.siz\n", "read and assigned gaussian prefactors\n"},
       {},
       {},
       {},
       [](const qel_run_state& s) {
         // r.siz has two value lines, one for NZ LYS and one for CA in whatever residue, and OD1
         // fits neither.
         EXPECT_EQ(s.widths_read, 2);
         EXPECT_EQ(s.prefactors_read, 2);
       }},
      {"list of 10, 25 and 7 atoms", "input: list of atoms file=three.txt, format=delphi\n", 1,
       {"number of files listed in three.txt = 3\n",
        "number of charge+radii assigned molecules, atoms in list = 3, 42\n",
        "total number of atoms from all molecules= 42\n", "maximum number of atoms in a molecule= 25\n"},
       {}, {}, {},
       [](const qel_run_state& s) {
         // After reading a list the state holds the first molecule, 10 atoms, not the 42 of the
         // whole list.
         EXPECT_EQ(s.atom_count, 10);
         EXPECT_EQ(s.max_molecule_atoms, 25);
         EXPECT_EQ(s.file_list_count, 3);
       }},
      {"list of one molecule", "input: list of atoms file=one.txt\n", 1,
       {"number of molecules, atoms in list = 1, 7\n", "total number of atoms from all molecules= 7\n"},
       {"maximum number"}, {}, {},
       [](const qel_run_state& s) { EXPECT_EQ(s.atom_count, 7); }},
      {"binary output without a list", "input: atoms file=mol.pdb\noutput: atoms file=b.bin, format=binary\n", 1,
       {"no atoms, or no list of molecules, therefore cannot construct binary file\n"}, {}, {}, {"b.bin"}, nullptr},
      {"missing output file name",
       "input: atoms file=mol.pdb\noutput: atoms format=pdb\noutput: atoms file=after.pdb, format=pdb\n",
       1,
       {"no file name associated with output of atoms\n", "skipping command\n",
        "atoms in pdb format to file after.pdb"},
       {},
       {"after.pdb"},
       {},
       nullptr},
      {"unwritable atom file", "input: atoms file=mol.pdb\noutput: atoms file=no/dir.pdb, format=pdb\n"
                               "output: atoms file=next.pdb, format=pdb\n",
       0, {"could not write atoms to file no/dir.pdb\n"}, {}, {"next.pdb"}, {},
       [](const qel_run_state& s) { EXPECT_EQ(s.output_failed, 1); }},
      {"grid and surface outputs before a solve",
       "input: atoms file=mol.pdb\noutput: grid file=g.qel\noutput: boundary points file=bp.pdb\n"
       "output: atoms file=pe.pdb, format=potential energy\noutput: forces file=f.vec\n",
       1,
       {"writing grid in binary format to file g.qel\n", "no solve has made a potential grid yet",
        "no solve has left boundary points", "nothing! no grid to map potentials from\n",
        "forces \nHowever, no forces have been calculated!!\n"},
       {},
       {},
       {"g.qel", "bp.pdb", "pe.pdb", "f.vec"},
       nullptr},
      {"grasp grid and surface outputs do nothing",
       "output: grid file=g.grasp, format=grasp\noutput: surface file=s.out\n", 1,
       {"writing grid in grasp format to file g.grasp\n"}, {}, {}, {"g.grasp", "s.out"}, nullptr},
      {"outputs of a solve",
       "output: result file=solv.txt, type=solvation\noutput: result file=ge.txt, type=grid energy\n"
       "output: result file=qq.txt, type=charge squared\noutput: result file=f.txt, type=force\n" +
           solve +
           "output: grid file=g.asc, format=ascii\noutput: grid file=g.qel, format=qel\n"
           "output: forces file=f.vec\noutput: atoms file=pe.pdb, format=potential energy\n"
           "output: boundary points file=bp.pdb\ninput: grid file=g.qel\n",
       1,
       {"solvation results to file solv.txt\n", "write solvation result ", "write total force result ",
        "writing grid in ascii format to file g.asc\n", "forces in grasp vector format to file f.vec\n",
        "pdb format with potentials and energy\n", "(total atom energy= ",
        "potentials read from binary file g.qel to gridB\n"},
       {"Cannot open", "error in grid write"},
       {"solv.txt", "ge.txt", "qq.txt", "f.txt", "g.asc", "g.qel", "f.vec", "pe.pdb", "bp.pdb"},
       {},
       [](const qel_run_state& s) {
         // g.qel was written from grid and read back into gridB, so the two must agree in size.
         EXPECT_EQ(s.gridB.nx, s.grid.nx);
         EXPECT_EQ(s.output_failed, 0);
         EXPECT_TRUE(readFile("g.asc").starts_with("Ascii Grid file"));
         EXPECT_EQ(lines_starting(readFile("pe.pdb"), "ATOM").size(), 3U);
         // The file has one ATOM line per boundary entry of level 0. The check for more than zero
         // entries below keeps this from passing on two empty sets.
         EXPECT_EQ(lines_starting(readFile("bp.pdb"), "ATOM").size(),
                   static_cast<std::size_t>(s.level_boundary_lists[0].count));
         EXPECT_GT(s.level_boundary_lists[0].count, 0);
         // One solve adds one line to a result file.
         EXPECT_EQ(lines_starting(readFile("solv.txt"), "").size(), 1U);
         EXPECT_EQ(lines_starting(readFile("f.txt"), "").size(), 1U);
       }},
      {"unwritable result file",
       "output: result file=no/s.txt, type=solvation\n" + solve + "output: atoms file=after.pdb, format=pdb\n", 0,
       {"Cannot open file no/s.txt\n"}, {}, {"after.pdb"}, {},
       [](const qel_run_state& s) { EXPECT_EQ(s.output_failed, 1); }},
  };
  for (const script_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Actions purge the table at the end; "exit" keeps the arrays for checks.
    const ran r = run(c.script + "action: exit\n");
    EXPECT_EQ(r.result, c.result) << r.out;
    for (const std::string& text : c.printed) EXPECT_TRUE(contains(r.out, text)) << text << "\n" << r.out;
    for (const std::string& text : c.not_printed) EXPECT_FALSE(contains(r.out, text)) << text << "\n" << r.out;
    for (const std::string& file : c.files) EXPECT_TRUE(vlt_test::exists(file)) << file;
    for (const std::string& file : c.no_files) EXPECT_FALSE(vlt_test::exists(file)) << file;
    // Must come before the purge, which releases arrays that state_ still refers to, such as the
    // boundary lists.
    if (c.check) c.check(state_);
    close_all_registered();
    purge_memory_table(qel_);
    // Cases share file names: after.pdb is expected by two of them, and a copy left behind would
    // let the second pass without writing it.
    for (const std::string& file : c.files) std::remove(file.c_str());
  }
}

TEST_F(QelInputOutputTest, AtomFilesWrittenAreReadBack) {
  // Pattern values, written with radius and charge, read and written again.
  ran r = run("input: atoms file=mol.pdb\ninput: charges file=charges.crg\ninput: radii file=r.siz\n"
              "output: atoms file=d1.pdb, format=delphi\ninput: atoms file=d1.pdb, format=delphi\n"
              "output: atoms file=d2.pdb, format=delphi\noutput: atoms file=p.pdb, format=pdb\n"
              "input: atoms file=p.pdb\noutput: atoms file=p2.pdb, format=pdb\n");
  ASSERT_EQ(r.result, 1) << r.out;
  const std::string first = readFile("d1.pdb");
  const std::vector<std::string> atoms = lines_starting(first, "ATOM");
  // Fatal on purpose, as the lines are indexed next.
  ASSERT_EQ(atoms.size(), 3U) << first;
  // NZ LYS and CA by their patterns; OD1 matches no radius pattern.
  EXPECT_EQ(value_columns(atoms[0]), "  2.10  1.000");
  // CA takes its radius from the pattern without a residue and has no charge line, so its charge
  // is 0.
  EXPECT_EQ(value_columns(atoms[1]), "  1.90  0.000");
  EXPECT_EQ(value_columns(atoms[2]), "  0.00 -0.500");
  // The first writing already rounded the values to the file's decimals, so reading and writing
  // again must give the same bytes.
  EXPECT_EQ(readFile("d2.pdb"), first);
  EXPECT_EQ(readFile("p2.pdb"), readFile("p.pdb"));
  EXPECT_EQ(lines_starting(readFile("p.pdb"), "ATOM").size(), 3U);

  // A list to both binary forms, and each read back.
  r = run("input: list of atoms file=three.txt, format=delphi\noutput: atoms file=l.bin, format=binary\n"
          "output: atoms file=ld.bin, format=binarydelphi\n");
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "in binary format to file l.bin\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "atoms  and charge and radii, in binary format to file ld.bin\n")) << r.out;
  // l.bin was written as plain binary, so it brings back the three molecules without their radii
  // and charges, although the list had been read with them.
  r = run("input: binary list atoms file=l.bin\noutput: atoms file=b.pdb, format=delphi\n");
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "number of files = 3\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "maximum number of atoms in a molecule= 25\n")) << r.out;
  // As with a text list, the first molecule is the current one, so b.pdb gets 10 lines, not 42.
  EXPECT_EQ(state_.atom_count, 10);
  // Without "delphi" every radius and charge is 0.
  std::vector<std::string> lines = lines_starting(readFile("b.pdb"), "ATOM");
  ASSERT_EQ(lines.size(), 10U);
  for (const std::string& line : lines) EXPECT_EQ(value_columns(line), "  0.00  0.000");
  r = run("input: binary list atoms file=ld.bin, format=delphi\noutput: atoms file=bd.pdb, format=delphi\n");
  ASSERT_EQ(r.result, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "number of charge+radii assigned molecules, atoms in list = 3, 42\n")) << r.out;
  lines = lines_starting(readFile("bd.pdb"), "ATOM");
  ASSERT_EQ(lines.size(), 10U);
  // These are the values chain_of gave each atom, carried through text, binary and text again.
  for (const std::string& line : lines) EXPECT_EQ(value_columns(line), "  1.70  0.100");
}

TEST_F(QelInputOutputTest, ResultLinesHaveTheirFixedFormats) {
  vlt::toolkit::start_run_state(state_, qel_);
  state_.solvation_file_on = 1;
  state_.solvation_file = "solv.txt";
  state_.grid_energy_file_on = 1;
  state_.grid_energy_file = "ge.txt";
  // The solvation energy is the difference of these two: -12.5 - (-2.25) = -10.25. The numbers are
  // exact in binary, so the printed digits cannot depend on rounding.
  state_.last_grid_energy = -12.5F;
  state_.uniform_grid_energy = -2.25F;
  printed([&] { vlt::toolkit::hand_on_pass_results(qel_, state_); });
  // The second call shows that results are appended: each file then holds two equal lines instead
  // of one overwritten line.
  printed([&] { vlt::toolkit::hand_on_pass_results(qel_, state_); });
  EXPECT_EQ(readFile("solv.txt"), "   -10.25000\n   -10.25000\n");
  EXPECT_EQ(readFile("ge.txt"), "   -12.50000\n   -12.50000\n");
  EXPECT_EQ(state_.output_failed, 0);
  // There is no directory "no", so opening fails; this is reported and recorded in output_failed.
  state_.solvation_file = "no/solv.txt";
  const std::string out = printed([&] { vlt::toolkit::hand_on_pass_results(qel_, state_); });
  EXPECT_TRUE(contains(out, "Cannot open file no/solv.txt\n")) << out;
  EXPECT_EQ(state_.output_failed, 1);

  // The force and charge-squared lines of a solve.
  const ran r = run(std::string(kSolveSettings) + "output: result file=f.txt, type=force\n" +
                    "output: result file=qq.txt, type=charge squared\naction: forces\n" +
                    "action: solve, convergence=0.001, iterations=30\n");
  // run starts the state anew, so the failure recorded just above must not turn this result into
  // 0.
  ASSERT_EQ(r.result, 1) << r.out;
  const std::string force = readFile("f.txt");
  // Three numbers of width 12, two separating blanks and the newline: 36 + 2 + 1 = 39. The size
  // also shows that a single line was written.
  EXPECT_EQ(force.size(), 39U) << force;
  EXPECT_EQ(force, reprinted(force, 3, "%12.5f", " ")) << force;
  const std::string squared = readFile("qq.txt");
  // One number of width 14 and the newline make 15.
  EXPECT_EQ(squared.size(), 15U) << squared;
  // The digits depend on the solve, so the layout is checked by printing the parsed number again
  // instead of against a fixed text.
  EXPECT_EQ(squared, reprinted(squared, 1, "%14.7f", "")) << squared;
}

}  // namespace
