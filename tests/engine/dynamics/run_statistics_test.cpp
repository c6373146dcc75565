/*
 * Feeds mdstat invented energies one step at a time and compares the log text, the summary file
 * run.bed and the stored correlation data with values worked out by hand. Each step first writes
 * its number and any special inputs into the engine, then calls mdstat, which keeps its running
 * sums there. The closing table and the summary belong to the step whose number equals run_steps,
 * so that count must be set before the first step. Tests that loop over cases build a new engine
 * and call SetUp again, because sums, labels and settings would otherwise carry over.
 */
#include "engine/dynamics/run_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/key_file.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt_test::FatalStop;

// The text is 11 characters padded with 49 blanks to 60, so the four-digit frame number appended
// by the code under test starts at column 61.
const std::string kHeader = "WU-17:gen-3" + std::string(49, ' ');
constexpr double kDt = 0.001;  // ps

// The order matters: a label's index is the index of its statistic in the running sums, and the
// summary lists its averages in the same order. Index 3 is the one a later test spoils.
constexpr std::array<std::string_view, 14> kLabels = {
    "TOTAL_E(CONS)",    "TOTAL_ENERGY", "POTENTIAL_ENERGY", "KINETIC_ENERGY", "INTERMOLECULAR",
    "TEMPERATURE",      "DH_D(L)(C)",   "DH_D(L)(VDW)",     "H(LAMBDA)",      "EXP(-H(L-DL)_KT)",
    "EXP(-H(L+DL)_KT)", "PRESSURE",     "DENSITY",          "VOLUME"};

// A newline at the very end of the text adds no empty element, so back() is the last written row
// and distances to end() count real lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines from the first that starts with `first`, `count` of them.
std::string excerpt(const std::string& text, std::string_view first, std::size_t count) {
  const std::vector<std::string> all = lines(text);
  std::string out;
  // Only the first match is used. If nothing matches, the result is empty and the comparison
  // fails; if the text ends early, fewer lines come back. A test can therefore ask for one line
  // more than it expects to show that nothing follows.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].starts_with(first)) continue;
    for (std::size_t k = i; k < i + count && k < all.size(); ++k) out += all[k] + "\n";
    break;
  }
  return out;
}

// Holds the common setup and the ways of driving mdstat: one step, a whole run, or a run with a
// prescribed series. Everything they change lives in the engine, so a test may override any
// setting between SetUp and its first step.
class RunStatisticsTest : public vlt_test::EngineFixture {
 protected:
  // Three atoms in one molecule, a frame every two steps.
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
    // The base name is taken from this file name, which is why the summary is read back as
    // run.bed.
    vlt::engine::basefile(e(), "run.xyz");
    e().atom_coordinates.count = 3;
    e().molecule_lists.count = 1;
    e().frame_texts.header.assign(kHeader);
    // Frame numbers are the step divided by this interval, so a run of 4 steps ends on frame 0002.
    e().md_run_state.save_interval = 2;
    // Longer than most runs here, so no period table closes and the log holds just the final one
    // unless a test lowers the period.
    e().md_run_state.stat_period = 100;
    for (std::size_t k = 0; k < kLabels.size(); ++k) e().statistic_labels.label[k].assign(kLabels[k]);
  }

  // Steps alternate between kinetic 2, potential -10, 300 K and kinetic 4,
  // potential -12, 310 K: a total of -8 throughout.
  void step(int s, double pressure = 0) {
    // mdstat takes the step number from the engine and not as an argument, so it has to be stored
    // before the call. This also lets a test jump straight to a late step.
    e().md_run_state.current_step = s;
    const bool odd = s % 2 != 0;
    vlt::engine::mdstat(e(), kDt, -8.0, odd ? -10.0 : -12.0, odd ? 2.0 : 4.0, odd ? 300.0 : 310.0, pressure);
  }
  void run(int steps) {
    // Set before the loop because reaching this step is what triggers the final table and the
    // summary; a test that calls step alone with a larger run_steps gets neither.
    e().md_run_state.run_steps = steps;
    for (int s = 1; s <= steps; ++s) step(s);
  }

  // CORRELATE on without free-energy terms: the first series takes the
  // given samples (one every five steps), the others stay constant.
  void correlatedRun(const std::vector<double>& samples, int steps) {
    e().free_energy_state.correlate = 1;
    // A sample is taken at each multiple of 5, so steps 1 to 5 all carry sample 0, which is read
    // at step 5, and steps 6 to 10 carry sample 1, read at step 10.
    e().correlation_data.bedfile_skip = 5;
    e().md_run_state.run_steps = steps;
    for (int s = 1; s <= steps; ++s) {
      const auto sample = static_cast<std::size_t>((s - 1) / 5);
      // Steps past the last sample get 0.0 instead of reading beyond the vector: with 4 samples
      // and 23 steps, steps 21 to 23 would index sample 4.
      e().free_energy_state.more_accumulators[0] = sample < samples.size() ? samples[sample] : 0.0;
      step(s);
    }
  }
};

// Averages of one odd and one even step: potential (-10 - 12) / 2 = -11 with a root mean square
// deviation of 1, temperature 305 with 5. The conserved energy is the total of -8 plus a
// reassignment difference of 0.5. Equal numbers of odd and even steps give the same lines, so they
// serve for two steps and for four.
const std::string kTwoStepLines =
    " Total E(conserved)          -7.5000 Kcal/mole   (+/-   0.0000)\n"
    " Total Energy                -8.0000 Kcal/mole   (+/-   0.0000)\n"
    " Potential Energy           -11.0000 Kcal/mole   (+/-   1.0000)\n"
    " Kinetic Energy               3.0000 Kcal/mole   (+/-   1.0000)\n"
    " Temperature                  305.00 Kelvin      (+/-     5.00)\n";

// With a period of 2, tables close at steps 2 and 4, and the final table over all four steps
// follows the second one. The log is compared whole, so an extra or missing blank line also fails.
TEST_F(RunStatisticsTest, PeriodAndRunTablesAverageTheirSteps) {
  e().md_run_state.stat_period = 2;
  e().md_run_state.reassignment_difference = 0.5;
  run(4);
  EXPECT_EQ(log(),
            "\n"
            " Values over the last        2 out of       2 Dynamics Steps\n"
            "\n"
            " Cumulative Time              0.0020 Picosecond\n" +
                kTwoStepLines +
                "\n"
                " Values over the last        2 out of       4 Dynamics Steps\n"
                "\n"
                " Cumulative Time              0.0040 Picosecond\n" +
                kTwoStepLines +
                "\n"
                " Final Values over the last        4 out of       4 Dynamics Steps\n"
                "\n"
                " Cumulative Time              0.0040 Picosecond\n" +
                kTwoStepLines);
}

TEST_F(RunStatisticsTest, PeriodTablesCloseOnlyOnWholePeriods) {
  struct Case {
    int period;
    int steps;
    std::vector<std::string> headers;
  };
  // In the first case the last 50 of 250 steps fill no period and appear only in the final table.
  // In the second, a period of 1 closes a table at every step, including the last, which is then
  // followed by the final table.
  const std::vector<Case> cases = {
      {100,
       250,
       {" Values over the last      100 out of     100 Dynamics Steps",
        " Values over the last      100 out of     200 Dynamics Steps",
        " Final Values over the last      250 out of     250 Dynamics Steps"}},
      {1,
       3,
       {" Values over the last        1 out of       1 Dynamics Steps",
        " Values over the last        1 out of       2 Dynamics Steps",
        " Values over the last        1 out of       3 Dynamics Steps",
        " Final Values over the last        3 out of       3 Dynamics Steps"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    engine_ = vlt::engine::makeEngine(host_);
    SetUp();
    e().md_run_state.stat_period = c.period;
    run(c.steps);
    const std::string text = log();
    std::vector<std::string> headers;
    for (const std::string& line : lines(text)) {
      if (line.find("Values over the last") != std::string::npos) headers.push_back(line);
    }
    EXPECT_EQ(headers, c.headers);
    // This also shows that the period sums restart: had step 1 leaked in, the potential would read
    // -11 with a spread of 1 instead of -12 with 0. No reassignment difference is set here, so the
    // conserved energy equals the total.
    if (c.period == 1) {
      // A table over step 2 alone: no spread.
      EXPECT_EQ(excerpt(text, " Values over the last        1 out of       2", 9),
                " Values over the last        1 out of       2 Dynamics Steps\n"
                "\n"
                " Cumulative Time              0.0020 Picosecond\n"
                " Total E(conserved)          -8.0000 Kcal/mole   (+/-   0.0000)\n"
                " Total Energy                -8.0000 Kcal/mole   (+/-   0.0000)\n"
                " Potential Energy           -12.0000 Kcal/mole   (+/-   0.0000)\n"
                " Kinetic Energy               4.0000 Kcal/mole   (+/-   0.0000)\n"
                " Temperature                  310.00 Kelvin      (+/-     0.00)\n"
                "\n");
    }
  }
}

TEST_F(RunStatisticsTest, ExtendedRunContinuesTheAveragesOfEarlierSteps) {
  // 1000 earlier steps at a total of -8 with a spread of 2.
  vlt::engine::MdRunState& state = e().md_run_state;
  state.extend = 1;
  state.total_steps_before = 1000;
  // Sums and sums of squares are restored, not averages: 1000 x -8 = -8000.
  state.run_sums[0] = state.run_sums[1] = -8000.0;
  state.run_squares[0] = 64000.0;
  // Only the second statistic has a spread: 68000 / 1000 - 64 = 4, whose root is 2, while 64000 /
  // 1000 - 64 = 0 for the first. Four more steps at -8 give 68256 / 1004 - 64 = 3.984, hence the
  // 1.9960 expected below.
  state.run_squares[1] = 68000.0;
  run(4);
  EXPECT_EQ(excerpt(log(), " Final Values", 5),
            " Final Values over the last     1004 out of    1004 Dynamics Steps\n"
            "\n"
            " Cumulative Time              1.0040 Picosecond\n"
            " Total E(conserved)          -8.0000 Kcal/mole   (+/-   0.0000)\n"
            " Total Energy                -8.0000 Kcal/mole   (+/-   1.9960)\n");
  // The total step count includes the 1000 earlier steps, as does the cumulative time of 1.0040
  // ps.
  EXPECT_NE(read("run.bed").find("\nTotNStep                       1004\n"), std::string::npos);
}

TEST_F(RunStatisticsTest, ExtendedRunRefusesRestartLabelsThatAreNotItsOwn) {
  struct Case {
    int restarted;
    int no_extend_data;
    bool stops;
  };
  // The label check stops the run only when it extends a restarted one and no_extend_data is off.
  // Changing either of those flags lets the step go through.
  for (const Case c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.restarted << c.no_extend_data);
    engine_ = vlt::engine::makeEngine(host_);
    SetUp();
    e().md_run_state.extend = 1;
    e().md_run_state.restarted = c.restarted;
    e().md_run_state.no_extend_data = c.no_extend_data;
    e().md_run_state.run_steps = 4;
    // One label with a different ending is enough to count as foreign.
    e().statistic_labels.label[3].assign("KINETIC_ENERGIES");
    if (c.stops) {
      EXPECT_THROW(step(1), FatalStop);
      EXPECT_TRUE(log().starts_with("\n MDSTAT  --  Restart File has Incorrect Thermodynamic Average Terms\n"));
    } else {
      EXPECT_NO_THROW(step(1));
      // When the labels are not checked they are overwritten with the engine's own, so the foreign
      // text does not survive the first step.
      EXPECT_EQ(e().statistic_labels.label[3].str(), "KINETIC_ENERGY");
    }
  }
}

TEST_F(RunStatisticsTest, SummaryOfAPlainRunReplacesAnEarlierOneAndIsSealed) {
  // The earlier file is 4022 bytes, longer than the new summary. Comparing the whole file below
  // therefore proves that no old text is left behind the new end.
  write("run.bed", std::string(20, 'x') + "\n" + std::string(4000, 'y') + "\n");
  // The host supplies this digest when asked for a checksum, and the summary must end with it.
  host_.digest = vlt_test::sampleDigest();
  e().md_run_state.reassignment_difference = 0.5;
  e().random_state.starting_seed = 12345;
  e().cutoff_settings.charge_cutoff = 9.0;
  e().cutoff_settings.charge_taper = 6.5;
  // The two temperature rows of the summary go with this switch; the piston run in the next test
  // leaves it unset and has none.
  e().bath_settings.isothermal = 1;
  e().bath_settings.target_temperature = 300.0;
  e().bath_settings.tau_temperature = 0.1;
  run(4);

  // The final energies are those of step 4, an even step with potential -12, while the averages
  // cover all four steps and give -11. The second column is the spread. The frame number in the
  // first line is 4 / 2 = 2.
  EXPECT_EQ(read("run.bed"),
            "WU-17:gen-3                                                 0002\n"
            "VDate_Mon_Apr__8_11:55:42_PDT_2002\n"
            "RunVariables\n"
            "SetNStep                          4\n"
            "TotNStep                          4\n"
            "SetTimeStep                 0.00100\n"
            "RandomSeed                    12345\n"
            "SolventModel               EXPLICIT\n"
            "CutOff                        9.000\n"
            "CutTaper                      6.500\n"
            "SetTemperature              300.000\n"
            "SetTauTemp                    0.100\n"
            "FinalState\n"
            "FinalPotentialEnergy           -12.000000\n"
            "FinalTotalEnergy                -8.000000\n"
            "RunAverages\n"
            "Total_E(cons)          -0.7500000000000000D+01          0.0000000000000000D+00\n"
            "Total_Energy           -0.8000000000000000D+01          0.0000000000000000D+00\n"
            "Potential_Energy       -0.1100000000000000D+02          0.1000000000000000D+01\n"
            "Kinetic_Energy          0.3000000000000000D+01          0.1000000000000000D+01\n"
            "Intermolecular          0.0000000000000000D+00          0.0000000000000000D+00\n"
            "Temperature             0.3050000000000000D+03          0.5000000000000000D+01\n" +
                vlt_test::sampleDigest());
  EXPECT_EQ(host_.checksum_names, (std::vector<std::string>{"run.bed"}));
  // The host also sees the name in its fixed-width form: 7 characters and 113 blanks make 120.
  EXPECT_EQ(host_.checksum_names_padded[0], "run.bed" + std::string(113, ' '));
  // The host's statistics hook is called once per step, not once per table.
  EXPECT_EQ(host_.statistics_calls, 4);
}

TEST_F(RunStatisticsTest, SummaryOfAPistonFreeEnergyRunRecordsItsSettings) {
  vlt::engine::Engine& s = e();
  s.bath_settings.isobaric = 1;
  s.bath_settings.volume = 27000.0;
  s.periodic_box.use_box = 1;
  // Reference and current lengths differ on purpose: the SetXAxis group reports the first, the
  // +A-AXIS group the second, printed with enough decimals to show the nearest double to 30.1.
  s.periodic_box.reference_length = {30.0, 30.0, 30.0};
  s.periodic_box.length = {30.1, 30.1, 30.1};
  s.free_energy_state.mutation = 1;
  // The couplings lie in groups of four, first the values, then the minus states, then the plus
  // states. Elements 0, 4 and 8 are thus the three entries of C_in and form the first triple in
  // the summary; the other triples show what a new engine holds.
  s.free_energy_state.coupling[0] = 0.5;
  s.free_energy_state.coupling[4] = 0.45;
  s.free_energy_state.coupling[8] = 0.55;
  s.mutation_ranges.last_atom[0] = 3;
  s.free_energy_state.correlate = 1;
  s.correlation_data.bedfile_skip = 5;
  // Five steps end on a sample step, and on an odd one, so the final potential is -10.
  run(5);

  const std::string summary = read("run.bed");
  EXPECT_EQ(excerpt(summary, "RunVariables", 32),
            "RunVariables\n"
            "SetNStep                          5\n"
            "TotNStep                          5\n"
            "SetTimeStep                 0.00100\n"
            "RandomSeed                        0\n"
            "SolventModel               EXPLICIT\n"
            "SetPressure                   1.000\n"
            "SetPistonMass            0.00200000\n"
            "SetXAxis                  30.000000\n"
            "SetYAxis                  30.000000\n"
            "SetZAxis                  30.000000\n"
            "Lambda:C_in,C_out,VDW_in,VDW_out\n"
            "SetLambda                     0.500\n"
            "SetLambdaMinus                0.450\n"
            "SetLambdaPlus                 0.550\n"
            "SetLambda                     0.000\n"
            "SetLambdaMinus                0.000\n"
            "SetLambdaPlus                 0.000\n"
            "SetLambda                     1.000\n"
            "SetLambdaMinus                1.000\n"
            "SetLambdaPlus                 1.000\n"
            "SetLambda                     0.000\n"
            "SetLambdaMinus                0.000\n"
            "SetLambdaPlus                 0.000\n"
            "MutateIn                          3\n"
            "MutateOut                         0\n"
            "BedfileCorrSkip                   5\n"
            "FinalState\n"
            "+A-AXIS              30.1000000000000014\n"
            "+B-AXIS              30.1000000000000014\n"
            "+C-AXIS              30.1000000000000014\n"
            "FinalPotentialEnergy           -10.000000\n");
  std::vector<std::string> keys;
  const std::vector<std::string> all = lines(summary);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != "RunAverages") continue;
    // Takes the 14 rows after the heading and keeps their 20-character names, since only the
    // choice and order of rows matter here. The plain run above writes just the first six of them.
    for (std::size_t k = i + 1; k < i + 15 && k < all.size(); ++k) keys.push_back(all[k].substr(0, 20));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Total_E(cons)       ", "Total_Energy        ", "Potential_Energy    ",
                                            "Kinetic_Energy      ", "Intermolecular      ", "Temperature         ",
                                            "dH_d(l)(c)          ", "dH_d(l)(vdw)        ", "H(lambda)           ",
                                            "Exp(-H(L-dL)_kt)    ", "Exp(-H(L+dL)_kt)    ", "Pressure            ",
                                            "Density             ", "Volume              "}));
  // A single sample has no spread, so its correlation time is zero.
  EXPECT_NE(summary.find("\nCorrTime:5:volr            0.000000\n"), std::string::npos);
  // The sample spacing is written as time: 5 steps x 0.001 ps.
  EXPECT_NE(summary.find("\nSkipTerm:  0.005000\n"), std::string::npos);
}

TEST_F(RunStatisticsTest, FreeEnergyExponentialsUseTheBathTemperatureWhenThereIsOne) {
  struct Case {
    double bath;
    std::string minus, plus;
  };
  // exp(b (E - H)) with b = 1 / (R T): E - H = -0.2 and +0.1 kcal/mol.
  // Without a bath the steps at 300 K and 310 K each use their own T.
  const std::vector<Case> cases = {
      {300.0, " Exp(-H(L-dL)/kt)        0.71499E+00 Pure #   (+/- 0.00000E+00)",
       " Exp(-H(L+dL)/kt)        0.11826E+01 Pure #   (+/- 0.00000E+00)"},
      {0.0, " Exp(-H(L-dL)/kt)        0.71888E+00 Pure #   (+/- 0.38899E-02)",
       " Exp(-H(L+dL)/kt)        0.11794E+01 Pure #   (+/- 0.31910E-02)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bath);
    engine_ = vlt::engine::makeEngine(host_);
    SetUp();
    e().bath_settings.target_temperature = c.bath;
    e().free_energy_state.mutation = 1;
    e().free_energy_state.accumulators = {-5.0, -4.9, -5.2};  // H, upper state, lower state
    e().free_energy_state.more_accumulators = {0.25, -0.125};
    // One step at 300 K and one at 310 K. For the lower state these give exp(-0.2 b) = 0.7150 and
    // 0.7228, so without a bath the mean is 0.7189 with a spread of 0.0039. With a bath at 300 K
    // both steps give 0.7150 and the spread vanishes.
    run(2);
    const std::string table = excerpt(log(), " Final Values", 14);
    EXPECT_NE(table.find(" dH/d(l)(c)                   0.2500 Kcal/mole   (+/-   0.0000)\n"), std::string::npos);
    EXPECT_NE(table.find(" dH/d(l)(v)                  -0.1250 Kcal/mole   (+/-   0.0000)\n"), std::string::npos);
    EXPECT_NE(table.find(" H(lambda)                   -5.0000 Kcal/mole   (+/-   0.0000)\n"), std::string::npos);
    EXPECT_NE(table.find(c.minus + "\n"), std::string::npos) << table;
    EXPECT_NE(table.find(c.plus + "\n"), std::string::npos);
  }
}

TEST_F(RunStatisticsTest, VerboseLineFollowsTheEnsemble) {
  e().output_switches.verbose = 1;
  // Step 4 is not the last of 10, so the log holds the verbose line and no table.
  e().md_run_state.run_steps = 10;
  step(4);
  EXPECT_EQ(log(), "         4       -8.0000      -12.0000      4.0000     310.00\n");

  engine_ = vlt::engine::makeEngine(host_);
  SetUp();
  e().output_switches.verbose = 1;
  e().md_run_state.run_steps = 10;
  e().md_run_state.reassignment_difference = 0.5;
  e().bath_settings.isobaric = 1;
  // The pressure-run line prints the cube root of the volume, here 30.
  e().bath_settings.volume = 27000.0;
  e().bath_settings.target_temperature = 300.0;
  e().free_energy_state.mutation = 1;
  e().free_energy_state.accumulators = {-5.0, -4.9, -5.2};
  e().free_energy_state.more_accumulators = {0.25, -0.125};
  // The step itself runs at 310 K, yet the exponentials in the line are those for 300 K, because a
  // target temperature is set.
  step(4, 1.5);
  EXPECT_EQ(log(),
            "         4       -7.5000       -8.0000      -12.0000        4.0000     310.00       1.50  30.00000"
            "    -5.00000     0.25000    -0.12500   0.714992E+00   0.118263E+01\n");
}

TEST_F(RunStatisticsTest, FrameLineKeepsFourCharactersOfTheFrameNumber) {
  e().md_run_state.run_steps = 100;
  e().md_run_state.save_interval = 1;
  // Frame 5 / 1 + 12340 = 12345 has five digits, and the field keeps the leading four.
  e().file_names.frame_offset = 12340;
  step(5);
  EXPECT_EQ(e().frame_texts.frame_line.str(), kHeader + "1234");
  e().file_names.frame_offset = 0;
  e().md_run_state.save_interval = 2;
  // Step 17 lies between two saves; the division drops the remainder, so 17 / 2 gives frame 8,
  // padded with zeros.
  step(17);
  EXPECT_EQ(e().frame_texts.frame_line.str(), kHeader + "0008");
}

TEST_F(RunStatisticsTest, CorrelationTimesOfKnownSeries) {
  struct Case {
    std::string name;
    std::vector<double> samples;
    double time;  // ps, with samples 10 steps of 0.001 ps apart per lag
    double average;
    double variance;
  };
  // Lags are two samples apart. An alternating series is fully correlated at
  // every lag: a trapezoid over lags 0..3 gives 3 intervals. 0 0 0 1 0 1
  // correlates 1, 0.5, -0.25: trapezoid 0.75. 0 0 2 0 1 correlates 1,
  // 0.041667, -0.375: the trapezoid ends at lag 1 and only the tail to the
  // first negative lag is left, 0.05 intervals.
  const std::vector<Case> cases = {
      {"constant", {2, 2, 2, 2}, 0.0, 2.0, 0.0},
      {"alternating", {1, -1, 1, -1, 1, -1, 1, -1}, 0.03, 0.0, 1.0},
      {"half", {0, 0, 0, 1, 0, 1}, 0.0075, 1.0 / 3, 2.0 / 9},
      {"tail", {0, 0, 2, 0, 1}, 0.0005000000074505806, 0.6, 0.64},
  };
  // For the series named half, the deviations from the mean 1/3, multiplied two samples apart, are
  // 1/9, -2/9, 1/9 and 4/9. Their average of 1/9 over the variance 2/9 gives the 0.5 at lag 1. One
  // lag is 0.01 ps, so 0.75 intervals become 0.0075 ps.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_ = vlt::engine::makeEngine(host_);
    SetUp();
    // The length is a multiple of 5 so that the run ends on a sample step, without which no times
    // are computed.
    correlatedRun(c.samples, 5 * static_cast<int>(c.samples.size()));
    const vlt::engine::CorrelationData& data = e().correlation_data;
    EXPECT_EQ(data.sample_count, static_cast<int>(c.samples.size()));
    EXPECT_NEAR(data.times[0], c.time, 1e-12);
    EXPECT_NEAR(data.averages[0], c.average, 1e-12);
    EXPECT_NEAR(data.variances[0], c.variance, 1e-12);
    // The other series stand still: no spread, no correlation time.
    for (std::size_t k = 1; k < 5; ++k) {
      EXPECT_EQ(data.times[k], 0.0);
      EXPECT_EQ(data.variances[k], 0.0);
    }
  }
}

TEST_F(RunStatisticsTest, CorrelationAnalysisIsLoggedAndSummarised) {
  correlatedRun({1, -1, 1, -1, 1, -1, 1, -1}, 40);
  const std::string text = log();
  // Eight samples give lags 0 to 3. The four constant series print 0 even at lag 0, where a
  // varying series prints 1, because they have no variance to divide by.
  EXPECT_EQ(excerpt(text, " Correlation Times:", 7),
            " Correlation Times:\n"
            "           5    0.030000    0.000000    0.000000    0.000000    0.000000\n"
            " Autocorrelation Functions :\n"
            "      0.0000  1.0000  0.0000  0.0000  0.0000  0.0000\n"
            "      0.0100  1.0000  0.0000  0.0000  0.0000  0.0000\n"
            "      0.0200  1.0000  0.0000  0.0000  0.0000  0.0000\n"
            "      0.0300  1.0000  0.0000  0.0000  0.0000  0.0000\n");
  // There are 24 lines from here to the end; asking for 25 shows that the sample rows close the
  // file. The exponentials are 1 because no energy difference is set. Negative values drop the
  // zero before the point to keep the column width.
  EXPECT_EQ(excerpt(read("run.bed"), "CorrTime:1", 25),
            "CorrTime:1:dHdLc           0.030000\n"
            "CorrTime:2:dHdLv           0.000000\n"
            "CorrTime:3:expm            0.000000\n"
            "CorrTime:4:expp            0.000000\n"
            "CorrTime:5:volr            0.000000\n"
            "CorrAve:1:dHdLc            0.000000\n"
            "CorrAve:2:dHdLv            0.000000\n"
            "CorrAve:3:expm             1.000000\n"
            "CorrAve:4:expp             1.000000\n"
            "CorrAve:5:volr             0.000000\n"
            "CorrVar:1:dHdLc            1.000000\n"
            "CorrVar:2:dHdLv            0.000000\n"
            "CorrVar:3:expm             0.000000\n"
            "CorrVar:4:expp             0.000000\n"
            "CorrVar:5:volr             0.000000\n"
            "SkipTerm:  0.005000\n"
            " 0.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " -.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " 0.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " -.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " 0.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " -.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " 0.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n"
            " -.1000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.0000000D+00\n");
}

TEST_F(RunStatisticsTest, IntermolecularEnergyCountsOnlyBetweenSeveralMoleculesOfSeveralAtoms) {
  struct Case {
    int molecules;
    bool collected;
  };
  const std::string line = " Intermolecular              -1.5000 Kcal/mole   (+/-   0.0000)\n";
  // With three atoms, two molecules mean that one has several atoms. One molecule has no partner,
  // and three are single atoms; in both cases the energy is left out although the engine holds
  // -1.5.
  for (const Case c : {Case{2, true}, Case{1, false}, Case{3, false}}) {
    SCOPED_TRACE(c.molecules);
    engine_ = vlt::engine::makeEngine(host_);
    SetUp();
    e().molecule_lists.count = c.molecules;
    e().intermolecular_energy.value = -1.5;
    run(2);
    EXPECT_EQ(log().find(line) != std::string::npos, c.collected);
    const std::string summary = read("run.bed");
    // The log drops the row when nothing is collected, but the summary still writes it, with
    // zeros.
    EXPECT_NE(summary.find(c.collected
                               ? "\nIntermolecular         -0.1500000000000000D+01          0.0000000000000000D+00\n"
                               : "\nIntermolecular          0.0000000000000000D+00          0.0000000000000000D+00\n"),
              std::string::npos);
  }
}

TEST_F(RunStatisticsTest, RunNotEndingOnASampleStepComputesNoCorrelationTimes) {
  // The last sample falls on step 20, and step 23 is not a sample step, so the analysis that
  // belongs to the end of the run is skipped.
  correlatedRun({1, -1, 1, -1}, 23);
  EXPECT_EQ(e().correlation_data.times[0], 0.0);
  const std::string summary = read("run.bed");
  // The correlation rows are still written, with zeros, so the layout of the summary does not
  // depend on where the run stops.
  EXPECT_NE(summary.find("\nCorrTime:1:dHdLc           0.000000\n"), std::string::npos);
  EXPECT_NE(summary.find("\nCorrVar:1:dHdLc            0.000000\n"), std::string::npos);
  EXPECT_EQ(log().find("Correlation Times"), std::string::npos);
}

// The volume statistic of step s: (1234.25 + s) cubic Angstrom in L*N/mol.
void setVolume(vlt::engine::Engine& e, int s) { e.bath_settings.volume = 1234.25 + s; }

TEST_F(RunStatisticsTest, SummaryRowsHoldEveryBlockStepOfTheRun) {
  e().free_energy_state.correlate = 1;
  e().correlation_data.bedfile_skip = 100;
  e().md_run_state.run_steps = 1000;
  for (int s = 1; s <= 1000; ++s) {
    setVolume(e(), s);
    step(s);
  }
  const std::vector<std::string> all = lines(read("run.bed"));
  const auto skip = std::find(all.begin(), all.end(), "SkipTerm:  0.100000");
  ASSERT_NE(skip, all.end());
  // The SkipTerm line and one row for each of the 1000 / 100 = 10 blocks, with nothing after them.
  ASSERT_EQ(all.end() - skip, 11);
  // The last column checks which step filled the row: step 100 has volume 1334.25, and 1334.25 x
  // 6.022e-4 = 0.80349. Row 10 holds step 1000 in the same way, 2234.25 giving 1.34548.
  EXPECT_EQ(skip[1], " 0.0000000D+00 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.8034914D+00");
  EXPECT_EQ(skip[10], " 0.0000000D+00 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.1345475D+01");
}

TEST_F(RunStatisticsTest, SummaryRowsBeyondTheSeriesCapacityAreDropped) {
  // 10001 blocks of 5 steps; only the last two sample steps are taken.
  e().free_energy_state.correlate = 1;
  e().correlation_data.bedfile_skip = 5;
  // 50005 / 5 = 10001 blocks, one more than the 10000 rows a series can hold.
  e().md_run_state.run_steps = 50005;
  e().md_run_state.stat_period = 0;
  for (int s : {50000, 50005}) {
    setVolume(e(), s);
    e().free_energy_state.more_accumulators[0] = s == 50000 ? 2.0 : 3.0;
    step(s);
  }
  const vlt::engine::CorrelationData& data = e().correlation_data;
  EXPECT_EQ(data.summary_rows, 10000);
  // Step 50000 is block 10000 and fills the last row, at index 9999.
  EXPECT_EQ(data.summary[0][9999], 2.0);
  // The row for step 50005 must not spill into the start of the next series, which stays zero.
  EXPECT_EQ(data.summary[1][0], 0.0);
  // Only the summary row is dropped; the sample still enters the correlation sums, which is why 3
  // x 3 is included.
  EXPECT_EQ(data.lag_products[0][0], 13.0);  // 2 x 2 + 3 x 3

  const std::vector<std::string> all = lines(read("run.bed"));
  const auto skip = std::find(all.begin(), all.end(), "SkipTerm:  0.005000");
  ASSERT_NE(skip, all.end());
  // The SkipTerm line and 10000 rows: every row is written, although this test filled just the
  // last one.
  ASSERT_EQ(all.end() - skip, 10001);
  // This is step 50000 and not the final step: the first column is 2, and the volume is 51234.25 x
  // 6.022e-4 = 30.8535.
  EXPECT_EQ(all.back(), " 0.2000000D+01 0.0000000D+00 0.1000000D+01 0.1000000D+01 0.3085350D+02");
}

}  // namespace
