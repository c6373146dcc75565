/*
 * Turns the energies, temperature and pressure of one dynamics step into running statistics,
 * printed tables, autocorrelations and a run summary file. A step's values are gathered with flags
 * telling which of them the run collects, and the flagged ones are added to sums and sums of
 * squares for the current period and for the whole run. Averages and fluctuations are worked out
 * from those sums only when a table or the summary is written. At the sampling steps of a
 * correlating run the free-energy terms also go into a sample window with lag products, which are
 * later reduced to correlation times. State lives in the Engine between calls, so the entry point
 * has to see the steps one by one, in order, with the step counter already set.
 */
#include "engine/dynamics/run_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dynamics/frame_output.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

using FileName = FixedText<kFileNameLength>;
using Values = std::array<double, kStatisticCount>;
using Flags = std::array<bool, kStatisticCount>;

constexpr double kGasConstant = 0.00198717623;            // kcal/mol/K
constexpr double kDensityFactor = 1.660565472360303e-24;  // amu to grams
constexpr double kVolumeFactor = 0.0006022045;            // cubic Angstrom to L*N/mol
constexpr int kSamplePeriod = 5;                          // steps between correlation samples
// A variance smaller than this in size counts as no spread, which keeps the autocorrelation from
// dividing by rounding noise.
constexpr double kVarianceFloor = 1e-15;
constexpr double kCorrelationCut = 0.10000000149011612;  // single-precision 0.1 and 0.05
constexpr double kTailWeight = 0.05000000074505806;
constexpr std::size_t kKeyColumns = 20;  // statistic keys of the summary

// Statistic numbers less one, in the order of every table.
enum Statistic {
  // The order is shared by the labels, the summary keys, the table lines and the run sums kept for
  // a restart, so an entry can't move alone. The summary also picks its rows by comparing
  // positions: up to kTemperature, up to kExpPlus, then the rest.
  kConserved,
  kTotal,
  kPotential,
  kKinetic,
  kIntermolecular,
  kTemperature,
  kDhdlCharge,
  kDhdlVdw,
  kHLambda,
  kExpMinus,
  kExpPlus,
  kPressure,
  kDensity,
  kVolume
};

constexpr std::array<std::string_view, kStatisticCount> kLabels = {
    "TOTAL_E(CONS)",    "TOTAL_ENERGY", "POTENTIAL_ENERGY", "KINETIC_ENERGY", "INTERMOLECULAR",
    "TEMPERATURE",      "DH_D(L)(C)",   "DH_D(L)(VDW)",     "H(LAMBDA)",      "EXP(-H(L-DL)_KT)",
    "EXP(-H(L+DL)_KT)", "PRESSURE",     "DENSITY",          "VOLUME"};

constexpr std::array<std::string_view, kStatisticCount> kSummaryKeys = {
    "Total_E(cons)",    "Total_Energy", "Potential_Energy", "Kinetic_Energy", "Intermolecular",
    "Temperature",      "dH_d(l)(c)",   "dH_d(l)(vdw)",     "H(lambda)",      "Exp(-H(L-dL)_kt)",
    "Exp(-H(L+dL)_kt)", "Pressure",     "Density",          "Volume"};

// A table line: the label and unit with their trailing blanks, the decimals
// of the value and its fluctuation, or the exponent form E15.5 / E12.5.
struct TableLine {
  std::string_view label;
  std::string_view unit;
  int decimals;
  bool exponent;
};

constexpr std::array<TableLine, kStatisticCount> kTableLines = {{
    {" Total E(conserved)  ", " Kcal/mole   ", 4, false},
    {" Total Energy        ", " Kcal/mole   ", 4, false},
    {" Potential Energy    ", " Kcal/mole   ", 4, false},
    {" Kinetic Energy      ", " Kcal/mole   ", 4, false},
    {" Intermolecular      ", " Kcal/mole   ", 4, false},
    {" Temperature         ", " Kelvin      ", 2, false},
    {" dH/d(l)(c)          ", " Kcal/mole   ", 4, false},
    {" dH/d(l)(v)          ", " Kcal/mole   ", 4, false},
    {" H(lambda)           ", " Kcal/mole   ", 4, false},
    {" Exp(-H(L-dL)/kt)    ", " Pure #   ", 5, true},
    {" Exp(-H(L+dL)/kt)    ", " Pure #   ", 5, true},
    {" Pressure            ", " Atmosphere  ", 3, false},
    {" Density             ", " Grams/cc    ", 5, false},
    {" Volume              ", " L*N/mol     ", 3, false},
}};

// What the free-energy terms summed during the step's gradient.
struct FreeEnergySums {
  // The field order matters, because freeEnergySums fills the struct by position from the two
  // accumulator arrays.
  double h = 0, upper = 0, lower = 0, dhdl_charge = 0, dhdl_vdw = 0;
};

FreeEnergySums freeEnergySums(const Engine& e) {
  const FreeEnergyState& f = e.free_energy_state;
  return {f.accumulators[0], f.accumulators[1], f.accumulators[2], f.more_accumulators[0], f.more_accumulators[1]};
}

// One step's statistics and which of them the run collects.
struct StepStatistics {
  // Values may be set while their flag stays false: the flags decide what is summed and tabled,
  // while the verbose line and the correlation samples read the values directly.
  Values value{};
  Flags collected{};
  double box_length = 0;
};

bool deltag(const Engine& e) { return e.free_energy_state.mutation != 0; }
bool isobaric(const Engine& e) { return e.bath_settings.isobaric != 0; }
bool correlating(const Engine& e) { return e.free_energy_state.correlate != 0; }

// With the Andersen piston the bath settings hold the current volume; otherwise it is that of the
// periodic box.
double systemVolume(const Engine& e) {
  return e.bath_settings.andersen != 0 ? e.bath_settings.volume : e.periodic_box.volume;
}

// The conserved energy adds back what the thermostat and the piston keep
// outside the total energy.
double conservedEnergy(const Engine& e, double total_energy) {
  return total_energy + e.md_run_state.reassignment_difference + e.bath_settings.pressure_volume +
         e.bath_settings.piston_kinetic + e.cutoff_settings.long_range_term + e.cutoff_settings.anti_taper_term;
}

// A truncated octahedron fills half of the cube around it, hence the doubled volume: 500 cubic
// Angstrom gives the cube root of 1000, an edge of 10. The length is printed only for piston runs,
// so the volume comes from the bath settings.
double boxLength(const Engine& e) {
  const double v = e.bath_settings.volume;
  return e.periodic_box.octahedron != 0 ? std::cbrt(2.0 * v) : std::cbrt(v);
}

// A single molecule has no partner to interact with, and when every atom is its own molecule the
// term is left out as well.
bool collectsIntermolecular(const Engine& e) {
  const int molecules = e.molecule_lists.count;
  return molecules != 1 && molecules != e.atom_coordinates.count;
}

// Five doubles filled by position in mdstat, so a change of order here compiles silently and mixes
// up the statistics.
struct StepArguments {
  double total, potential, kinetic, temperature, pressure;
};

StepStatistics gather(const Engine& e, const StepArguments& a) {
  StepStatistics s;
  s.value[kConserved] = conservedEnergy(e, a.total);
  s.value[kTotal] = a.total;
  s.value[kPotential] = a.potential;
  s.value[kKinetic] = a.kinetic;
  s.value[kTemperature] = a.temperature;
  for (Statistic k : {kConserved, kTotal, kPotential, kKinetic, kTemperature}) s.collected[k] = true;
  s.value[kIntermolecular] = e.intermolecular_energy.value;
  s.collected[kIntermolecular] = collectsIntermolecular(e);

  // Without free-energy terms the exponentials stand at exp(0).
  s.value[kExpMinus] = 1.0;
  s.value[kExpPlus] = 1.0;
  if (deltag(e)) {
    const FreeEnergySums sums = freeEnergySums(e);
    // Without a positive target temperature the step's own temperature sets kT. At 300 K the
    // factor b is 1 / (0.00198717623 * 300), about 1.677 per kcal/mol.
    const double bath = e.bath_settings.target_temperature > 0 ? e.bath_settings.target_temperature : a.temperature;
    const double b = 1.0 / (kGasConstant * bath);
    s.value[kDhdlCharge] = sums.dhdl_charge;
    s.value[kDhdlVdw] = sums.dhdl_vdw;
    s.value[kHLambda] = sums.h;
    s.value[kExpMinus] = std::exp(b * (sums.lower - sums.h));
    s.value[kExpPlus] = std::exp(b * (sums.upper - sums.h));
    for (Statistic k : {kDhdlCharge, kDhdlVdw, kHLambda, kExpMinus, kExpPlus}) s.collected[k] = true;
  }

  // The volume is set even when the pressure is not controlled, because mdstat hands it on to
  // correlate; only an isobaric run flags it for averaging.
  const double volume = systemVolume(e);
  s.value[kVolume] = volume * kVolumeFactor;
  if (isobaric(e)) {
    s.value[kPressure] = a.pressure;
    // The 1e24 turns cubic Angstrom into cubic centimetres and cancels the power in
    // kDensityFactor. A mass of 18015 amu in 29900 cubic Angstrom gives 1.660565 * 18015 / 29900,
    // about 1.0005 grams/cc.
    s.value[kDensity] = kDensityFactor * e.molecule_lists.total_mass * (1e24 / volume);
    for (Statistic k : {kPressure, kDensity, kVolume}) s.collected[k] = true;
  }
  s.box_length = boxLength(e);
  return s;
}

void note(Engine& e, std::string_view text) { e.files.write(e.io_units.output, text); }

// With EXTEND the run averages go on from the restart file, whose labels
// must be the program's own.
void continueRunSums(Engine& e) {
  // The label check has to come before the labels are overwritten at the end, or it would compare
  // the program's labels with themselves. It is skipped when the run was not restarted or the
  // restart brought no extension data.
  MdRunState& run = e.md_run_state;
  auto& labels = e.statistic_labels.label;
  if (run.restarted != 0 && run.no_extend_data == 0) {
    for (std::size_t k = 0; k < kLabels.size(); ++k) {
      if (labels[k] != FixedText<kStatisticLabelLength>(kLabels[k])) {
        fatalWith(e, " MDSTAT  --  Restart File has Incorrect Thermodynamic Average Terms");
      }
    }
  }
  // The working sums start from the restart values here, so this must run before the first step is
  // accumulated; runTable copies the working sums back over the restart ones.
  e.statistics_work.run_sums = run.run_sums;
  e.statistics_work.run_squares = run.run_squares;
  for (std::size_t k = 0; k < kLabels.size(); ++k) labels[k].assign(kLabels[k]);
}

void writeVerboseLine(Engine& e, int step, const StepStatistics& s) {
  const Values& v = s.value;
  Record line;
  line.i(step, 10);
  // Only a piston run with free-energy terms gets the long layout with the conserved energy. In
  // the short layout pressure control takes precedence, so the free-energy columns appear only
  // when the run is not isobaric.
  const bool piston = isobaric(e) && e.bath_settings.andersen != 0;
  if (piston && deltag(e)) {
    line.f(v[kConserved], 14, 4).f(v[kTotal], 14, 4).f(v[kPotential], 14, 4).f(v[kKinetic], 14, 4);
    line.f(v[kTemperature], 11, 2).f(v[kPressure], 11, 2).f(s.box_length, 10, 5);
    line.f(v[kHLambda], 12, 5).f(v[kDhdlCharge], 12, 5).f(v[kDhdlVdw], 12, 5);
    line.e(v[kExpMinus], 15, 6).e(v[kExpPlus], 15, 6);
    note(e, line.str());
    return;
  }
  line.f(v[kTotal], 14, 4).f(v[kPotential], 14, 4).f(v[kKinetic], 12, 4).f(v[kTemperature], 11, 2);
  if (isobaric(e)) {
    line.f(v[kPressure], 11, 2);
    if (piston) line.f(s.box_length, 10, 5);
  } else if (deltag(e)) {
    line.f(v[kHLambda], 12, 5).f(v[kDhdlCharge], 12, 5).f(v[kDhdlVdw], 12, 5);
    line.e(v[kExpMinus], 15, 6).e(v[kExpPlus], 15, 6);
  }
  note(e, line.str());
}

struct Moments {
  double average = 0, fluctuation = 0;
};

// The fluctuation is the root of the mean square less the squared mean. The values 1, 2 and 3 give
// sum 6 and square 14, so the average is 2 and the fluctuation sqrt(14/3 - 4), about 0.816.
// Rounding can push the spread of a constant series just below 0, which is taken as 0 to keep the
// root real. The count must be positive.
Moments moments(double sum, double square, int count) {
  Moments m;
  m.average = sum / count;
  const double spread = square / count - m.average * m.average;
  m.fluctuation = spread > 0 ? std::sqrt(spread) : 0.0;
  return m;
}

// The exponent form gives the fluctuation 12 columns instead of 9, enough for the mantissa and
// exponent of E12.5.
std::string tableLine(int k, Moments m) {
  const TableLine& t = kTableLines[static_cast<std::size_t>(k)];
  Record line;
  line.a(t.label);
  if (t.exponent) {
    line.e(m.average, 15, 5).a(t.unit).a("(+/-").e(m.fluctuation, 12, 5).a(")");
  } else {
    line.f(m.average, 15, t.decimals).a(t.unit).a("(+/-").f(m.fluctuation, 9, t.decimals).a(")");
  }
  return line.str();
}

void writeTable(Engine& e, const Values& sums, const Values& squares, int count, const Flags& collected) {
  for (int k = 0; k < kStatisticCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (!collected[i]) continue;
    Moments m = moments(sums[i], squares[i], count);
    // With an infinite piston the density and volume are reported without fluctuation, whatever
    // their sums hold; the averages still come from the sums.
    if (e.bath_settings.infinite_piston != 0 && (k == kDensity || k == kVolume)) m.fluctuation = 0;
    note(e, tableLine(k, m));
  }
}

void writeTableHeader(Engine& e, std::string_view opening, int over, int out_of, double time) {
  note(e, "");
  note(e, Record().a(opening).i(over, 8).a(" out of").i(out_of, 8).a(" Dynamics Steps").str());
  note(e, "");
  note(e, Record().a(" Cumulative Time").x(5).f(time, 15, 4).a(" Picosecond").str());
}

// Keeping sums of squares beside the sums lets moments find a fluctuation later without storing
// the series. Statistics that are not collected leave their sums untouched.
void accumulate(Values& sums, Values& squares, const StepStatistics& s) {
  for (std::size_t k = 0; k < sums.size(); ++k) {
    if (!s.collected[k]) continue;
    sums[k] += s.value[k];
    squares[k] += s.value[k] * s.value[k];
  }
}

// A period without a positive length never closes, so no table is written.
void periodTable(Engine& e, double dt, const StepStatistics& s) {
  const int step = e.md_run_state.current_step;
  const int period = e.md_run_state.stat_period;
  StatisticsWork& w = e.statistics_work;
  if (period <= 0) return;
  // A period opens at the step after a multiple of its length: with 100 the sums are cleared at
  // steps 1, 101, 201 and the tables appear at 100, 200, 300. A period of 1 needs its own test,
  // since a remainder by 1 is never 1.
  if (period == 1 || step % period == 1) {
    w.period_sums.fill(0.0);
    w.period_squares.fill(0.0);
  }
  accumulate(w.period_sums, w.period_squares, s);
  // Steps left over at the end of a run that don't fill a period produce no period table, which is
  // why the divisor below can be the period itself.
  if (step % period != 0) return;
  writeTableHeader(e, " Values over the last ", period, step, step * dt);
  writeTable(e, w.period_sums, w.period_squares, period, s.collected);
}

// The divisor of the run averages has to match the steps inside the run sums. An extended run of
// 1000 steps after 5000 earlier ones divides by 6000, one that is not extended by 1000.
int averagedSteps(const MdRunState& run) {
  return run.extend != 0 ? run.total_steps_before + run.run_steps : run.run_steps;
}

void runTable(Engine& e, double dt, const StepStatistics& s) {
  MdRunState& run = e.md_run_state;
  StatisticsWork& w = e.statistics_work;
  accumulate(w.run_sums, w.run_squares, s);
  // Copied back on every step, not just the last, so the state that continueRunSums reads from
  // keeps up with the run.
  run.run_sums = w.run_sums;
  run.run_squares = w.run_squares;
  if (run.current_step != run.run_steps) return;
  // The total counts earlier steps even when the averages don't: without EXTEND the header can
  // read 1000 out of 6000, and the cumulative time covers all 6000.
  const int all_steps = run.current_step + run.total_steps_before;
  writeTableHeader(e, " Final Values over the last ", averagedSteps(run), all_steps, all_steps * dt);
  writeTable(e, w.run_sums, w.run_squares, averagedSteps(run), s.collected);
}

void rebuildFrameLine(Engine& e) {
  if (e.md_run_state.save_interval <= 0) return;
  const std::string numeral = frameNumeral(currentFrame(e));
  // The line is the first 60 characters of the header followed by at most four characters of the
  // frame numeral. Without a save interval the previous line stays.
  std::string line(e.frame_texts.header.view().substr(0, 60));
  line.append(numeral, 0, 4);
  e.frame_texts.frame_line.assign(line);
}

using Series = std::array<double, kMaxCorrelationSamples>;
using Autocorrelation = std::vector<double>;

// Lags go in steps of two samples, so 5 stored samples give lags 0, 1 and 2, reaching back to the
// oldest one, and 4 samples give lags 0 and 1. At least one sample must be stored.
int lagCount(int stored) { return (stored - 1) / 2 + 1; }

void setCorrelationLabels(Engine& e) {
  CorrelationData& c = e.correlation_data;
  c.labels[0].assign("dHdLc");
  c.labels[1].assign("dHdLv");
  c.labels[2].assign("expm");
  c.labels[3].assign("expp");
  // The fifth series changes its meaning with the piston; this test must stay the same as the one
  // choosing the fifth sample in correlate.
  c.labels[4].assign(e.bath_settings.infinite_piston != 0 ? "pr" : "volr");
}

// Adds the newest sample x and its products with the samples 2, 4, 6 and so on before it. With 5
// stored, x sits at index 4 and is paired with indices 4, 2 and 0. The sample must already be in
// the window, since lag 0 reads it back from there. Because the sums are kept as they grow, a
// sample may later drop out of the window without losing its contribution.
void addLagTerms(CorrelationData& c, int series, double x) {
  const auto k = static_cast<std::size_t>(series);
  const Series& samples = c.samples[k];
  c.sums[k] += x;
  c.squares[k] += x * x;
  const int newest = c.stored - 1;
  for (int l = 0; l < lagCount(c.stored); ++l) {
    const double y = samples[static_cast<std::size_t>(newest - 2 * l)];
    c.lag_products[k][static_cast<std::size_t>(l)] += x * y;
    c.lag_sums[k][static_cast<std::size_t>(l)] += x + y;
  }
}

// The normalised autocorrelation at every lag; all 0, and the variance 0,
// for a series without spread.
Autocorrelation autocorrelation(CorrelationData& c, int series) {
  const auto k = static_cast<std::size_t>(series);
  const int count = c.sample_count;
  const double average = c.sums[k] / count;
  double variance = c.squares[k] / count - average * average;
  Autocorrelation values(static_cast<std::size_t>(lagCount(c.stored)), 0.0);
  if (std::abs(variance) >= kVarianceFloor) {
    for (std::size_t l = 0; l < values.size(); ++l) {
      // Lag l first finds a partner at sample 2l + 1, so it has 2l fewer pairs than there are
      // samples: 5 samples give 3 pairs at lag 1. The expression below is the mean of (x -
      // average) * (y - average) multiplied out, which makes lag 0 equal to 1.
      const double pairs = count - 2.0 * static_cast<double>(l);
      values[l] = (c.lag_products[k][l] / pairs - average * c.lag_sums[k][l] / pairs + average * average) / variance;
    }
  } else {
    variance = 0;
  }
  // Besides returning the lags, the average and variance are left in the shared data, where the
  // summary file picks them up.
  c.averages[k] = average;
  c.variances[k] = variance;
  return values;
}

// The area under the autocorrelation down to where it drops to 0.1 (by the
// trapezoid rule), plus a short tail to where it reaches 0.
double correlationTime(const Autocorrelation& c, double interval) {
  // With lags 1, 0.5, 0.05, -0.1 and an interval of 0.01, the first loop stops at l0 = 2 with
  // 0.015. Taking off half of the first and last terms leaves 0.0075, the trapezoid from lag 0 to
  // lag 1. One further lag is still positive and adds 0.05 * 0.01, so the result is 0.008.
  const std::size_t lags = c.size();
  std::size_t l0 = 0;
  double time = 0;
  while (l0 < lags && c[l0] > kCorrelationCut) time += c[l0++] * interval;
  if (lags > 0) time -= 0.5 * interval * c[0];
  if (l0 > 0) time -= 0.5 * interval * c[l0 - 1];
  std::size_t l1 = l0;
  while (l1 < lags && c[l1] > 0) ++l1;
  return time + static_cast<double>(l1 - l0) * kTailWeight * interval;
}

void writeCorrelationLog(Engine& e, const std::array<Autocorrelation, kCorrelationSeries>& c, double interval) {
  note(e, " Correlation Times:");
  Record times;
  times.i(kCorrelationSeries, 12);
  for (double t : e.correlation_data.times) times.f(t, 12, 6);
  note(e, times.str());
  note(e, " Autocorrelation Functions :");
  // All series are filled from the same stored count, so the length of the first one holds for the
  // others.
  for (std::size_t l = 0; l < c[0].size(); ++l) {
    Record line;
    line.f(static_cast<double>(l) * interval, 12, 4);
    for (const Autocorrelation& series : c) line.f(series[l], 8, 4);
    note(e, line.str());
  }
}

void analyseCorrelations(Engine& e, double dt) {
  // Samples are kSamplePeriod steps apart and lags two samples apart, so one lag spans 10 steps:
  // 0.01 for a dt of 0.001.
  const double interval = 2 * kSamplePeriod * dt;
  std::array<Autocorrelation, kCorrelationSeries> c;
  for (int k = 0; k < kCorrelationSeries; ++k) {
    c[static_cast<std::size_t>(k)] = autocorrelation(e.correlation_data, k);
    e.correlation_data.times[static_cast<std::size_t>(k)] = correlationTime(c[static_cast<std::size_t>(k)], interval);
  }
  writeCorrelationLog(e, c, interval);
}


// Writes the summary records in a fixed order to a unit that is already open. It computes averages
// from the run sums but otherwise copies engine state, so the frame line, the correlation results
// and the summary row count must be final before writeAll is called.
class SummaryWriter {
 public:
  SummaryWriter(Engine& e, int unit, double dt, const StepArguments& last) : e_(e), unit_(unit), dt_(dt), last_(last) {}

  void writeAll(const Flags& collected) {
    line(e_.frame_texts.frame_line.view());
    line("VDate_Mon_Apr__8_11:55:42_PDT_2002");
    runVariables();
    finalState();
    runAverages(collected);
    if (correlating(e_)) correlations();
  }

 private:
  void line(std::string_view text) { e_.files.write(unit_, text); }
  // The blanks fill the key out to 20 columns, so the 8 letters of SetNStep take 12 and the number
  // ends in column 35, as the solvent model line does.
  void integer(std::string_view key, int blanks, long long value) {
    line(Record().a(key).x(blanks).i(value, 15).str());
  }
  void real(std::string_view key, int blanks, double value, int width, int decimals) {
    line(Record().a(key).x(blanks).f(value, width, decimals).str());
  }

  void runVariables() {
    const MdRunState& run = e_.md_run_state;
    const BathSettings& bath = e_.bath_settings;
    const CutoffSettings& cut = e_.cutoff_settings;
    line("RunVariables");
    integer("SetNStep", 12, run.run_steps);
    integer("TotNStep", 12, run.extend != 0 ? run.run_steps + run.total_steps_before : run.run_steps);
    real("SetTimeStep", 9, dt_, 15, 5);
    integer("RandomSeed", 10, e_.random_state.starting_seed);
    line(e_.potential_switches.born != 0 ? "SolventModel             GBSA/STILL"
                                         : "SolventModel               EXPLICIT");
    if (cut.charge_cutoff > 0) real("CutOff", 14, cut.charge_cutoff, 15, 3);
    if (cut.charge_taper > 0) real("CutTaper", 12, cut.charge_taper, 15, 3);
    if (bath.isothermal != 0) {
      real("SetTemperature", 6, bath.target_temperature, 15, 3);
      real("SetTauTemp", 10, bath.tau_temperature, 15, 3);
    }
    if (e_.integrator_settings.integrator == FixedText<10>("STOCHASTIC")) {
      real("StochFriction", 13, e_.friction_settings.friction, 15, 4);
    }
    if (bath.isobaric != 0) barostat();
    if (deltag(e_)) couplings();
    if (correlating(e_)) integer("BedfileCorrSkip", 5, e_.correlation_data.bedfile_skip);
  }

  void barostat() {
    const BathSettings& bath = e_.bath_settings;
    real("SetPressure", 9, bath.target_pressure, 15, 3);
    // The two barostats are exclusive: a relaxation time is written without the Andersen piston, a
    // piston mass with it.
    if (bath.andersen == 0) real("SetTauPress", 9, bath.tau_pressure, 15, 8);
    if (bath.andersen != 0) real("SetPistonMass", 7, bath.piston_mass, 15, 8);
    const auto& reference = e_.periodic_box.reference_length;
    real("SetXAxis", 12, reference[0], 15, 6);
    real("SetYAxis", 12, reference[1], 15, 6);
    real("SetZAxis", 12, reference[2], 15, 6);
  }

  void couplings() {
    const auto& lambda = e_.free_energy_state.coupling;
    line("Lambda:C_in,C_out,VDW_in,VDW_out");
    // The coupling array holds three blocks of four, the current values, then the minus and the
    // plus ones, each in the order of the heading above. Pass c = 2 therefore writes entries 2, 6
    // and 10.
    for (std::size_t c = 0; c < 4; ++c) {
      real("SetLambda", 11, lambda[c], 15, 3);
      real("SetLambdaMinus", 6, lambda[4 + c], 15, 3);
      real("SetLambdaPlus", 7, lambda[8 + c], 15, 3);
    }
    integer("MutateIn", 12, e_.mutation_ranges.last_atom[0]);
    integer("MutateOut", 11, e_.mutation_ranges.last_atom[1]);
  }

  void finalState() {
    line("FinalState");
    if (e_.periodic_box.use_box != 0) {
      const auto& length = e_.periodic_box.length;
      real("+A-AXIS", 8, length[0], 25, 16);
      real("+B-AXIS", 8, length[1], 25, 16);
      real("+C-AXIS", 8, length[2], 25, 16);
    }
    real("FinalPotentialEnergy", 1, last_.potential, 20, 6);
    real("FinalTotalEnergy", 5, last_.total, 20, 6);
  }

  void runAverages(const Flags& collected) {
    line("RunAverages");
    const StatisticsWork& w = e_.statistics_work;
    const int steps = averagedSteps(e_.md_run_state);
    for (int k = 0; k < kStatisticCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (!summarised(k)) continue;
      // A row can be due although its statistic is not collected, as with the intermolecular
      // energy of a single molecule; it then shows zeros, so the row stays in place.
      const Moments m = collected[i] ? moments(w.run_sums[i], w.run_squares[i], steps) : Moments{};
      // The subtraction is unsigned, so a key must not be longer than kKeyColumns. Total_E(cons)
      // has 13 characters and gets 7 blanks.
      const std::string key = std::string(kSummaryKeys[i]).append(kKeyColumns - kSummaryKeys[i].size(), ' ');
      line(Record().a(key).d(m.average, 26, 16).x(6).d(m.fluctuation, 26, 16).str());
    }
  }

  bool summarised(int k) const {
    if (k <= kTemperature) return true;
    if (k <= kExpPlus) return deltag(e_);
    return isobaric(e_);
  }

  void correlations() {
    const CorrelationData& c = e_.correlation_data;
    for (int k = 0; k < kCorrelationSeries; ++k)
      correlationRow("CorrTime:", k, 3, c.times[static_cast<std::size_t>(k)]);
    for (int k = 0; k < kCorrelationSeries; ++k)
      correlationRow("CorrAve:", k, 4, c.averages[static_cast<std::size_t>(k)]);
    for (int k = 0; k < kCorrelationSeries; ++k) {
      // This row carries the square root of the variance. A variance that came out negative is
      // raised to 0 first, so the root is defined.
      correlationRow("CorrVar:", k, 4, std::sqrt(std::max(c.variances[static_cast<std::size_t>(k)], 0.0)));
    }
    line(Record().a("SkipTerm:").f(c.bedfile_skip * dt_, 10, 6).str());
    for (int m = 0; m < c.summary_rows; ++m) {
      Record row;
      for (const Series& series : c.summary) row.x(1).d(series[static_cast<std::size_t>(m)], 13, 7);
      line(row.str());
    }
  }

  void correlationRow(std::string_view key, int k, int blanks, double value) {
    const auto i = static_cast<std::size_t>(k);
    line(Record().a(key).i(k + 1, 1).a(":").a(e_.correlation_data.labels[i].view(), 6).x(blanks).f(value, 15, 6).str());
  }

  Engine& e_;
  int unit_;
  double dt_;
  StepArguments last_;
};

// More rows than the summary series hold are not kept.
int summaryRows(const Engine& e) {
  // A run of 1000 steps with a skip of 10 has 100 rows. A skip of 0 or less means none, and
  // leaving early also avoids the division by zero.
  const CorrelationData& c = e.correlation_data;
  if (c.bedfile_skip <= 0) return 0;
  return std::min(std::max(e.md_run_state.run_steps, 0) / c.bedfile_skip, kMaxCorrelationSamples);
}

void writeSummary(Engine& e, double dt, const StepArguments& last, const Flags& collected) {
  e.correlation_data.summary_rows = summaryRows(e);
  FileName name(std::string(e.file_names.base()) + ".bed");
  const int unit = freeunit(e);
  bool opened = false;
  if (RecordFiles::exists(name.view())) {
    opened = e.files.open(unit, name.view(), FileStatus::old_file);
    // An existing summary is written again from its first record.
    e.files.rewind(unit);
  } else {
    opened = e.files.open(unit, name.view(), FileStatus::new_file);
  }
  if (opened) SummaryWriter(e, unit, dt, last).writeAll(collected);
  // The close comes first in the condition so that the unit is released even when the open failed;
  // either failure is reported. The checksum follows once the unit has let go of the file.
  if (!e.files.close(unit) || !opened) fileError(e, " MDSTAT  --  Error Writing the Run Summary File " + name.str());
  e.host->AppendChecksum(name.data(), kFileNameLength);
}

}  // namespace

// Called once for a step, after its energies are known and current_step is set. Earlier sums are
// restored first, then the step is gathered and added to the period and the run; correlation
// sampling follows, and the summary comes last because it reads what all of these leave behind.
void mdstat(Engine& e, double dt, double total_energy, double potential_energy, double kinetic_energy,
            double temperature, double pressure) {
  // The hook works on copies, so the statistics below use the arguments as they were passed in.
  double hook_potential = potential_energy, hook_kinetic = kinetic_energy;
  double hook_temperature = temperature, hook_pressure = pressure;
  e.host->StatisticsHook(hook_potential, hook_kinetic, hook_temperature, hook_pressure);

  const MdRunState& run = e.md_run_state;
  const int step = run.current_step;
  if (step == 1 && run.extend != 0) continueRunSums(e);

  const StepArguments arguments{total_energy, potential_energy, kinetic_energy, temperature, pressure};
  const StepStatistics s = gather(e, arguments);
  if (e.output_switches.verbose != 0) writeVerboseLine(e, step, s);
  periodTable(e, dt, s);
  runTable(e, dt, s);

  if (correlating(e) && step % kSamplePeriod == 0) {
    CorrelationData& c = e.correlation_data;
    // The count and the stored length must be raised before correlate runs, because it places the
    // new sample at index stored - 1.
    ++c.sample_count;
    c.stored = std::min(c.sample_count, kMaxCorrelationSamples);
    double xp = s.value[kExpPlus], xm = s.value[kExpMinus], volume = s.value[kVolume];
    correlate(e, dt, xp, xm, volume);
  }

  // Has to precede the summary, whose first record is this frame line.
  rebuildFrameLine(e);
  if (step == run.run_steps) writeSummary(e, dt, arguments, s.collected);
}

void correlate(Engine& e, double dt, double xp, double xm, double volume_statistic) {
  CorrelationData& c = e.correlation_data;
  const int step = e.md_run_state.current_step;
  const FreeEnergySums sums = freeEnergySums(e);
  const double fifth = e.bath_settings.infinite_piston != 0 ? e.bath_settings.piston_pressure : volume_statistic;
  const std::array<double, kCorrelationSeries> sample = {sums.dhdl_charge, sums.dhdl_vdw, xm, xp, fifth};

  // Once more samples have been taken than the window holds, the oldest is shifted out and the
  // last slot becomes free for the new one. Until then the window just grows.
  if (c.sample_count > kMaxCorrelationSamples) {
    for (Series& series : c.samples) std::shift_left(series.begin(), series.end(), 1);
  }
  for (std::size_t k = 0; k < sample.size(); ++k) c.samples[k][static_cast<std::size_t>(c.stored - 1)] = sample[k];
  setCorrelationLabels(e);

  if (c.bedfile_skip > 0 && step % c.bedfile_skip == 0) {
    // Rows count from 1 and are stored from index 0: with a skip of 10, step 30 is row 3 at index
    // 2. Rows past the capacity are dropped, matching the limit in summaryRows.
    const int row = step / c.bedfile_skip;
    if (row <= kMaxCorrelationSamples) {
      for (std::size_t k = 0; k < sample.size(); ++k) c.summary[k][static_cast<std::size_t>(row - 1)] = sample[k];
    }
  }
  for (int k = 0; k < kCorrelationSeries; ++k) addLagTerms(c, k, sample[static_cast<std::size_t>(k)]);

  if (step >= e.md_run_state.run_steps) analyseCorrelations(e, dt);
}

}  // namespace vlt::engine
