/*
 * Feeds short scripts to parse_control_script and checks the Control record it fills. Each parsed
 * command becomes an entry in its section's array, while list.contype and list.conpos keep the
 * section code and array index in script order. Single-script cases sit in a table that one test
 * walks; the other tests need several parses, exact printed text or a file. A length above zero
 * parses the string itself, and length zero takes it as a file path. The macro_seen flag outlives
 * a parse, so it is cleared between tests and between table rows.
 */
#include "toolkit/electrostatics/script/qel_script_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/foundation/object_system/object_system.h"

namespace {

using namespace vlt::toolkit;

// Resets the shared electrostatics state on both sides of each test, since a macro parsed in one
// test would otherwise enlarge the arrays that the next one measures.
class ScriptParser : public testing::Test {
 protected:
  void SetUp() override {
    reset_electrostatics_state();
    handle_ = vq_make_qel();
    // Some tests compare printed messages word for word, so the verbosity is fixed here instead of
    // relying on the object's start value.
    vq_set_verbosity("standard", handle_);
  }
  void TearDown() override { reset_electrostatics_state(); }

  // Parses the text (exactly its characters) into a fresh record.
  Control parse(const std::string& text, std::int32_t expected_result = 1) {
    // The record is new for each call and is returned even if the result differs from
    // expected_result, because EXPECT_EQ reports the mismatch without leaving the function.
    Control control;
    EXPECT_EQ(parse_control_script(handle_, text, control, 1, static_cast<int>(text.size())), expected_result);
    return control;
  }

  int handle_ = 0;
};

// One table row: a script, the section codes it must produce in order, and a check of the stored
// values. The length of sections is also the expected command count, so an empty list means that
// nothing may be parsed.
struct ParseCase {
  const char* name;
  std::string script;
  std::vector<std::int32_t> sections;  // section code of each command
  // Runs only after the command count has matched, so it may index the entries that the row
  // expects.
  std::function<void(const Control&)> check;
};

void no_check(const Control&) {}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ParseCase>& parse_cases() {
  static const std::vector<ParseCase> cases = {
      {"grid spacing, blank after '=' dropped",
       "grid:spacing= 0.50\n",
       {kGridSection},
       [](const Control& c) {
         EXPECT_EQ(c.grid[0].word, "spacing");
         EXPECT_FLOAT_EQ(c.grid[0].spacing, 0.5F);
       }},
      {"leading blanks keep the section",
       "   boundary=dipolar\n",
       {kBoundarySection},
       [](const Control& c) { EXPECT_EQ(c.boundary[0].kind, "dipolar"); }},
      {"a tab is not a blank", "\tboundary=dipolar\n", {}, no_check},
      {"section word not at the first column", "x boundary=dipolar\n", {}, no_check},
      {"comments", "! boundary=zero\n!macro type=forces\n  ! action: solve\n", {}, no_check},
      {"last line without newline is not parsed", "boundary=zero\naction: solve", {kBoundarySection}, no_check},
      {"one command and its newline",
       "physical properties: interior dielectric=2.0\n",
       {kPhysicsSection},
       [](const Control& c) {
         // The script's "interior dielectric" is stored under the short word "epsin", with its
         // number in a field of its own.
         EXPECT_EQ(c.physics[0].word, "epsin");
         EXPECT_FLOAT_EQ(c.physics[0].interior, 2.0F);
       }},
      {"empty lines, unknown sections and misspellings",
       "\n   \nlaunch: now\ngird:spacing=1\ngrid energy=3\n",
       {},
       no_check},
      {"keyword-less command keeps the blank word",
       "action: fly away\n",
       {kActionSection},
       [](const Control& c) { EXPECT_EQ(c.action[0].word, " "); }},
      {"canonical action words",
       "action:noforces\naction: no surface charge\naction: displaymemory\n",
       {kActionSection, kActionSection, kActionSection},
       [](const Control& c) {
         EXPECT_EQ(c.action[0].word, "noforces");
         EXPECT_EQ(c.action[1].word, "noscharge");
         EXPECT_EQ(c.action[2].word, "memory");
       }},
      {"solve values",
       "action: solve, convergence= 0.05, iterations=10\naction: solve, solvation\n",
       {kActionSection, kActionSection},
       [](const Control& c) {
         // convergence= lands in value and iterations= in first_int; second_int is the solvation
         // flag, 0 on the first line and 1 on the second.
         EXPECT_EQ(c.action[0].word, "solve");
         EXPECT_FLOAT_EQ(c.action[0].value, 0.05F);
         EXPECT_EQ(c.action[0].first_int, 10);
         EXPECT_EQ(c.action[0].second_int, 0);
         EXPECT_EQ(c.action[1].second_int, 1);
       }},
      {"map and move actions",
       "action: expand map=3 4 5\naction: rotate 7\naction: translate_y 2.5\n",
       {kActionSection, kActionSection, kActionSection},
       [](const Control& c) {
         EXPECT_EQ(c.action[0].word, "expand map");
         EXPECT_EQ(c.action[0].first_int, 3);
         EXPECT_EQ(c.action[0].second_int, 4);
         EXPECT_EQ(c.action[0].third_int, 5);
         // rotate takes a whole number in first_int, whereas translate_y puts its 2.5 in the
         // floating-point value.
         EXPECT_EQ(c.action[1].first_int, 7);
         EXPECT_EQ(c.action[2].word, "translate_y");
         EXPECT_FLOAT_EQ(c.action[2].value, 2.5F);
       }},
      {"exit ends the parse",
       "grid:spacing=1\nboundary=zero\naction: exit\nboundary=dipolar\n",
       {kGridSection, kBoundarySection, kActionSection},
       [](const Control& c) {
         // The exit command is itself recorded, but the line after it is not, so boundary_num is 1
         // although the script holds two boundary lines.
         EXPECT_EQ(c.action[0].word, "exit");
         EXPECT_EQ(c.boundary_num, 1);
       }},
      {"macro lines make two commands",
       "macro:focussing\n",
       {kMacroSection, kMacroSection},
       [](const Control& c) {
         // A single macro line is stored as two entries with the same word, which is why sections
         // lists the code twice and the second command points at index 1.
         EXPECT_EQ(c.macro_num, 2);
         EXPECT_EQ(c.macro[0].word, "focussing");
         EXPECT_EQ(c.macro[1].word, "focussing");
         EXPECT_EQ(c.list.conpos[1], 1);
       }},
      {"macro counts and modes",
       "macro: random rotate=5\nmacro: random translate=7\nmacro: duplex random=3 fake\n",
       {kMacroSection, kMacroSection, kMacroSection, kMacroSection, kMacroSection, kMacroSection},
       [](const Control& c) {
         // Script line n, counted from 0, fills entries 2n and 2n+1. The random lines are checked
         // for count and mode in their second entry: 5 and mode 0 for rotate, 7 and mode 1 for
         // translate. The duplex line has its count of 3 in the first entry, and "fake" shows as
         // mode 1 in the second.
         EXPECT_EQ(c.macro[0].word, "random");
         EXPECT_EQ(c.macro[1].count, 5);
         EXPECT_EQ(c.macro[1].mode, 0);
         EXPECT_EQ(c.macro[3].count, 7);
         EXPECT_EQ(c.macro[3].mode, 1);
         EXPECT_EQ(c.macro[4].word, "duplex");
         EXPECT_EQ(c.macro[4].count, 3);
         EXPECT_EQ(c.macro[4].mode, 0);
         EXPECT_EQ(c.macro[5].mode, 1);
       }},
      {"keyword inside a file name",
       "output: file=grid.out, format=delphi\noutput: file=grid.out format=delphi\n",
       {kOutputSection, kOutputSection},
       [](const Control& c) {
         // The line names no kind outside the file name, so "grid" comes from "grid.out" itself.
         EXPECT_EQ(c.output[0].kind, "grid");
         EXPECT_EQ(c.output[0].format, "delphi");
         EXPECT_EQ(c.output[0].fname, "grid.out");
         // Without a comma the name runs on to the end of the line and swallows the format option.
         EXPECT_EQ(c.output[1].fname, "grid.out format=delphi");
       }},
      {"file name ends",
       "input: atoms file=a.pdb,extra\ninput: atoms file=a|b,c\ninput: atoms file=a|b\n",
       {kInputSection, kInputSection, kInputSection},
       [](const Control& c) {
         // A comma ends the name. In "a|b,c" the name already stops at the bar, yet in "a|b",
         // where no comma follows, the bar stays part of it.
         EXPECT_EQ(c.input[0].fname, "a.pdb");
         EXPECT_EQ(c.input[1].fname, "a");
         EXPECT_EQ(c.input[2].fname, "a|b");
         EXPECT_EQ(c.input[0].kind, "atoms");
         EXPECT_EQ(c.input[0].format, "pdb");
       }},
      {"input kinds",
       "input: binary list atoms file=l.txt\ninput: target atoms\ninput: file=mol.radii\n",
       {kInputSection, kInputSection, kInputSection},
       [](const Control& c) {
         EXPECT_EQ(c.input[0].kind, "binary_list_of_pdb");
         EXPECT_EQ(c.input[1].kind, "target_atoms");
         // fname is optional: a command without file= leaves it unset, which differs from an empty
         // name.
         EXPECT_FALSE(c.input[1].fname.has_value());
         // As with grid.out above, the kind is found inside the file name, here "mol.radii".
         EXPECT_EQ(c.input[2].kind, "radii");
         EXPECT_EQ(c.input[2].format, "delphi");
       }},
      {"output kinds and formats",
       "output: result file=e.txt, type=charge squared\noutput: grid file=p, format=binary_delphi\n"
       "output: atoms file=x, format=extendedpdb1, access=append\n",
       {kOutputSection, kOutputSection, kOutputSection},
       [](const Control& c) {
         EXPECT_EQ(c.output[0].kind, "result");
         // For a result file the type= option is stored in format, with "charge squared" shortened
         // to "qq".
         EXPECT_EQ(c.output[0].format, "qq");
         EXPECT_EQ(c.output[1].format, "delphi_binary");
         EXPECT_EQ(c.output[2].format, "charge and radii pdb");
         EXPECT_EQ(c.output[2].access, "append");
       }},
      {"boundary kinds",
       "boundary=full coulombic\nboundary: gridB\nboundary: file=b.grd\n",
       {kBoundarySection, kBoundarySection, kBoundarySection},
       [](const Control& c) {
         // The first line has '=' after the section word and the others ':'; both are accepted.
         // Several spellings map to one stored kind, so "gridB" becomes "previous", and a bare
         // file= gives the kind "file".
         EXPECT_EQ(c.boundary[0].kind, "full");
         EXPECT_EQ(c.boundary[1].kind, "previous");
         EXPECT_EQ(c.boundary[2].kind, "file");
         EXPECT_EQ(c.boundary[2].fname, "b.grd");
       }},
      {"grid words and triples",
       "grid: linear interpolation\ngrid:dimensions= 65 65 33\ngrid:buffer distances=2 3 4\ngrid: offset 1 2 3\n",
       {kGridSection, kGridSection, kGridSection, kGridSection},
       [](const Control& c) {
         EXPECT_EQ(c.grid[0].word, "linear_interp");
         EXPECT_EQ(c.grid[1].dimensions[2], 33);
         EXPECT_EQ(c.grid[2].word, "buffer distances");
         EXPECT_FLOAT_EQ(c.grid[2].buffer_distances[1], 3.0F);
         EXPECT_EQ(c.grid[3].word, "fractional offset");
         EXPECT_FLOAT_EQ(c.grid[3].offset[2], 3.0F);
       }},
      {"flow arguments keep their newline",
       "flow: goto start\nflow: label=   top\nflow:dolist\nflow: end list\n",
       {kFlowSection, kFlowSection, kFlowSection, kFlowSection},
       [](const Control& c) {
         // Blanks before the argument are dropped but the line's newline is kept, so "label=
         // top" is stored as "top\n". Code comparing labels has to allow for that last character.
         EXPECT_EQ(c.flow[0].word, "goto");
         EXPECT_EQ(c.flow[0].argument, "start\n");
         EXPECT_EQ(c.flow[1].argument, "top\n");
         EXPECT_EQ(c.flow[2].word, "dolist");
         EXPECT_EQ(c.flow[3].word, "endlist");
       }},
      {"centre forms",
       "center: molecule: 5-9\ncenter: molecule\ncenter: synchatom=5\ncenter= 1 2 3\n",
       {kCenterSection, kCenterSection, kCenterSection, kCenterSection},
       [](const Control& c) {
         EXPECT_EQ(c.center[0].word, "fraction of molecule");
         // Scripts count atoms from 1 and the record counts from 0, so 5-9 becomes 4 to 8 with
         // both ends included. synchatom=5 is shifted to 4 in the same way.
         EXPECT_EQ(c.center[0].atom, 4);
         EXPECT_EQ(c.center[0].last_atom, 8);
         EXPECT_EQ(c.center[1].word, "all of molecule");
         EXPECT_EQ(c.center[2].word, "synchatom");
         EXPECT_EQ(c.center[2].atom, 4);
         // Three bare numbers without a keyword are read as coordinates.
         EXPECT_EQ(c.center[3].word, "xyz");
         EXPECT_FLOAT_EQ(c.center[3].y, 2.0F);
       }},
      {"dielectric models",
       "dielectric model=gaussian_cut, cutoff=0.7\ndielectric model=gaussian\n"
       "dielectric model=molecular,smoothing=harmonic\ndielectric model=vanderwaals, probe=1.2\n",
       {kEpsmodelSection, kEpsmodelSection, kEpsmodelSection, kEpsmodelSection},
       [](const Control& c) {
         EXPECT_EQ(c.epsmodel[0].model, "gaussian cutoff");
         EXPECT_FLOAT_EQ(c.epsmodel[0].cutoff, 0.7F);
         EXPECT_EQ(c.epsmodel[1].model, "gaussian exponential");
         // This line gives no cutoff, so 0.25 is the parser's default; the probe radius of 1.4
         // below is likewise filled in when probe= is absent.
         EXPECT_FLOAT_EQ(c.epsmodel[1].cutoff, 0.25F);
         EXPECT_EQ(c.epsmodel[2].smoothing, "harmonic");
         EXPECT_FLOAT_EQ(c.epsmodel[2].probe_radius, 1.4F);
         EXPECT_EQ(c.epsmodel[3].model, "vanderwaals");
         EXPECT_FLOAT_EQ(c.epsmodel[3].probe_radius, 1.2F);
       }},
      {"empty script of one empty line", "\n", {}, no_check},
  };
  return cases;
}

TEST_F(ScriptParser, ParsesEveryCaseOfTheTable) {
  for (const ParseCase& row : parse_cases()) {
    SCOPED_TRACE(row.name);
    // Without this, the rows after the first macro row would get spare entries in their arrays and
    // fail the size check at the end of the loop.
    electrostatics_state().macro_seen = 0;  // each row as in a fresh process
    testing::internal::CaptureStdout();
    Control control;
    EXPECT_EQ(parse_control_script(handle_, row.script, control, 1, static_cast<int>(row.script.size())), 1);
    testing::internal::GetCapturedStdout();
    // A wrong count ends the whole test here, because row.check and the conpos loop would
    // otherwise index entries that may not exist.
    ASSERT_EQ(control.list_num, static_cast<std::int32_t>(row.sections.size()));
    EXPECT_EQ(control.list.contype, row.sections);
    row.check(control);
    // Every command points at an entry of its section that exists.
    for (std::int32_t i = 0; i < control.list_num; ++i) EXPECT_GE(control.list.conpos[i], 0);
    // The action array keeps one spare entry; a macro gives every array one.
    const bool spare = control.action_num > 0 || control.macro_num > 0;
    // Three actions therefore give a size of 4, and a script with only a macro line gives 1
    // although action_num is 0.
    EXPECT_EQ(control.action.size(), static_cast<std::size_t>(control.action_num) + (spare ? 1 : 0));
  }
}

TEST_F(ScriptParser, MissingFileNamesAreReported) {
  Control control;
  const std::string text = "input: atoms\noutput: atoms file=o.pdb\n";
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse_control_script(handle_, text, control, 1, static_cast<int>(text.size())), 1);
  // Comparing the full output shows that only the input line is reported, once, and the second
  // line, which has a name, stays silent. The parse still returns 1.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no file name found on input command! default may be assumed\n");
  EXPECT_EQ(control.output[0].fname, "o.pdb");
}

// Lengths of 1000 and 300 characters would expose a fixed-size buffer that cuts names or labels
// short.
TEST_F(ScriptParser, LongTextsAreKeptWhole) {
  const std::string name(1000, 'n');
  const std::string label(300, 'l');
  const Control control = parse("input: atoms file=" + name + "\nflow: label " + label + "\n");
  EXPECT_EQ(control.input[0].fname, name);
  EXPECT_EQ(control.flow[0].argument, label + "\n");
}

TEST_F(ScriptParser, OnlyTheGivenLengthIsParsed) {
  Control control;
  const std::string text = "boundary=zero\nboundary=dipolar\n";
  // "boundary=zero\n" is exactly 14 characters, so the second line lies outside the given length.
  EXPECT_EQ(parse_control_script(handle_, text, control, 1, 14), 1);
  EXPECT_EQ(control.boundary_num, 1);
  testing::internal::CaptureStdout();
  // The text has 31 characters, so a length of 100 is refused with result 0. The refusal comes
  // before the reset, and the earlier command survives even though the reset argument is 1.
  EXPECT_EQ(parse_control_script(handle_, text, control, 1, 100), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("script length 100"), std::string::npos);
  EXPECT_EQ(control.boundary_num, 1);
}

TEST_F(ScriptParser, ResetZeroAppendsToTheRecord) {
  Control control;
  const std::string first = "boundary=zero\n";
  const std::string second = "boundary=dipolar\naction: solve\n";
  parse_control_script(handle_, first, control, 1, static_cast<int>(first.size()));
  // With reset 0 the new commands follow the old ones: 1 + 2 makes 3, and the second boundary
  // command gets index 1 in its array, not 0.
  parse_control_script(handle_, second, control, 0, static_cast<int>(second.size()));
  EXPECT_EQ(control.list_num, 3);
  EXPECT_EQ(control.boundary[1].kind, "dipolar");
  EXPECT_EQ(control.list.conpos[1], 1);
  // Reset 1 drops both earlier scripts, including the solve action, before the text is parsed.
  parse_control_script(handle_, first, control, 1, static_cast<int>(first.size()));
  EXPECT_EQ(control.list_num, 1);
  EXPECT_EQ(control.action_num, 0);
}

// Parses three scripts in order without clearing macro_seen: one before any macro, one with a
// macro, and one after it. The order matters, as only the first may have arrays without spares.
TEST_F(ScriptParser, AMacroGivesEveryLaterScriptSpareEntries) {
  const Control before = parse("grid:spacing=1\n");
  EXPECT_EQ(before.grid.size(), 1U);
  testing::internal::CaptureStdout();
  const Control with_macro = parse("grid:spacing=1\nmacro:test\n");
  const Control after = parse("boundary=zero\n");
  // The message appears twice because the third script is expanded too, although it contains no
  // macro itself.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "expanding control lists\nexpanding control lists\n");
  EXPECT_EQ(with_macro.grid.size(), 2U);
  EXPECT_EQ(with_macro.macro.size(), 2U);
  // The spare entry behind the one real grid command holds the blank word, the same as a command
  // whose keyword was not recognised.
  EXPECT_EQ(with_macro.grid[1].word, " ");
  EXPECT_EQ(after.boundary.size(), 2U);
  // This script has no center or action command, so the single entry in each of these arrays is
  // the spare.
  EXPECT_EQ(after.center.size(), 1U);
  EXPECT_EQ(after.action.size(), 1U);
}

TEST_F(ScriptParser, ReadsAJobFile) {
  const auto path = std::filesystem::path(testing::TempDir()) / "qel_parser_job.txt";
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The last line has no newline, so it is skipped just as in a text script; with the comment
    // ignored, two commands remain.
    std::fputs("! job\ngrid:spacing=0.25\naction: solve\nboundary=zero", file);
    // Closing the file flushes the buffered text to disk before the parser opens it.
    std::fclose(file);
  }
  Control control;
  // Length 0 makes the parser treat the string as a path.
  EXPECT_EQ(parse_control_script(handle_, path.string(), control, 1, 0), 1);
  EXPECT_EQ(control.list_num, 2);
  EXPECT_FLOAT_EQ(control.grid[0].spacing, 0.25F);
  std::filesystem::remove(path);
}

TEST_F(ScriptParser, AJobFileThatCannotBeOpenedLeavesTheRecord) {
  Control control;
  const std::string text = "boundary=zero\n";
  parse_control_script(handle_, text, control, 1, static_cast<int>(text.size()));
  // The directory no_dir is not created here, so opening a file in it fails; the loop also tries
  // an empty name.
  const std::string missing = (std::filesystem::path(testing::TempDir()) / "no_dir" / "job.txt").string();
  for (const std::string& name : {missing, std::string()}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_control_script(handle_, name, control, 1, 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot open file " + name + "\n"), std::string::npos);
    // The call asks for a reset, yet the old command is still there: a failed open must return 0
    // before the record is touched.
    EXPECT_EQ(control.list_num, 1);
    EXPECT_EQ(control.boundary[0].kind, "zero");
  }
}

}  // namespace
