/*
 * Checks that a simulation state written by prtdyn comes back through readdyn, and that missing,
 * damaged or mismatched files stop the run with the right log text. fillState gives one engine a
 * predictable state for prtdyn to write; applySettings prepares a second engine, readdyn fills it
 * from the file, and expectSameState compares the two. The settings must be in place before
 * readdyn runs, because they decide which blocks it looks for. Tests of faults change the file or
 * the settings between writing and reading, and the recording host decides whether a digest
 * follows the records.
 */
#include "engine/setup/restart_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/setup/key_file.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::FileStatus;
using vlt_test::FatalStop;

// The unit number handed to readdyn. When the unit is closed the reader opens the file on it and
// closes it again; when a caller has it open, it stays open.
constexpr int kUnit = 30;
// A fatal stop ends the log with these lines, so the tests append them to the message of the
// particular fault.
const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";
// 12 characters, 48 blanks and 4 digits make a line of 64 columns. The reader takes the digits at
// its end as the frame offset, so 0012 must come back as 12.
const std::string kFrameLine = "1A-2B-3C-4D:" + std::string(48, ' ') + "0012";
// This and the next text are notices, not faults: the run goes on after them, and so kFatalEnd
// does not follow.
const std::string kNoExtend = "\n READDYN  -- No EXTEND data noted, simulation will restart extending data\n";
const std::string kNoCorrelation = "\n READDYN  -- No correlation data noted, simulation will restart correlation data\n";

// Values that D26.16 and D25.16 give back bit for bit: dyadic fractions are
// printed exactly, and a decimal of at most 16 digits with a leading digit
// of 1 to 3 is the nearest 16-digit decimal to its double (half the digit
// spacing, above 1.25e-16 relative, exceeds the half ulp of 1.11e-16).
const std::vector<double> kExact = {1.5,     -0.25,  0.0,    100.25,  0.1,   -12.3456789012, 1.0e-5,
                                    -2.0e-90, 1.25e90, 3.14159265358979, 20.0, 90.0,          -3.0};

// Any other double: the field keeps `digits` significant digits, rounded to
// within half a unit of the last (5 x 10^-digits relative to a mantissa of
// at least 0.1), and reading adds at most half an ulp.
void expectCarried(double written, double read, int digits) {
  // The lookup goes by value, so a derived number that happens to equal a listed one must come
  // back exactly too.
  if (std::find(kExact.begin(), kExact.end(), written) != kExact.end()) {
    EXPECT_EQ(read, written);
    return;
  }
  // For 16 digits and a written value of 2 this allows (5e-16 + 1.12e-16) x 2, about 1.2e-15. The
  // bound scales with the value, as one absolute limit could not serve both 1e-90 and 1e90.
  const double tolerance = (5.0 * std::pow(10.0, -digits) + 1.12e-16) * std::fabs(written);
  EXPECT_NEAR(read, written, tolerance);
}

// Sevenths mostly have endless decimals, so rounding in the file shows. The sign alternates with k
// and the power of ten runs from -4 to 4: k = 14 gives 15 / 7 x 10, about 21.43, and k = 15 gives
// -16 / 7 x 100, about -228.6.
double awkward(int k) {
  const double sign = k % 2 != 0 ? -1.0 : 1.0;
  return sign * (k + 1) / 7.0 * std::pow(10.0, k % 9 - 4);
}

// The exact values first, then values that need all seventeen digits.
class Values {
 public:
  double next() {
    const int k = count_++;
    return k < static_cast<int>(kExact.size()) ? kExact[static_cast<std::size_t>(k)] : awkward(k);
  }

 private:
  // Index of the next value. It only grows, so a sequence starts over only with a new Values
  // object; the first 13 draws come from kExact and awkward takes over at k = 13.
  int count_ = 0;
};

// Selects the optional blocks, for the writer as well as for the reader. samples matters only when
// writing, since the reader learns the number of samples from the file, and octahedron changes the
// volume worked out from the cell.
struct Settings {
  bool piston = false;
  bool extend = false;
  bool correlate = false;
  int samples = 0;
  bool octahedron = false;
};

// Holds what a reader has to know before it opens the file, which is why both engines go through
// it. The base name leads to run.dyn, the atom count is checked against the file, and the switches
// say which blocks to expect. andersen is set throughout, so isobaric alone decides here about the
// piston records.
void applySettings(Engine& s, int atoms, const Settings& o) {
  vlt::engine::basefile(s, "run.xyz");
  s.atom_coordinates.count = atoms;
  s.bath_settings.isobaric = o.piston ? 1 : 0;
  s.bath_settings.andersen = 1;
  s.md_run_state.extend = o.extend ? 1 : 0;
  s.free_energy_state.correlate = o.correlate ? 1 : 0;
  s.periodic_box.octahedron = o.octahedron ? 1 : 0;
}

// The position of a label is also the index of its run sum and run square, so the order is part of
// the file: TOTAL_E(CONS) is row 0 and VOLUME row 13.
const std::array<const char*, 14> kLabels = {"TOTAL_E(CONS)",    "TOTAL_ENERGY",     "POTENTIAL_ENERGY", "KINETIC_ENERGY",
                                             "INTERMOLECULAR",   "TEMPERATURE",      "DH_D(L)(C)",       "DH_D(L)(VDW)",
                                             "H(LAMBDA)",        "EXP(-H(L-DL)_KT)", "EXP(-H(L+DL)_KT)", "PRESSURE",
                                             "DENSITY",          "VOLUME"};

// The order of the draws decides which field gets which value, and a fresh Values makes two fills
// with the same arguments equal. The box takes the first six, so its lengths are 1.5, -0.25 and 0:
// fine for a round trip, but a test of the volume must set its own.
void fillState(Engine& s, int atoms, const Settings& o) {
  applySettings(s, atoms, o);
  s.frame_texts.frame_line.assign(kFrameLine);
  s.title_line.title.assign("run title");
  s.title_line.length = 9;
  Values v;
  for (auto* field : {&s.periodic_box.length, &s.periodic_box.angle}) {
    for (double& value : *field) value = v.next();
  }
  s.bath_settings.piston_pressure = v.next();
  s.bath_settings.volume_velocity = v.next();
  // Atoms count from 1, so element 0 of the per-atom arrays is left alone.
  for (int i = 1; i <= atoms; ++i) {
    const auto a = static_cast<std::size_t>(i);
    s.atom_coordinates.x[a] = v.next();
    s.atom_coordinates.y[a] = v.next();
    s.atom_coordinates.z[a] = v.next();
    for (auto* field : {&s.motion_arrays.velocity, &s.motion_arrays.acceleration,
                        &s.motion_arrays.previous_acceleration}) {
      for (double& value : (*field)[a]) value = v.next();
    }
  }
  auto& md = s.md_run_state;
  for (std::size_t k = 0; k < 14; ++k) {
    s.statistic_labels.label[k].assign(kLabels[k]);
    md.run_sums[k] = v.next() * 1000;
    md.run_squares[k] = v.next() * 1e6;
  }
  md.reassignment_difference = v.next();
  // The file carries the sum of these two, 1000 + 250 = 1250, and the reader stores it as the
  // steps done before.
  md.total_steps_before = 1000;
  md.current_step = 250;
  auto& random = s.random_state;
  random.starting_seed = 12345;
  random.seed = -67890;
  // The two largest magnitudes check the integer columns: with its minus sign the second one takes
  // 11 characters.
  random.seed2 = 2147483647;
  random.last_output = -2147483647;
  // The cast comes before the subtraction, so the entries can be negative: k = 0 gives -5000, and
  // k = 1 gives 93 - 5000 = -4907.
  for (std::size_t k = 0; k < random.table.size(); ++k) random.table[k] = static_cast<int>(k * 1000003 % 99991) - 5000;
  auto& c = s.correlation_data;
  c.stored = o.samples;
  c.sample_count = 250;  // (1000 + 250) / 5, as the run that wrote it counted
  for (auto* row : {&c.sums, &c.squares}) {
    for (double& value : *row) value = v.next();
  }
  for (std::size_t k = 0; k < 5; ++k) {
    for (int i = 0; i < o.samples; ++i) c.samples[k][static_cast<std::size_t>(i)] = v.next();
    // The number of lag rows is (samples - 1) / 2 + 1 in int arithmetic: 7 and 8 samples both give
    // 4 rows, and 0 samples still give one, because -1 / 2 is 0.
    for (int l = 0; l < (o.samples - 1) / 2 + 1; ++l) {
      c.lag_products[k][static_cast<std::size_t>(l)] = v.next();
      c.lag_sums[k][static_cast<std::size_t>(l)] = v.next();
    }
  }
}

// Compares three components for atoms 1 to atoms, with w as written and r as read; the tolerance
// is taken from the written side.
void expectVectors(const vlt::engine::PerAtom<vlt::engine::Vector3>& w, const vlt::engine::PerAtom<vlt::engine::Vector3>& r,
                   int atoms) {
  for (int i = 1; i <= atoms; ++i) {
    for (std::size_t k = 0; k < 3; ++k) expectCarried(w[static_cast<std::size_t>(i)][k], r[static_cast<std::size_t>(i)][k], 16);
  }
}

// Compares the blocks that o names besides the mandatory ones, so o must be the settings the file
// was written with. A block left out of o is not looked at, whatever the reader holds there.
void expectSameState(const Engine& w, const Engine& r, const Settings& o) {
  const int atoms = w.atom_coordinates.count;
  EXPECT_EQ(r.file_names.frame_offset, 12);
  for (std::size_t k = 0; k < 3; ++k) {
    expectCarried(w.periodic_box.length[k], r.periodic_box.length[k], 16);
    expectCarried(w.periodic_box.angle[k], r.periodic_box.angle[k], 16);
  }
  if (o.piston) {
    expectCarried(w.bath_settings.piston_pressure, r.bath_settings.piston_pressure, 16);
    expectCarried(w.bath_settings.volume_velocity, r.bath_settings.volume_velocity, 16);
  }
  for (int i = 1; i <= atoms; ++i) {
    const auto a = static_cast<std::size_t>(i);
    expectCarried(w.atom_coordinates.x[a], r.atom_coordinates.x[a], 16);
    expectCarried(w.atom_coordinates.y[a], r.atom_coordinates.y[a], 16);
    expectCarried(w.atom_coordinates.z[a], r.atom_coordinates.z[a], 16);
  }
  expectVectors(w.motion_arrays.velocity, r.motion_arrays.velocity, atoms);
  expectVectors(w.motion_arrays.acceleration, r.motion_arrays.acceleration, atoms);
  expectVectors(w.motion_arrays.previous_acceleration, r.motion_arrays.previous_acceleration, atoms);
  if (o.extend) {
    for (std::size_t k = 0; k < 14; ++k) {
      EXPECT_EQ(r.statistic_labels.label[k], w.statistic_labels.label[k]);
      expectCarried(w.md_run_state.run_sums[k], r.md_run_state.run_sums[k], 16);
      expectCarried(w.md_run_state.run_squares[k], r.md_run_state.run_squares[k], 16);
    }
    expectCarried(w.md_run_state.reassignment_difference, r.md_run_state.reassignment_difference, 16);
    // The reader does not restore the two step counts of the writer but their sum, 1000 + 250.
    EXPECT_EQ(r.md_run_state.total_steps_before, 1250);
    EXPECT_EQ(r.random_state.starting_seed, w.random_state.starting_seed);
    EXPECT_EQ(r.random_state.seed, w.random_state.seed);
    EXPECT_EQ(r.random_state.seed2, w.random_state.seed2);
    EXPECT_EQ(r.random_state.last_output, w.random_state.last_output);
    EXPECT_EQ(r.random_state.table, w.random_state.table);
  }
  if (o.correlate) {
    const auto& wc = w.correlation_data;
    const auto& rc = r.correlation_data;
    EXPECT_EQ(rc.stored, o.samples);
    EXPECT_EQ(rc.sample_count, 250);
    for (std::size_t k = 0; k < 5; ++k) {
      // The correlation blocks are printed with 14 digits instead of 16, which makes the allowed
      // error about a hundred times larger.
      expectCarried(wc.sums[k], rc.sums[k], 14);
      expectCarried(wc.squares[k], rc.squares[k], 14);
      for (std::size_t i = 0; i < static_cast<std::size_t>(o.samples); ++i) {
        expectCarried(wc.samples[k][i], rc.samples[k][i], 14);
      }
      // The row count is worked out in int and cast afterwards. With 0 samples, unsigned
      // arithmetic would wrap around instead of giving one row.
      for (std::size_t l = 0; l < static_cast<std::size_t>((o.samples - 1) / 2 + 1); ++l) {
        expectCarried(wc.lag_products[k][l], rc.lag_products[k][l], 14);
        expectCarried(wc.lag_sums[k][l], rc.lag_sums[k][l], 14);
      }
    }
  }
}

// Splits at line feeds and drops them. Digest bytes would show up as extra lines, so the tests
// that count lines leave the host without a digest.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs a writing engine beside the fixture's own, so that what is read cannot simply be what was
// still in memory. openLog is called again inside loops, because each round compares the whole log
// with its own message.
class RestartFileTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
  }

  // The state is written by an engine of its own and read into e().
  Engine& writer() {
    // The engine is made on first use and kept for the rest of the test. A later fill with fewer
    // atoms leaves the old ones in the arrays, and only the atom count keeps them out of the file.
    if (!writer_) writer_ = vlt::engine::makeEngine(host_);
    return *writer_;
  }
  // Leaves the result as run.dyn in the test directory, replacing the one from an earlier call.
  void writeRestart(int atoms, const Settings& o) {
    fillState(writer(), atoms, o);
    vlt::engine::prtdyn(writer());
  }
  // The unit left open by an earlier fatal stop is closed first, so that
  // readdyn opens the file itself.
  void readRestart(int atoms, const Settings& o) {
    e().files.close(kUnit);
    applySettings(e(), atoms, o);
    vlt::engine::readdyn(e(), kUnit);
  }

  // Null until writer() is first called.
  std::unique_ptr<Engine> writer_;
};

TEST_F(RestartFileTest, TheLayoutOfASmallFile) {
  auto& s = writer();
  applySettings(s, 1, Settings{.piston = true});
  s.frame_texts.frame_line.assign(kFrameLine);
  s.title_line.title.assign("one");
  s.title_line.length = 3;
  s.periodic_box.length = {20.0, 20.0, 20.0};
  s.periodic_box.angle = {90.0, 90.0, 90.0};
  s.bath_settings.piston_pressure = 1.5;
  s.bath_settings.volume_velocity = -0.25;
  s.atom_coordinates.x[1] = 1.5;
  s.atom_coordinates.y[1] = -0.25;
  s.atom_coordinates.z[1] = 0.0;
  s.motion_arrays.velocity[1] = {100.25, 0.1, -12.3456789012};
  s.motion_arrays.acceleration[1] = {1.0e-5, -2.0e-90, 1.25e90};
  s.motion_arrays.previous_acceleration[1] = {3.14159265358979, 0.0, 0.0};
  vlt::engine::prtdyn(s);

  // The numbers sit three to a line in fields of 26 columns with 16 digits. As the mantissa stays
  // below one, the exponent is one higher than in the source: -2.0e-90 appears as -0.2 with D-89
  // and 1.25e90 as 0.125 with D+91.
  EXPECT_EQ(read("run.dyn"), kFrameLine + "\n"
                                 " Number of Atoms and Title :\n"
                                 "     1  one\n"
                                 " Periodic Box Dimensions :\n"
                                 "    0.2000000000000000D+02    0.2000000000000000D+02    0.2000000000000000D+02\n"
                                 "    0.9000000000000000D+02    0.9000000000000000D+02    0.9000000000000000D+02\n"
                                 " Instantaneous Pressure :\n"
                                 "    0.1500000000000000D+01\n"
                                 " Velocity of Volume :\n"
                                 "   -0.2500000000000000D+00\n"
                                 " Current Atomic Positions :\n"
                                 "    0.1500000000000000D+01   -0.2500000000000000D+00    0.0000000000000000D+00\n"
                                 " Current Atomic Velocities :\n"
                                 "    0.1002500000000000D+03    0.1000000000000000D+00   -0.1234567890120000D+02\n"
                                 " Current Atomic Accelerations :\n"
                                 "    0.1000000000000000D-04   -0.2000000000000000D-89    0.1250000000000000D+91\n"
                                 " Previous Atomic Accelerations :\n"
                                 "    0.3141592653589790D+01    0.0000000000000000D+00    0.0000000000000000D+00\n");
  // Sealed under its pending name, then put in place (no archive here).
  ASSERT_EQ(host_.checksum_names.size(), 1u);
  EXPECT_EQ(host_.checksum_names[0], "run.dyn.new");
  // The name is handed over in a field of 120 characters, 11 for the name and 109 blanks, and the
  // host cuts it at the first blank.
  EXPECT_EQ(host_.checksum_names_padded[0], "run.dyn.new" + std::string(109, ' '));
  EXPECT_FALSE(present("run.dyn.new"));
}

TEST_F(RestartFileTest, TheLayoutOfTheOptionalBlocks) {
  auto& s = writer();
  // Starts from a full state and then overrides the fields whose printed form is compared below.
  // One atom and one sample keep the line numbers easy to work out.
  fillState(s, 1, Settings{.extend = true, .correlate = true, .samples = 1});
  s.md_run_state.run_sums[0] = -100000.0;
  s.md_run_state.run_squares[0] = 10004000.0;
  s.random_state.starting_seed = 12345;
  s.random_state.seed = 67890;
  s.random_state.seed2 = -13;
  s.random_state.last_output = 0;
  s.random_state.table[6] = 7;
  s.md_run_state.reassignment_difference = 0.5;
  s.correlation_data.sums = {1.5, -0.25, 0.0, 100.25, 0.1};
  // An empty title must leave the bare atom count, without the two blanks that otherwise come
  // before the title.
  s.title_line.length = 0;
  vlt::engine::prtdyn(s);

  const std::vector<std::string> lines = linesOf(read("run.dyn"));
  ASSERT_EQ(lines.size(), 14u + 1 + 14 + 1 + 1 + 32 + 2 + 2 + 2 + 3 + 2 + 2 + 2);
  EXPECT_EQ(lines[2], "     1");
  EXPECT_EQ(lines[14], " Saved Thermodynamic Averages:");
  // The label is padded to 20 columns, and the sum and the square follow in 25 columns each.
  EXPECT_EQ(lines[15], "TOTAL_E(CONS)       " "  -0.1000000000000000D+06" "   0.1000400000000000D+08");
  EXPECT_EQ(lines[28].substr(0, 20), "VOLUME              ");
  EXPECT_EQ(lines[29], " Original Seed, Current Seed, Current Seed2, Iy, Current SeedTable:");
  EXPECT_EQ(lines[30], "               12345               67890                 -13                   0");
  EXPECT_EQ(lines[37], "                   7");
  EXPECT_EQ(lines[63], " Saved Reassignment Difference:");
  EXPECT_EQ(lines[64], "   0.5000000000000000D+00");
  EXPECT_EQ(lines[65], " Total Steps:");
  EXPECT_EQ(lines[66], "           1250");
  EXPECT_EQ(lines[67], " Delta t and Total Correlation Points:");
  // The first number is the count of stored samples, the second the count of correlation points,
  // each in 10 columns.
  EXPECT_EQ(lines[68], "         1       250");
  EXPECT_EQ(lines[69], " Sums(2) of Correlation Variables :");
  EXPECT_EQ(lines[70], "  0.15000000000000D+01 -0.25000000000000D+00  0.00000000000000D+00"
                       "  0.10025000000000D+03  0.10000000000000D+00");
  EXPECT_EQ(lines[72], " Values of Correlation Variables :");
  EXPECT_EQ(lines[74], " Product Terms of Correlation Variables :");
  EXPECT_EQ(lines[76], " Sum Terms of Correlation Variables :");
  // Five variables of 22 columns each make 110.
  EXPECT_EQ(lines[77].size(), 110u);
}

TEST_F(RestartFileTest, EveryValueTravelsWithAndWithoutTheDigest) {
  const std::vector<Settings> settings = {
      {},
      {.piston = true},
      {.extend = true},
      {.correlate = true, .samples = 7},
      {.extend = true, .correlate = true, .samples = 0},
      {.piston = true, .extend = true, .correlate = true, .samples = 8},
  };
  for (const bool digest : {false, true}) {
    host_.digest = digest ? vlt_test::sampleDigest() : "";
    for (const Settings& o : settings) {
      SCOPED_TRACE(::testing::Message() << "digest " << digest << " piston " << o.piston << " extend " << o.extend
                                        << " correlate " << o.correlate << " samples " << o.samples);
      writeRestart(4, o);
      const std::string file = read("run.dyn");
      // The file must end in the digest exactly when the host was given one. The size is tested
      // first, since subtracting 32 from a smaller unsigned size would wrap.
      ASSERT_EQ(file.size() >= 32 && file.compare(file.size() - 32, 32, vlt_test::sampleDigest()) == 0, digest);
      readRestart(4, o);
      EXPECT_FALSE(e().files.isOpen(kUnit));
      expectSameState(writer(), e(), o);
      // The flag stays 0 both when the block was found and when it was not asked for.
      EXPECT_EQ(e().md_run_state.no_extend_data, 0);
    }
  }
  // Checked once at the end, as none of the twelve rounds may leave a message.
  EXPECT_EQ(log(), "");
}

TEST_F(RestartFileTest, MissingOptionalBlocksAreReportedAndTheRunGoesOn) {
  // written shapes the file and read shapes the reader's expectations; the last two members are
  // the notices and the flag that follow from the difference.
  struct Case {
    Settings written;
    Settings read;
    std::string log;
    int no_extend_data;
  };
  // In the third case the file does hold correlation data, but the averages before it are missing.
  // Both blocks then count as missing, and the three stored samples are not taken over.
  const std::vector<Case> cases = {
      {{}, {.extend = true}, kNoExtend, 1},
      {{}, {.extend = true, .correlate = true}, kNoExtend + kNoCorrelation, 1},
      {{.correlate = true, .samples = 3}, {.extend = true, .correlate = true}, kNoExtend + kNoCorrelation, 1},
      {{}, {.correlate = true}, kNoCorrelation, 0},
      {{.extend = true}, {.extend = true, .correlate = true}, kNoCorrelation, 0},
  };
  for (const bool digest : {false, true}) {
    host_.digest = digest ? vlt_test::sampleDigest() : "";
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "digest " << digest << " expecting " << c.log);
      writeRestart(2, c.written);
      openLog();
      // Marker values that no file supplies. A block that is missing must leave them as they are,
      // rather than clear them or fill them in part.
      e().md_run_state.run_sums[0] = 42.0;
      e().md_run_state.total_steps_before = 1000;
      e().correlation_data.stored = 17;
      readRestart(2, c.read);
      EXPECT_EQ(log(), c.log);
      EXPECT_EQ(e().md_run_state.no_extend_data, c.no_extend_data);
      EXPECT_FALSE(e().files.isOpen(kUnit));
      if (!c.written.extend) {
        EXPECT_EQ(e().md_run_state.run_sums[0], 42.0);
      }
      EXPECT_EQ(e().correlation_data.stored, 17);
      // The last coordinate of the last atom shows that the mandatory part was still read in full.
      expectCarried(writer().atom_coordinates.z[2], e().atom_coordinates.z[2], 16);
    }
  }
}

// The host's digest follows the last record; when the records stop early
// the reader meets it where data should be, and must not take it for data,
// not even when its bytes spell numbers between NULs.
TEST_F(RestartFileTest, ADigestWhereDataShouldBeIsNoData) {
  // The literal is split because a digit straight after \0 would become part of the octal escape.
  // The explicit length of 6 keeps the NULs, and the 26 zero bytes added next bring it to the 32
  // bytes of a digest.
  std::string numbers("1\0" "2\0" "3\n", 6);
  numbers.append(26, '\0');
  for (const std::string& digest : {vlt_test::sampleDigest(), numbers}) {
    writeRestart(3, {});
    const std::string file = read("run.dyn");
    // The heading with its line feed is 29 characters long, so the digest lands exactly where the
    // velocity record of atom 1 should start.
    const std::size_t cut = file.find(" Current Atomic Velocities :\n") + 29;
    write("run.dyn", file.substr(0, cut) + digest);
    openLog();
    EXPECT_THROW(readRestart(3, {}), FatalStop);
    EXPECT_EQ(log(), "\n READDYN  --  Error in Dynamics Restart File at Atom     1\n" + kFatalEnd);
  }
}

TEST_F(RestartFileTest, RewritingLeavesNothingOfTheLongerFile) {
  host_.digest = vlt_test::sampleDigest();
  writeRestart(6, {.extend = true});
  const std::string longer = read("run.dyn");
  writeRestart(2, {});
  const std::string shorter = read("run.dyn");
  EXPECT_LT(shorter.size(), longer.size());

  // With the old file gone, the same state is written once more to a clean place. Equal bytes then
  // prove that the shorter file above kept no tail of the longer one.
  std::filesystem::remove(path("run.dyn"));
  writeRestart(2, {});
  EXPECT_EQ(read("run.dyn"), shorter);
  EXPECT_EQ(host_.checksum_names, (std::vector<std::string>{"run.dyn.new", "run.dyn.new", "run.dyn.new"}));
}

TEST_F(RestartFileTest, FrameNumberOfTheFrameLineBecomesTheOffset) {
  writeRestart(1, {});
  const std::string first_line = linesOf(read("run.dyn"))[0];
  ASSERT_EQ(first_line.size(), 64u);
  EXPECT_EQ(first_line.substr(60), "0012");
  readRestart(1, {});
  EXPECT_EQ(e().file_names.frame_offset, 12);
}

TEST_F(RestartFileTest, LagBlocksHaveHalfTheSampleRows) {
  struct Case {
    int samples;
    std::size_t rows;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{7, 4}, Case{8, 4}}) {
    writeRestart(1, {.correlate = true, .samples = c.samples});
    const std::vector<std::string> lines = linesOf(read("run.dyn"));
    // Gives the line index of a heading. The difference of two indexes less one is the number of
    // rows between them: with 3 samples the next heading stands 4 lines further on.
    const auto heading = [&](const std::string& text) {
      return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) - lines.begin());
    };
    const std::size_t values = heading(" Values of Correlation Variables :");
    const std::size_t products = heading(" Product Terms of Correlation Variables :");
    const std::size_t sums = heading(" Sum Terms of Correlation Variables :");
    EXPECT_EQ(products - values - 1, static_cast<std::size_t>(c.samples)) << c.samples;
    EXPECT_EQ(sums - products - 1, c.rows) << c.samples;
    EXPECT_EQ(lines.size() - sums - 1, c.rows) << c.samples;
  }
}

TEST_F(RestartFileTest, AnAtomCountThatDiffersStopsTheRun) {
  // One atom too few and one too many, against a file that holds three.
  for (const int atoms : {2, 4}) {
    writeRestart(3, {});
    openLog();
    EXPECT_THROW(readRestart(atoms, {}), FatalStop);
    EXPECT_EQ(log(), "\n READDYN  --  Restart File has Incorrect Number of Atoms\n" + kFatalEnd);
  }
}

TEST_F(RestartFileTest, VolumeComesFromTheCellLengths) {
  for (const bool octahedron : {true, false}) {
    auto& s = writer();
    fillState(s, 1, {});
    // Has to come after fillState, whose third cell length is 0 and would make both volumes 0.
    s.periodic_box.length = {20.0, 20.0, 20.0};
    vlt::engine::prtdyn(s);
    readRestart(1, {.octahedron = octahedron});
    // 20 x 20 x 20 is 8000, and the octahedral cell fills half of that box. These values are exact
    // in a double, so plain equality is enough.
    EXPECT_EQ(e().bath_settings.volume, octahedron ? 4000.0 : 8000.0);
  }
}

TEST_F(RestartFileTest, WithoutARestartFileTheRunStops) {
  // Only the base name is needed here, as the search for the file comes before the settings
  // matter.
  vlt::engine::basefile(e(), "run.xyz");
  EXPECT_THROW(vlt::engine::readdyn(e(), kUnit), FatalStop);
  EXPECT_EQ(log(), "\n READDYN  --  Unable to Find the Dynamics Restart File\n" + kFatalEnd);
}

TEST_F(RestartFileTest, ReaderTakesTheHighestVersionAndLeavesACallersUnitOpen) {
  writeRestart(2, {});
  std::filesystem::rename(path("run.dyn"), path("run.dyn_2"));
  // A decoy under the plain name: had the reader chosen it over run.dyn_2, the bad content would
  // have stopped the run.
  write("run.dyn", "not a restart file\n");
  readRestart(2, {});
  expectSameState(writer(), e(), {});

  // Here the caller opens the unit first, so readdyn must read from it as it stands and leave the
  // closing to the caller.
  ASSERT_TRUE(e().files.open(kUnit, "run.dyn_2", FileStatus::old_file));
  vlt::engine::readdyn(e(), kUnit);
  EXPECT_TRUE(e().files.isOpen(kUnit));
}

TEST_F(RestartFileTest, CorrelationPointsMustMatchTheSteps) {
  auto& s = writer();
  fillState(s, 1, {.extend = true, .correlate = true, .samples = 2});
  // At one point per five steps, 1250 steps call for 250 points, so 249 does not fit. The reader
  // is asked for the extend block as well, which brings in the step total.
  s.correlation_data.sample_count = 249;
  vlt::engine::prtdyn(s);
  EXPECT_THROW(readRestart(1, {.extend = true, .correlate = true}), FatalStop);
  EXPECT_EQ(log(), "\n READDYN  --  Old correlation data not compatible with current data\n" + kFatalEnd);
}

TEST_F(RestartFileTest, FaultyRecordsStopTheRunWithTheCountReached) {
  struct Case {
    std::string from;  // the record replaced by a faulty one
    int skip;          // records after it
    std::string atom;
  };
  // The number in the message is the row reached in the current block, whatever the text calls it.
  // The fifth row of averages gives 5 although the file has three atoms, and records outside a
  // counted loop, such as the box or the seeds, give 0.
  const std::vector<Case> cases = {
      {" Number of Atoms and Title :", 1, "     0"},
      {" Periodic Box Dimensions :", 2, "     0"},
      {" Current Atomic Positions :", 1, "     1"},
      {" Current Atomic Accelerations :", 3, "     3"},
      {" Saved Thermodynamic Averages:", 5, "     5"},
      {" Original Seed, Current Seed, Current Seed2, Iy, Current SeedTable:", 1, "     0"},
      {" Values of Correlation Variables :", 2, "     2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // Written anew for each case, since the round before left a spoiled file behind.
    writeRestart(3, {.extend = true, .correlate = true, .samples = 3});
    std::vector<std::string> lines = linesOf(read("run.dyn"));
    const auto at = std::find(lines.begin(), lines.end(), c.from);
    // Guards the line below, which would step past the end of the vector if the heading were not
    // there.
    ASSERT_NE(at, lines.end());
    *(at + c.skip) = "    0.1D+01  bad";
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    write("run.dyn", file);
    openLog();
    EXPECT_THROW(readRestart(3, {.extend = true, .correlate = true}), FatalStop);
    EXPECT_EQ(log(), "\n READDYN  --  Error in Dynamics Restart File at Atom" + c.atom + "\n" + kFatalEnd);
  }
}

TEST_F(RestartFileTest, APistonBlockThatIsNotThereIsAFaultOfTheFile) {
  writeRestart(1, {});
  // Unlike the extend and correlation blocks, piston records cannot be left out with a mere
  // notice. They come before the positions, so the count is still 0.
  EXPECT_THROW(readRestart(1, {.piston = true}), FatalStop);
  EXPECT_EQ(log(), "\n READDYN  --  Error in Dynamics Restart File at Atom     0\n" + kFatalEnd);
}

TEST_F(RestartFileTest, SampleCountsBeyondTheCapacityCannotBeRead) {
  writeRestart(1, {.correlate = true, .samples = 1});
  std::vector<std::string> lines = linesOf(read("run.dyn"));
  const auto at = std::find(lines.begin(), lines.end(), " Delta t and Total Correlation Points:");
  ASSERT_NE(at, lines.end());
  *(at + 1) = "     10001       250";
  std::string file;
  for (const std::string& line : lines) file += line + "\n";
  write("run.dyn", file);
  // The count of 0 in the message shows that the run stops at this record, before a sample row has
  // been counted.
  EXPECT_THROW(readRestart(1, {.correlate = true}), FatalStop);
  EXPECT_EQ(log(), "\n READDYN  --  Error in Dynamics Restart File at Atom     0\n" + kFatalEnd);
}

}  // namespace

namespace {

// Values whose exponent needs three digits are written without the exponent
// letter; they must come back all the same.
TEST_F(RestartFileTest, ThreeDigitExponentsComeBack) {
  fillState(writer(), 2, {});
  // Set after the fill, which would overwrite them. With the mantissa below one they print with
  // the exponents +101 and -100, where the sign alone separates mantissa and exponent.
  writer().atom_coordinates.x[1] = 1.25e100;
  writer().motion_arrays.velocity[2][1] = -3.0e-101;
  vlt::engine::prtdyn(writer());
  readRestart(2, {});
  EXPECT_EQ(e().atom_coordinates.x[1], 1.25e100);
  // The limit is about 3.3e-16 of the value, a little over one unit in the sixteenth digit.
  EXPECT_NEAR(e().motion_arrays.velocity[2][1], -3.0e-101, 1e-116);
}

}  // namespace

namespace {

// A restart file that cannot be written is never handed to the host to seal.
// A restart file that cannot be written is never sealed, and the one in
// place stays: the run stops as a file error, not as a faulty unit.
TEST_F(RestartFileTest, AnUnwritableRestartFileIsNotSealedAndTheCheckpointStays) {
  write("run.dyn", "the checkpoint\n");
  // A directory that already has the pending name keeps the file from being opened for writing,
  // without any need to change permissions.
  std::filesystem::create_directory(path("run.dyn.new"));
  fillState(writer(), 2, {});
  // The host throws a different type for each kind of stop, so this also tells a file error from a
  // faulty unit.
  EXPECT_THROW(vlt::engine::prtdyn(writer()), vlt_test::FileErrorStop);
  EXPECT_TRUE(host_.checksum_names.empty());
  EXPECT_EQ(host_.faulty_reports, 0);
  EXPECT_EQ(read("run.dyn"), "the checkpoint\n");
}

}  // namespace
