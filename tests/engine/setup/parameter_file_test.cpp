/*
 * Checks how getprm finds the parameter file and how readprm turns its records into the force
 * field tables, together with the helpers that build class keys and sort torsion folds. Some tests
 * go through getprm, which picks the name, empties the tables and reads the file; others hand a
 * short text straight to readprm. Table contents are flattened into a key and a list of numbers,
 * so one comparison serves tables with different value types. Tests that expect the run to stop
 * check the log as well as the exception.
 */
#include "engine/setup/parameter_file.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "engine/setup/class_keys.h"
#include "engine/setup/forcefield_keywords.h"
#include "engine/setup/record_files.h"
#include "engine/setup/torsion_phases.h"
#include "engine/setup/versioned_names.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"

namespace {

using vlt::engine::FixedText;
using vlt::engine::ForcefieldTables;
using vlt_test::FatalStop;

const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";
const std::string kPrompt = " Enter Potential Parameter File Name :  ";
const std::string kMaxClass = " READPRM  --  Too many Atom Classes; Increase MAXCLASS";
const std::string kMaxType = " READPRM  --  Too many Atom Types; Increase MAXTYP";
const std::string kMaxBio = " READPRM  --  Too many Biopolymer Types; Increase MAXBIO";

// One table entry in comparable form: the key's text and the numbers in the order that the
// matching flat overload lists them.
struct Expected {
  std::string key;
  std::vector<double> values;
};

// The flat overloads give the different value types one common shape for expectEntries. The order
// of the fields here is the order in which expected numbers must be written, so a change to one
// has to be made in the other.
std::vector<double> flat(const vlt::engine::RadiusDepth& v) { return {v.radius, v.depth}; }
std::vector<double> flat(const vlt::engine::StretchValues& v) { return {v.force_constant, v.ideal_length}; }
std::vector<double> flat(const vlt::engine::ElectronegativityValue& v) { return {v.correction}; }
std::vector<double> flat(const vlt::engine::AngleValues& v) {
  return {v.force_constant, v.ideal[0], v.ideal[1], v.ideal[2]};
}
std::vector<double> flat(const vlt::engine::FourierAngleValues& v) {
  return {v.force_constant, v.ideal_angle, v.fold};
}
std::vector<double> flat(const vlt::engine::UreyValues& v) { return {v.force_constant, v.ideal_distance}; }
std::vector<double> flat(const vlt::engine::ImproperValues& v) { return {v.force_constant, v.ideal_angle}; }
// Amplitudes for the folds first, then the phases, in the same layout that folds and sixFolds
// build for the expected side.
template <int Folds>
std::vector<double> flat(const vlt::engine::FoldValues<Folds>& v) {
  std::vector<double> values(v.amplitude.begin(), v.amplitude.end());
  values.insert(values.end(), v.phase.begin(), v.phase.end());
  return values;
}

// Amplitudes of folds 1..n, then their phases.
std::vector<double> folds(std::vector<double> amplitude, std::vector<double> phase) {
  amplitude.insert(amplitude.end(), phase.begin(), phase.end());
  return amplitude;
}
// resize fills up with zeros, so a case need list no more than its leading folds. {0, 0, 0.5} with
// no phases becomes twelve numbers, with 0.5 in third place.
std::vector<double> sixFolds(std::vector<double> amplitude, std::vector<double> phase) {
  amplitude.resize(6);
  phase.resize(6);
  return folds(amplitude, phase);
}

// Entries are compared by position, so the order of the records in the file is tested too. The
// length is asserted first, which keeps the loop from reading entries that were not stored.
template <typename Table>
void expectEntries(const Table& table, const std::vector<Expected>& expected, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(table.length(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& entry = table.entry(static_cast<int>(i) + 1);
    EXPECT_EQ(entry.key.view(), expected[i].key) << "entry " << i + 1;
    const std::vector<double> values = flat(entry.values);
    ASSERT_EQ(values.size(), expected[i].values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
      EXPECT_DOUBLE_EQ(values[k], expected[i].values[k]) << "entry " << i + 1 << " value " << k + 1;
    }
  }
}

class ParameterFileTest : public vlt_test::EngineFixture {
 protected:
  // Sets the base name directly, without basefile, so no key file is looked for. The base length
  // covers the whole string, which means that an extension passed in would count as part of the
  // base.
  void setBase(const std::string& base) {
    e().file_names.name.assign(base);
    e().file_names.base_length = static_cast<int>(base.size());
  }
  void setKeys(const std::vector<std::string>& keys) {
    vlt_test::setKeyLines(e(), keys);
  }
  // Bypasses getprm and its search for a name: the text is written to a file, opened on a free
  // unit and read by readprm alone.
  void readText(const std::string& text) {
    write("test.prm", text);
    const int unit = vlt::engine::freeunit(e());
    ASSERT_TRUE(e().files.open(unit, "test.prm", vlt::engine::FileStatus::old_file));
    vlt::engine::readprm(e(), unit);
    e().files.close(unit);
  }
  ForcefieldTables& tables() { return e().forcefield_tables; }
};

TEST_F(ParameterFileTest, SharedParametersReachEveryTable) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  setBase("shared");
  openLog();
  // These three start at values other than those expected after the call, so the checks at the end
  // hold only if getprm really sets them.
  e().vdw_settings.vdw_use14 = 0;
  e().term_settings.charge_use14 = 0;
  e().vdw_pair_tables.zero_depth[6] = 1;
  vlt::engine::getprm(e());
  const ForcefieldTables& t = tables();

  for (const vlt_test::TypeRow& a : vlt_test::kSharedTypeRows) {
    SCOPED_TRACE("type " + std::to_string(a.type));
    const auto s = static_cast<std::size_t>(a.type);
    EXPECT_EQ(t.type_class[s], a.atom_class);
    EXPECT_EQ(t.type_symbol[s], FixedText<3>(a.symbol));
    EXPECT_EQ(t.type_description[s], FixedText<20>(a.description));
    EXPECT_EQ(t.type_atomic_number[s], a.atomic_number);
    EXPECT_DOUBLE_EQ(t.type_mass[s], a.mass);
    EXPECT_EQ(t.type_valence[s], a.valence);
  }
  EXPECT_EQ(t.type_class[9], 0);
  EXPECT_EQ(t.biotype[1], 1);
  EXPECT_EQ(t.biotype[2], 6);
  EXPECT_EQ(t.biotype[3], 0);

  // Indexed by atom class. Element 0 is a filler, because classes start at 1 and the loop does
  // too.
  const std::array<double, 9> radius = {0, 3.75, 3.875, 3.75, 3.5, 2.5, 3.15061, 0.0, 2.5};
  const std::array<double, 9> depth = {0, 0.1875, 0.09375, 0.0625, 0.0625, 0.03125, 0.1521, 0.0, 0.125};
  for (std::size_t c = 1; c < radius.size(); ++c) {
    SCOPED_TRACE("class " + std::to_string(c));
    EXPECT_DOUBLE_EQ(t.vdw_radius[c], radius[c]);
    EXPECT_DOUBLE_EQ(t.vdw_depth[c], depth[c]);
    EXPECT_EQ(t.vdw_reduction[c], 0.0);
    // Class 7 is the one class here with a depth of zero, and the mark must follow the depth that
    // was read. The mark set by hand for class 6 has to be gone.
    EXPECT_EQ(e().vdw_pair_tables.zero_depth[c], c == 7 ? 1 : 0);
  }
  EXPECT_EQ(t.vdw_radius14[1], 3.5);
  EXPECT_EQ(t.vdw_depth14[1], 0.125);
  EXPECT_EQ(t.vdw_radius14[2], 0.0);

  EXPECT_EQ(t.type_charge[1], 0.0);
  EXPECT_DOUBLE_EQ(t.type_charge[6], -0.834);
  EXPECT_DOUBLE_EQ(t.type_charge[7], 0.417);
  EXPECT_EQ(t.type_charge[8], 1.0);

  expectEntries(t.vdwpr, {{"006008", {2.75, 0.125}}}, "VDWPR");
  expectEntries(t.hbond, {{"006007", {1.75, 5.0}}}, "HBOND");
  // A key is the classes written with three digits each. For pairs the smaller class comes first,
  // so 002003 stands for the bond whichever way round it was written.
  expectEntries(t.bond,
                {{"001002", {260, 1.5}},
                 {"002002", {260, 1.5}},
                 {"002003", {260, 1.5}},
                 {"001003", {260, 1.5}},
                 {"004004", {310, 1.5}},
                 {"004005", {340, 1.09375}},
                 {"006007", {450, 0.9572}}},
                "BOND");
  expectEntries(t.bond5, {{"002002", {250, 1.5}}}, "BOND5");
  expectEntries(t.bond4, {{"002002", {240, 1.5625}}}, "BOND4");
  expectEntries(t.bond3, {{"002003", {230, 1.5}}, {"002002", {230, 1.5}}}, "BOND3");
  expectEntries(t.electneg, {{"004004005", {-0.0625}}}, "ELECTNEG");
  // The middle class of an angle stays in the middle and the outer two are sorted. The first
  // number is the force constant, followed by up to three ideal angles, with 0 for those not
  // given.
  expectEntries(t.angle,
                {{"001002002", {60, 112, 0, 0}},
                 {"002002002", {60, 112, 0, 0}},
                 {"001002001", {60, 112, 0, 0}},
                 {"002001003", {60, 112, 0, 0}},
                 {"005004005", {35, 109.5, 0, 0}},
                 {"004004005", {37.5, 110.5, 110.0, 109.5}},
                 {"007006007", {55, 104.52, 0, 0}}},
                "ANGLE");
  expectEntries(t.angle5, {{"002002002", {50, 104, 0, 0}}}, "ANGLE5");
  expectEntries(t.angle4, {{"002002002", {45, 88, 0, 0}}}, "ANGLE4");
  expectEntries(t.angle3, {{"002003002", {40, 60, 0, 0}}, {"002002003", {40, 60, 0, 0}}}, "ANGLE3");
  expectEntries(t.anglef, {{"001003002", {20, 180, 2}}}, "ANGLEF");
  expectEntries(t.ureybrad, {{"007006007", {38.25, 1.5139}}}, "UREYBRAD");
  // Improper keys keep the order of the record, because the place of the centre has a meaning:
  // first for IMPROPER and third for IMPTORS. Torsion keys, by contrast, may be turned round.
  expectEntries(t.improper, {{"003001002002", {20, 0}}}, "IMPROPER");
  expectEntries(t.imptors, {{"002002003001", folds({0, 0.5, 0.25}, {0, 180, 0})}}, "IMPTORS");
  expectEntries(t.torsion,
                {{"001002002001", sixFolds({1.4, -0.25, 0.5}, {0, 180, 0})},
                 {"002002002002", sixFolds({0, 0, 0.5}, {})},
                 {"002002003001", sixFolds({0, 0, 0.25}, {})},
                 {"005004004005", sixFolds({0, 0, 0.25}, {})}},
                "TORSION");
  expectEntries(t.torsion5, {{"002002002002", sixFolds({0, 0, 0.125}, {})}}, "TORSION5");
  expectEntries(t.torsion4, {{"002002002002", sixFolds({0, 0.0625}, {})}}, "TORSION4");

  EXPECT_EQ(t.forcefield, FixedText<20>("TEST-FIELD"));
  const auto& vdw = e().vdw_settings;
  EXPECT_EQ(vdw.vdw_type, FixedText<13>("LENNARD-JONES"));
  EXPECT_EQ(vdw.radius_rule, FixedText<10>("ARITHMETIC"));
  EXPECT_EQ(vdw.radius_type, FixedText<5>("SIGMA"));
  EXPECT_EQ(vdw.radius_size, FixedText<8>("DIAMETER"));
  EXPECT_EQ(vdw.epsilon_rule, FixedText<10>("GEOMETRIC"));
  EXPECT_EQ(vdw.vdw_use14, -1);
  EXPECT_EQ(e().term_settings.charge_use14, -1);
  EXPECT_EQ(e().term_settings.dielectric, 1.0);

  EXPECT_EQ(log(), "\n   shared test parameters\n");
}

TEST_F(ParameterFileTest, RecordDetails) {
  // Each record bends the usual form in one way: missing or repeated data, text that is too long,
  // commas, unreadable numbers or a keyword that almost fits. None of them stops the run.
  readText(
      "atom 5 0 C5 \"no class given\" 6 12.0 4\n"
      "atom 9 CX \"class missing\"\n"
      "ATOM 11 11 LONGNAME \"a description longer than twenty\" 7 14.0 3\n"
      "atom 10 10 OLD \"old\" 7 14.0 3\n"
      "atom 10 11 N \"replaced\"\n"
      "vdw 3 1.5 0.0\n"
      "vdw 4 1.5 0.0\n"
      "vdw 4 1.75 0.25 0.5\n"
      "bond 5 3 100.0 1.25\n"
      "bond 3 5 200.0 1.5\n"
      "bond 1,2,,1.5\n"
      "bond 1 3 abc 1.5\n"
      "Torsion 4 2 2 1 1.0 0.0 1\n"
      "torsion 1 2 2 4 2.0 0.0 1\n"
      "biotype 7 CH \"no type follows\"\n"
      "biotype x CH \"no number\" 4\n"
      "biotype 8 CH \"both given\" 4\n"
      "charge 2\n"
      "charge 4" + std::string(73, ' ') + "0.5\n"
      "bondx 1 2 3.0 4.0\n"
      "vdw14,2 1.0 1.0\n");
  const ForcefieldTables& t = tables();
  // Type 5 gives class 0 and type 9 gives no number at all; in both cases the type number serves
  // as the class.
  EXPECT_EQ(t.type_class[5], 5);
  EXPECT_EQ(t.type_symbol[5], FixedText<3>("C5"));
  EXPECT_EQ(t.type_valence[5], 4);
  EXPECT_EQ(t.type_class[9], 9);
  EXPECT_EQ(t.type_symbol[9], FixedText<3>("CX"));
  EXPECT_EQ(t.type_mass[9], 0.0);
  // Symbols are cut to 3 characters and descriptions to 20.
  EXPECT_EQ(t.type_symbol[11], FixedText<3>("LON"));
  EXPECT_EQ(t.type_description[11], FixedText<20>("a description longer"));
  EXPECT_EQ(t.type_atomic_number[11], 7);
  EXPECT_EQ(t.type_mass[11], 14.0);
  EXPECT_EQ(t.type_valence[11], 3);
  // The second record for type 10 replaces the first completely. It gives no atomic number or
  // mass, and these become 0 instead of keeping the 7 and 14.0 read earlier.
  EXPECT_EQ(t.type_class[10], 11);
  EXPECT_EQ(t.type_symbol[10], FixedText<3>("N"));
  EXPECT_EQ(t.type_description[10], FixedText<20>("replaced"));
  EXPECT_EQ(t.type_atomic_number[10], 0);
  EXPECT_EQ(t.type_mass[10], 0.0);

  EXPECT_EQ(e().vdw_pair_tables.zero_depth[3], 1);
  // Class 4 was first read with depth 0.0 and then with 0.25, so the mark must be taken back as
  // well as set.
  EXPECT_EQ(e().vdw_pair_tables.zero_depth[4], 0);
  EXPECT_EQ(t.vdw_radius[4], 1.75);
  EXPECT_EQ(t.vdw_reduction[4], 0.5);

  // Repeated records for the same classes are kept as separate entries in file order. In
  // "1,2,,1.5" the empty field counts as 0 and the next number is still read, whereas "abc" ends
  // the reading and leaves both values at 0.
  expectEntries(t.bond,
                {{"003005", {100, 1.25}}, {"003005", {200, 1.5}}, {"001002", {0, 1.5}}, {"001003", {0, 0}}},
                "BOND");
  // The first record, 4 2 2 1, is turned round and so gets the same key as the second. Both are
  // still stored, one after the other.
  expectEntries(t.torsion,
                {{"001002002004", sixFolds({1.0}, {})}, {"001002002004", sixFolds({2.0}, {})}}, "TORSION");
  // A biotype record that names no type leaves the entry at 0.
  EXPECT_EQ(t.biotype[7], 0);
  EXPECT_EQ(t.biotype[8], 4);
  // The keyword ends at a blank and not at a comma, so "vdw14,2" is not taken as a VDW14 record.
  EXPECT_EQ(t.vdw_radius14[2], 0.0);
  // The 73 blanks push the value to column 82 of the line, which is too far to the right to be
  // read.
  EXPECT_EQ(t.type_charge[4], 0.0);
}

TEST_F(ParameterFileTest, EchoLines) {
  openLog();
  readText("# comment\nECHO first  line  \necho\nechoes not this\n  echo   last\n");
  EXPECT_EQ(log(), "\n first  line\n\n   last\n");
}

TEST_F(ParameterFileTest, TheFileIsAlsoReadForForceFieldKeywords) {
  e().potential_switches.vdw = 1;
  e().potential_switches.bond = 1;
  readText("vdwterm none\nbondterm none\n");
  vlt::engine::prmkey(e(), FixedText<80>("BONDTERM").view());
  // The file's own line must have switched vdw off. The bare BONDTERM handed to prmkey afterwards
  // has to leave the bond term on, whatever the file said about it.
  EXPECT_EQ(e().potential_switches.vdw, 0);
  EXPECT_EQ(e().potential_switches.bond, 1);
}

TEST_F(ParameterFileTest, NumbersOutOfRangeStopTheRun) {
  struct Case {
    std::string line;
    std::string message;
  };
  // The limits differ by record. An atom record refuses class 250, while a VDW record accepts it
  // and refuses 251. "atom 300 0" fails on its class and not on its type: class 0 falls back to
  // the type number, and 300 is too large for a class.
  const std::vector<Case> cases = {
      {"atom 1000 1 X \"x\" 1 1.0 1", kMaxType},
      {"atom -3 1 X \"x\" 1 1.0 1", kMaxType},
      {"atom 12 250 X \"x\" 1 1.0 1", kMaxClass},
      {"atom 300 0 X \"x\" 1 1.0 1", kMaxClass},
      {"atom 12 -2 X \"x\" 1 1.0 1", kMaxClass},
      {"vdw 251 1.0 0.1", kMaxClass},
      {"vdw -1 1.0 0.1", kMaxClass},
      {"vdw14 251 1.0 0.1", kMaxClass},
      {"bond 1 251 100.0 1.5", kMaxClass},
      {"angle3 1 2 -1 50.0 60.0", kMaxClass},
      {"improper 1 2 3 999 1.0 0.0", kMaxClass},
      {"torsion 1 2 3 251 1.0 0.0 1", kMaxClass},
      {"imptors 251 2 3 4 1.0 0.0 1", kMaxClass},
      {"charge 1001 0.5", kMaxType},
      {"charge -1 0.5", kMaxType},
      {"biotype 1001 CH \"x\" 1", kMaxBio},
      {"biotype -1 CH \"x\" 1", kMaxBio},
      {"biotype 5 CH \"x\" 1001", kMaxType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    // Unlike kimprop and kimptor, which set a switch and go on, readprm ends the run at the first
    // number out of range.
    EXPECT_THROW(readText(c.line + "\n"), FatalStop);
    EXPECT_EQ(log(), "\n" + c.message + "\n" + kFatalEnd);
    // The numbers are checked before anything is stored, so the refused atom 12 and the refused
    // bond leave no trace.
    EXPECT_EQ(tables().type_symbol[12], FixedText<3>());
    EXPECT_EQ(tables().bond.length(), 0);
  }
}

// The other side of the limits above: these are the largest numbers accepted. Zero is accepted as
// well, both as a class, giving the key 000250, and as a type, stored in slot 0.
TEST_F(ParameterFileTest, NumbersAtTheirLimitsAreStored) {
  readText(
      "atom 999 249 X \"last\" 1 1.0 1\n"
      "vdw 250 2.0 0.5\n"
      "bond 250 0 100.0 1.5\n"
      "charge 1000 0.25\n"
      "biotype 1000 CH \"last\" 1000\n"
      "charge 0 0.5\n");
  const ForcefieldTables& t = tables();
  EXPECT_EQ(t.type_class[999], 249);
  EXPECT_EQ(t.vdw_radius[250], 2.0);
  expectEntries(t.bond, {{"000250", {100, 1.5}}}, "BOND");
  EXPECT_EQ(t.type_charge[1000], 0.25);
  EXPECT_EQ(t.type_charge[0], 0.5);
  EXPECT_EQ(t.biotype[1000], 1000);
}

TEST_F(ParameterFileTest, AFullTableStopsTheRun) {
  struct Case {
    std::string record;
    int capacity;
    std::string name;
    // The tables have different types, so each case brings a function that asks the right one for
    // its length. The lambdas capture nothing and therefore convert to plain function pointers.
    int (*length)(const ForcefieldTables&);
  };
  const std::vector<Case> cases = {
      {"vdwpr 1 2 3.0 0.1", 200, "Special VDW Pair", [](const ForcefieldTables& t) { return t.vdwpr.length(); }},
      {"hbond 1 2 3.0 0.1", 200, "Hydrogen Bonding Pair", [](const ForcefieldTables& t) { return t.hbond.length(); }},
      {"bond 1 2 300.0 1.5", 500, "Bond Stretching", [](const ForcefieldTables& t) { return t.bond.length(); }},
      {"bond5 1 2 300.0 1.5", 100, "5-Ring Stretching", [](const ForcefieldTables& t) { return t.bond5.length(); }},
      {"bond4 1 2 300.0 1.5", 100, "4-Ring Stretching", [](const ForcefieldTables& t) { return t.bond4.length(); }},
      {"bond3 1 2 300.0 1.5", 100, "3-Ring Stretching", [](const ForcefieldTables& t) { return t.bond3.length(); }},
      {"electneg 1 2 3 0.1", 500, "Electronegativity",
       [](const ForcefieldTables& t) { return t.electneg.length(); }},
      {"angle 1 2 3 50.0 109.5", 1000, "Bond Angle Bending",
       [](const ForcefieldTables& t) { return t.angle.length(); }},
      {"angle5 1 2 3 50.0 109.5", 200, "5-Ring Angle Bending",
       [](const ForcefieldTables& t) { return t.angle5.length(); }},
      {"angle4 1 2 3 50.0 109.5", 100, "4-Ring Angle Bending",
       [](const ForcefieldTables& t) { return t.angle4.length(); }},
      {"angle3 1 2 3 50.0 109.5", 100, "3-Ring Angle Bending",
       [](const ForcefieldTables& t) { return t.angle3.length(); }},
      {"anglef 1 2 3 20.0 180.0 2.0", 100, "Fourier Angle Bending",
       [](const ForcefieldTables& t) { return t.anglef.length(); }},
      {"ureybrad 1 2 3 30.0 1.5", 200, "Urey-Bradley Interaction",
       [](const ForcefieldTables& t) { return t.ureybrad.length(); }},
      {"improper 1 2 3 4 20.0 0.0", 200, "Improper Dihedral",
       [](const ForcefieldTables& t) { return t.improper.length(); }},
      {"imptors 1 2 3 4 1.0 180.0 2", 200, "Improper Torsion",
       [](const ForcefieldTables& t) { return t.imptors.length(); }},
      {"torsion 1 2 3 4 1.0 0.0 3", 2000, "Torsional Angle",
       [](const ForcefieldTables& t) { return t.torsion.length(); }},
      {"torsion5 1 2 3 4 1.0 0.0 3", 300, "5-Ring Torsional",
       [](const ForcefieldTables& t) { return t.torsion5.length(); }},
      {"torsion4 1 2 3 4 1.0 0.0 3", 100, "4-Ring Torsional",
       [](const ForcefieldTables& t) { return t.torsion4.length(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::string full;
    // Repeating one record is enough to fill a table, because readprm appends a new entry even
    // when the key is already there.
    for (int i = 0; i < c.capacity; ++i) full += c.record + "\n";
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    readText(full);
    EXPECT_EQ(c.length(tables()), c.capacity);
    // A table filled to the last entry is legal and must pass without a message; the second half
    // adds one more record and expects the stop, with the length still at the capacity.
    EXPECT_EQ(log(), "");

    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    EXPECT_THROW(readText(full + c.record + "\n"), FatalStop);
    EXPECT_EQ(c.length(tables()), c.capacity);
    EXPECT_EQ(log(), "\n READPRM  --  Too many " + c.name + " Parameters\n" + kFatalEnd);
  }
}

// The tables are filled first, because the point is that getprm empties them even when the file it
// then reads holds no record.
TEST_F(ParameterFileTest, OnlyCommentsLeaveTheTablesEmpty) {
  readText("bond 1 2 300.0 1.5\ncharge 3 0.5\nforcefield OLD\n");
  write("run.prm", "# nothing but comments\n\n   ! here\n");
  setBase("run");
  vlt::engine::getprm(e());
  const ForcefieldTables& t = tables();
  EXPECT_EQ(t.bond.length(), 0);
  EXPECT_EQ(t.type_charge[3], 0.0);
  EXPECT_EQ(t.forcefield, FixedText<20>());
}

TEST_F(ParameterFileTest, NoneReadsNoFileButEmptiesTheTables) {
  // The first four letters decide, in upper or lower case, so NoneAtAll counts as NONE too. No
  // file is looked for, nothing is prompted and the log stays empty, but old values must still be
  // cleared.
  for (const std::string base : {"none", "NoneAtAll"}) {
    SCOPED_TRACE(base);
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    readText("ureybrad 1 2 3 30.0 1.5\natom 4 4 C \"carbon\" 6 12.0 4\nvdw 2 1.0 0.5\n");
    setBase(base);
    vlt::engine::getprm(e());
    const ForcefieldTables& t = tables();
    EXPECT_EQ(t.ureybrad.length(), 0);
    EXPECT_EQ(t.type_class[4], 0);
    EXPECT_EQ(t.type_symbol[4], FixedText<3>());
    EXPECT_EQ(t.type_description[4], FixedText<20>());
    EXPECT_EQ(t.vdw_radius[2], 0.0);
    EXPECT_EQ(log(), "");
  }
}

TEST_F(ParameterFileTest, NameResolution) {
  write("run.prm", "forcefield RUN\n");
  write("run.prm_2", "forcefield RUN-2\n");
  write("other.prm", "forcefield OTHER\n");
  write("last.prm", "forcefield LAST\n");
  write("args.prm", "forcefield ARGS\n");
  // The host names the file it writes on a line of its own, with a base name
  // of up to 60 characters.
  const std::string long_base = "run_" + std::string(48, 'b') + "_wudata_";
  ASSERT_EQ(long_base.size(), 60u);
  write(long_base + ".prm", "forcefield LONG\n");
  struct Case {
    std::string label;
    std::vector<std::string> keys;
    std::string argument;
    std::string expected;
  };
  // A PARAMETERS line goes before the base name, and the last such line counts. If its file is
  // missing, the command argument is tried next. NONE ends the search at once, so the argument is
  // not used and no force field name is read. Names without an extension get .prm, and for run the
  // file run.prm_2 is taken over run.prm.
  const std::vector<Case> cases = {
      {"base name, highest version", {}, "", "RUN-2"},
      {"PARAMETERS line", {"parameters other"}, "", "OTHER"},
      {"the later PARAMETERS line", {"PARAMETERS other.prm", "verbose", "Parameters last"}, "", "LAST"},
      {"argument when the named file is missing", {"PARAMETERS missing"}, "args", "ARGS"},
      {"PARAMETERS none", {"PARAMETERS none"}, "args", ""},
      {"the host's line with the longest base name", {"parameters          " + long_base + ".prm"}, "", "LONG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine_ = vlt::engine::makeEngine(host_);
    setBase("run");
    setKeys(c.keys);
    if (!c.argument.empty()) {
      e().command_args.count = 1;
      e().command_args.entries[1].assign(c.argument);
    }
    vlt::engine::getprm(e());
    EXPECT_EQ(tables().forcefield, FixedText<20>(c.expected));
  }
}

TEST_F(ParameterFileTest, PromptingGoesOnUntilAFileIsNamed) {
  write("found.prm", "forcefield FOUND\n");
  // A name without a file brings the prompt back, and so does none, which is no way out at this
  // point. Three answers therefore make three prompts in the log, and found ends the loop.
  std::istringstream input("nothere\nnone\nfound\n");
  e().files.setInput(&input);
  setBase("missing");
  openLog();
  vlt::engine::getprm(e());
  EXPECT_EQ(tables().forcefield, FixedText<20>("FOUND"));
  EXPECT_EQ(log(), "\n" + kPrompt + "\n" + kPrompt + "\n" + kPrompt);
}

TEST_F(ParameterFileTest, PromptingEndsWhenTheInputIsExhausted) {
  std::istringstream input("nothere\n");
  e().files.setInput(&input);
  setBase("missing");
  openLog();
  EXPECT_THROW(vlt::engine::getprm(e()), FatalStop);
  // The second prompt meets the end of the input. Without a check for this the loop would go on
  // asking for ever, so the run has to stop with a message.
  EXPECT_EQ(log(), "\n" + kPrompt + "\n" + kPrompt + "\n GETPRM  --  Unable to Find the Potential Parameter File\n" +
                       kFatalEnd);
}

// A bond, angle or torsion reads the same from either end, so both directions must give one key;
// otherwise a lookup would depend on the order in which the atoms are numbered.
TEST(ClassKeys, CanonicalOrder) {
  using vlt::engine::angleKey;
  using vlt::engine::pairKey;
  using vlt::engine::torsionKey;
  using vlt::engine::writtenKey;
  EXPECT_EQ(pairKey(5, 3).view(), "003005");
  EXPECT_EQ(pairKey(3, 5).view(), "003005");
  EXPECT_EQ(pairKey(250, 7).view(), "007250");
  EXPECT_EQ(angleKey(9, 1, 2).view(), "002001009");
  EXPECT_EQ(angleKey(2, 1, 9).view(), "002001009");
  EXPECT_EQ(angleKey(7, 123, 7).view(), "007123007");
  struct Case {
    std::array<int, 4> classes;
    std::string key;
  };
  // The two middle classes decide the direction, the smaller one going first: 5 3 2 9 is turned
  // into 9 2 3 5, although 9 is larger than 5. Only when the middle classes are equal do the outer
  // ones decide, so 4 2 2 1 becomes 1 2 2 4.
  const std::vector<Case> torsions = {
      {{4, 2, 2, 1}, "001002002004"}, {{1, 2, 2, 4}, "001002002004"}, {{1, 2, 3, 4}, "001002003004"},
      {{4, 3, 2, 1}, "001002003004"}, {{5, 3, 2, 9}, "009002003005"}, {{3, 2, 2, 3}, "003002002003"},
      {{8, 1, 9, 2}, "008001009002"}, {{1, 9, 1, 8}, "008001009001"},
  };
  for (const Case& c : torsions) {
    const auto& [a, b, d1, d2] = c.classes;
    EXPECT_EQ(torsionKey(a, b, d1, d2).view(), c.key) << a << " " << b << " " << d1 << " " << d2;
  }
  // writtenKey pads the numbers in the same way but leaves their order alone.
  EXPECT_EQ(writtenKey(9, 1, 2).view(), "009001002");
  EXPECT_EQ(writtenKey(4, 3, 2, 1).view(), "004003002001");
}

// torphase works in place: triples come in as read, in any order, and go out with the values for
// fold n at index n - 1. Folds 3 and 1 with amplitudes 0.5 and 1.5 become 1.5, 0, 0.5.
TEST(TorsionPhases, TriplesBecomeFolds) {
  struct Case {
    std::string label;
    std::array<int, 6> fold;
    vlt::engine::SixFolds amplitude;
    vlt::engine::SixFolds phase;
    vlt::engine::SixFolds expected_amplitude;
    vlt::engine::SixFolds expected_phase;
  };
  // Phases are moved by whole turns into -180 to 180, with both ends allowed: -190 becomes 170,
  // 900.5 becomes -179.5, and both -180 and 180 stay. Fold 0 ends the list, so the triple after it
  // is ignored, whereas a fold such as 7 or -1 is skipped and reading goes on.
  const std::vector<Case> cases = {
      {"folds 1 and 2", {1, 2}, {1.0, 2.0}, {0.0, 180.0}, {1.0, 2.0}, {0.0, 180.0}},
      {"out of order", {3, 1}, {0.5, 1.5}, {10.0, 20.0}, {1.5, 0, 0.5}, {20.0, 0, 10.0}},
      {"phases wrapped", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, {540.0, -190.0, -180.0, 180.0, 900.5, -360.0},
       {1, 1, 1, 1, 1, 1}, {180.0, 170.0, -180.0, 180.0, -179.5, 0.0}},
      {"stops at fold 0", {3, 0, 2}, {0.25, 9.0, 0.75}, {0.0, 9.0, 90.0}, {0, 0, 0.25}, {0, 0, 0}},
      {"later triple wins", {3, 3}, {0.25, 0.5}, {0.0, 180.0}, {0, 0, 0.5}, {0, 0, 180.0}},
      {"folds outside 1..6 ignored", {7, -1, 6}, {1.0, 2.0, 3.0}, {10.0, 20.0, 30.0}, {0, 0, 0, 0, 0, 3.0},
       {0, 0, 0, 0, 0, 30.0}},
      {"nothing given", {}, {}, {}, {}, {}},
  };
  // Taken by copy and not by reference, because torphase overwrites the arrays it is given and the
  // cases are const.
  for (Case c : cases) {
    SCOPED_TRACE(c.label);
    vlt::engine::torphase(c.fold, c.amplitude, c.phase);
    EXPECT_EQ(c.amplitude, c.expected_amplitude);
    EXPECT_EQ(c.phase, c.expected_phase);
  }
}

TEST(TorsionPhases, HugePhasesStillEnd) {
  std::array<int, 6> fold = {1, 2};
  vlt::engine::SixFolds amplitude = {1.0, 1.0};
  // Doubles near 1e30 lie about 1e14 apart, so taking 360 away changes nothing and a loop that did
  // so until the phase fitted would never finish. The exact result has no meaning at this size, so
  // the range is the one thing checked.
  vlt::engine::SixFolds phase = {1.0e30, -1.0e300};
  vlt::engine::torphase(fold, amplitude, phase);
  for (int k = 0; k < 2; ++k) {
    EXPECT_GE(phase[k], -180.0);
    EXPECT_LE(phase[k], 180.0);
  }
}

}  // namespace
