/*
 * Turns the key lines into the bath, mutation and run settings of a dynamics run and stops on
 * combinations that cannot be run. kdeltag first writes defaults, then applies the key lines in
 * order, so a later line can override an earlier one and an unreadable value leaves the setting as
 * it was. The checks wait until the lines are all read, because they compare settings that may
 * come in any order. The atom regions are formed from the checked bounds, and the water check
 * builds on them.
 */
#include "engine/dynamics/free_energy_keywords.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

// The order is the index shared by the labels, run_sums and run_squares; moving a name would seed
// another statistic.
constexpr std::array<std::string_view, kStatisticCount> kStatisticNames = {
    "TOTAL_E(CONS)",    "TOTAL_ENERGY", "POTENTIAL_ENERGY", "KINETIC_ENERGY", "INTERMOLECULAR",
    "TEMPERATURE",      "DH_D(L)(C)",   "DH_D(L)(VDW)",     "H(LAMBDA)",      "EXP(-H(L-DL)_KT)",
    "EXP(-H(L+DL)_KT)", "PRESSURE",     "DENSITY",          "VOLUME"};

// Three states (current, lower and upper neighbour) of four coupling values
// each: C_in, C_out, VDW_in, VDW_out.
constexpr std::size_t kCouplingPerState = 4;
constexpr std::size_t kStateCount = 3;
// Offsets within one state: state 1 starts at 4, so its VDW_in is coupling[6].
constexpr std::array<std::size_t, 2> kInSlots = {0, 2};   // C_in, VDW_in
constexpr std::array<std::size_t, 2> kOutSlots = {1, 3};  // C_out, VDW_out

constexpr double kInfinitePistonMass = 1.0e99;
constexpr int kCorrelationPeriod = 5;  // steps between correlation samples

// What the key lines tell beyond the areas themselves.
struct KeyScan {
  bool mutate_in = false;
  bool mutate_out = false;
  int mutate_in_value = 0;
  int mutate_out_value = 0;
  double last_deviation = 0.0;  // a seed line without a deviation reuses it
};

// A missing value leaves the field as it was; false when the value cannot
// be read, which also leaves it.
template <typename Value>
bool readInto(FreeFormat& input, Value& field) {
  // Reading goes into a copy, so a failed read cannot leave a half-changed field.
  Value value = field;
  if (!input.read(value)) return false;
  field = value;
  return true;
}

template <typename Value>
bool readInto(std::string_view rest, Value& field) {
  FreeFormat input(rest);
  return readInto(input, field);
}

void setDefaults(Engine& e) {
  const int n = e.atom_coordinates.count;
  BathSettings& bath = e.bath_settings;
  bath.target_pressure = 1.0;
  bath.isothermal = 0;
  bath.isobaric = 0;
  bath.piston_mass = 0.002;
  bath.andersen = 1;
  bath.temperature_scale = 1;

  FreeEnergyState& fe = e.free_energy_state;
  fe.alpha = 0.5;
  for (std::size_t state = 0; state < kStateCount; ++state) {
    const std::size_t base = state * kCouplingPerState;
    // The in-values default to 1 and the out-values to 0 in all three states, which fits a run
    // with MUTATE-IN alone.
    fe.coupling[base + 0] = 1.0;
    fe.coupling[base + 1] = 0.0;
    fe.coupling[base + 2] = 1.0;
    fe.coupling[base + 3] = 0.0;
  }
  fe.softcore_ratio = 0.3;
  fe.hydrogen_softcore = 0.01;
  fe.molecular_scaling = fe.molecular_virial = fe.mutation = 0;
  fe.use_spring = fe.correlate = fe.fast_change = 0;

  MutationRanges& m = e.mutation_ranges;
  m.first_atom = {0, 0, 1};
  m.last_atom = {0, 0, n};
  // One past the last atom means no fast water; a FAST-WATER line without a number keeps this
  // value and is stopped by checkFastWater.
  m.fast_water_first = n + 1;
  m.display_lines = n + 1;
  m.region_on = {0, 0, 1};
  m.fast_water = 0;

  MdRunState& run = e.md_run_state;
  run.total_steps_before = 0;
  run.stat_period = 100;
  run.extend = 0;
  run.run_sums.fill(0.0);
  run.run_squares.fill(0.0);
  e.correlation_data.bedfile_skip = 100;

  // The labels must be set before the key lines are read, as seedLine matches words against them.
  for (std::size_t i = 0; i < kStatisticNames.size(); ++i) {
    e.statistic_labels.label[i].assign(kStatisticNames[i]);
  }
}

void readEnsemble(BathSettings& bath, std::string_view rest) {
  std::string word;
  FreeFormat input(rest);
  if (!input.present() || !input.read(word)) return;
  const std::string_view kind = std::string_view(word).substr(0, 3);
  // The flags are set but not cleared here, so NPT sets both, and the two lines NVT and NPH
  // together have the same effect. A word such as NVE leaves both as they were.
  if (kind == "NVT" || kind == "NPT") bath.isothermal = 1;
  if (kind == "NPH" || kind == "NPT") bath.isobaric = 1;
}

void readPistonMass(BathSettings& bath, std::string_view rest) {
  if (!readInto(rest, bath.piston_mass)) return;
  // Written as a negated test so that a NaN is caught along with zero and negative values. A line
  // without a number keeps the earlier mass, 0.002 by default, and passes.
  if (!(bath.piston_mass > 0.0)) {
    bath.piston_mass = kInfinitePistonMass;
    bath.infinite_piston = 1;
  }
}

// Up to four values; reading stops at the first one missing or unreadable.
void readCoupling(std::span<double> state, std::string_view rest) {
  FreeFormat input(rest);
  for (double& value : state) {
    // A LAMBDA line with just 0.5 0.5 changes C_in and C_out and leaves both VDW values alone.
    if (!input.present() || !readInto(input, value)) return;
  }
}

std::span<double> couplingState(FreeEnergyState& fe, std::size_t state) {
  return std::span<double>(fe.coupling).subspan(state * kCouplingPerState, kCouplingPerState);
}

void readLambdaMode(FreeEnergyState& fe, std::string_view rest) {
  std::string word;
  FreeFormat input(rest);
  if (!input.present() || !input.read(word)) return;
  if (std::string_view(word).substr(0, 11) == "FAST-CHANGE") fe.fast_change = 1;
}

// A line without a mean leaves the statistic alone.
void seedStatistic(MdRunState& run, std::size_t index, std::string_view rest, KeyScan& scan) {
  FreeFormat input(rest);
  double mean = 0.0;
  double deviation = scan.last_deviation;
  if (!input.present() || !input.read(mean) || !readInto(input, deviation)) return;
  scan.last_deviation = deviation;
  // Taken when the line is read, so TOTNSTEP has to stand before the seed lines; with zero steps
  // both sums become zero.
  const double steps = run.total_steps_before;
  run.run_sums[index] = steps * mean;
  // The mean square is the squared mean plus the squared deviation, so both can be recovered from
  // the sums. With 1000 steps, mean 300 and deviation 5, the sums are 300000 and 90025000.
  run.run_squares[index] = steps * (mean * mean + deviation * deviation);
}

void seedLine(Engine& e, const KeywordLine& keyword, KeyScan& scan) {
  // A word that matches no label is ignored without a message.
  for (std::size_t i = 0; i < kStatisticNames.size(); ++i) {
    if (keyword.word == e.statistic_labels.label[i]) {
      seedStatistic(e.md_run_state, i, keyword.rest, scan);
      return;
    }
  }
}

void readMutationBound(std::string_view rest, int& value, bool& present) {
  // present is set even when the line has no number, and the bound then stays at its earlier
  // value, 0 at first.
  if (readInto(rest, value)) present = true;
}

bool applyBathKeyword(Engine& e, const KeywordLine& keyword) {
  BathSettings& bath = e.bath_settings;
  const std::string_view rest = keyword.rest;
  if (keyword.is("ENSEMBLE ")) {
    readEnsemble(bath, rest);
  } else if (keyword.is("APPLIED-PRESSURE ")) {
    readInto(rest, bath.target_pressure);
  } else if (keyword.is("PISTON-MASS ")) {
    readPistonMass(bath, rest);
  } else if (keyword.is("ANDERSEN-PRESSURE ")) {
    bath.andersen = 1;
  } else if (keyword.is("BERENSEN-PRESSURE ")) {
    bath.andersen = 0;
  } else if (keyword.is("TEMPERATURE-SCALE ")) {
    bath.temperature_scale = 1;
  } else if (keyword.is("TEMPERATURE-ASSIGN ")) {
    bath.temperature_scale = 0;
  } else {
    return false;
  }
  return true;
}

bool applyFreeEnergyKeyword(Engine& e, const KeywordLine& keyword, KeyScan& scan) {
  FreeEnergyState& fe = e.free_energy_state;
  MutationRanges& m = e.mutation_ranges;
  const std::string_view rest = keyword.rest;
  if (keyword.is("MOLECULAR-SCALING ")) {
    fe.molecular_scaling = 1;
  } else if (keyword.is("ATOMIC-SCALING ")) {
    fe.molecular_scaling = 0;
  } else if (keyword.is("MOLECULAR-VIRIAL ")) {
    fe.molecular_virial = 1;
  } else if (keyword.is("ATOMIC-VIRIAL ")) {
    fe.molecular_virial = 0;
  } else if (keyword.is("DELTAG ")) {
    fe.mutation = 1;
  } else if (keyword.is("DYNAMIC ")) {
    fe.mutation = 0;
  } else if (keyword.is("SPRING-MUTATE ")) {
    fe.use_spring = 1;
    readInto(rest, fe.spring);
  } else if (keyword.is("H-SOFTCORE")) {
    readInto(rest, fe.hydrogen_softcore);
  } else if (keyword.is("LAMBDA ")) {
    readCoupling(couplingState(fe, 0), rest);
  } else if (keyword.is("LAMBDA-MINUS ")) {
    readCoupling(couplingState(fe, 1), rest);
  } else if (keyword.is("LAMBDA-PLUS ")) {
    readCoupling(couplingState(fe, 2), rest);
  } else if (keyword.is("LAMBDA-MODE ")) {
    readLambdaMode(fe, rest);
  } else if (keyword.is("LJ-SOFTCORE ")) {
    readInto(rest, fe.alpha);
  } else if (keyword.is("SOFTCORE-RATIO ")) {
    readInto(rest, fe.softcore_ratio);
  } else if (keyword.is("FAST-WATER ")) {
    m.fast_water = 1;
    readInto(rest, m.fast_water_first);
  } else if (keyword.is("MUTATE-IN ")) {
    // Kept in the scan rather than applied, because the ranges depend on both bounds and
    // MUTATE-OUT may come first.
    readMutationBound(rest, scan.mutate_in_value, scan.mutate_in);
  } else if (keyword.is("MUTATE-OUT ")) {
    readMutationBound(rest, scan.mutate_out_value, scan.mutate_out);
  } else {
    return false;
  }
  return true;
}

bool applyRunKeyword(Engine& e, const KeywordLine& keyword) {
  MdRunState& run = e.md_run_state;
  const std::string_view rest = keyword.rest;
  if (keyword.is("DRAW-ATOM ")) {
    readInto(rest, e.mutation_ranges.display_lines);
  } else if (keyword.is("STAT-PERIOD ")) {
    readInto(rest, run.stat_period);
  } else if (keyword.is("CORRELATE ") || keyword.is("NO-CORRELATE ")) {
    e.free_energy_state.correlate = 1;
  } else if (keyword.is("BEDFILE-CORR-SKIP ")) {
    readInto(rest, e.correlation_data.bedfile_skip);
  } else if (keyword.is("EXTEND ")) {
    run.extend = 1;
  } else if (keyword.is("NO-EXTEND ")) {
    run.extend = 0;
  } else if (keyword.is("TOTNSTEP ")) {
    readInto(rest, run.total_steps_before);
  } else {
    return false;
  }
  return true;
}

void applyKeyword(Engine& e, const FixedText<kKeyLineLength>& line, KeyScan& scan) {
  const KeywordLine keyword(line);
  // Each handler returns true once it recognises the word, even when its value cannot be read, and
  // the following ones are then skipped.
  if (applyBathKeyword(e, keyword) || applyFreeEnergyKeyword(e, keyword, scan) || applyRunKeyword(e, keyword)) {
    return;
  }
  seedLine(e, keyword, scan);
}

bool anyAboveZero(const FreeEnergyState& fe, std::span<const std::size_t> slots) {
  for (std::size_t state = 0; state < kStateCount; ++state) {
    for (const std::size_t slot : slots) {
      if (fe.coupling[state * kCouplingPerState + slot] > 0.0) return true;
    }
  }
  return false;
}

void checkCoupling(Engine& e, const KeyScan& scan) {
  const FreeEnergyState& fe = e.free_energy_state;
  if (!(fe.alpha > 0.0)) fatalWith(e, "MD run failing - Lennard-Jones soft core parameter must be positive");
  if (!(fe.softcore_ratio > 0.0)) fatalWith(e, "MD run failing - LJ/Coulomb soft core ratio must be positive");
  for (const double value : fe.coupling) {
    if (value < 0.0 || value > 1.0) fatalWith(e, "MD run failing - values of LAMBDA must be between 0.0 and 1.0");
  }
  // With MUTATE-IN alone the default out-values are zero, so this passes unless a LAMBDA line
  // raises one.
  if (scan.mutate_in && !scan.mutate_out && anyAboveZero(fe, kOutSlots)) {
    fatalWith(e, "MD run failing - no mutate-out, but nonzero values in the mutate-out space");
  }
  // The in-values default to 1.0, so a run with MUTATE-OUT alone has to set C_in and VDW_in to
  // zero in LAMBDA, LAMBDA-MINUS and LAMBDA-PLUS.
  if (scan.mutate_out && !scan.mutate_in && anyAboveZero(fe, kInSlots)) {
    fatalWith(e, "MD run failing - no mutate-in, but nonzero values in the mutate-in space");
  }
}

// Regions beyond the last atom would reach atoms that do not exist.
void checkMutationBounds(Engine& e, const KeyScan& scan) {
  const int n = e.atom_coordinates.count;
  // A keyword that was not given leaves 0, which passes.
  if (scan.mutate_in_value < 0 || scan.mutate_in_value > n) {
    fatalWith(e, "MD run failing - value of MUTATE-IN must be between 0 and the number of atoms");
  }
  if (scan.mutate_out_value < 0 || scan.mutate_out_value > n) {
    fatalWith(e, "MD run failing - value of MUTATE-OUT must be between 0 and the number of atoms");
  }
}

void formRegions(Engine& e, const KeyScan& scan) {
  MutationRanges& m = e.mutation_ranges;
  const int in = scan.mutate_in_value;
  const int out = scan.mutate_out_value;
  m.last_atom[0] = in;
  m.last_atom[1] = out;
  if (scan.mutate_in && scan.mutate_out) {
    if (in > out) {
      fatalWith(e,
                "MD run failing - value of MUTATE-OUT  must be greater than or equal to value of  MUTATE-IN,"
                " since atoms to be mutated out follow  atoms to be mutated in");
    }
    // Atoms mutated in come first, then those mutated out, then the rest. With MUTATE-IN 10 and
    // MUTATE-OUT 15 in 900 atoms the regions are 1 to 10, 11 to 15 and 16 to 900. Equal bounds
    // leave the second region empty.
    m.first_atom = {1, in + 1, out + 1};
  } else if (scan.mutate_in) {
    m.first_atom[0] = 1;
    m.first_atom[2] = in + 1;
  } else if (scan.mutate_out) {
    m.first_atom[1] = 1;
    m.first_atom[2] = out + 1;
  }
  if (scan.mutate_in) m.region_on[0] = 1;
  if (scan.mutate_out) m.region_on[1] = 1;
  const int n = e.atom_coordinates.count;
  // A bound equal to the last atom leaves nothing for the third region: its first atom would be n
  // + 1.
  if (in == n || out == n) m.region_on[2] = 0;
}

void checkFastWater(Engine& e) {
  const MutationRanges& m = e.mutation_ranges;
  if (m.fast_water == 0) return;
  if (e.free_energy_state.molecular_virial == 0) {
    fatalWith(e, "KDELTAG - water for fast code must  use molecular virial.");
  }
  if (m.fast_water_first < m.first_atom[2]) {
    fatalWith(e, "KDELTAG - water for fast code must  not be in mutation region.");
  }
  if (m.fast_water_first > e.atom_coordinates.count) {
    fatalWith(e, "KDELTAG - water for fast code is  too high to be in the system.");
  }
}

void checkSpring(Engine& e, const KeyScan& scan) {
  if (e.free_energy_state.use_spring != 0 && !(scan.mutate_in && scan.mutate_out)) {
    fatalWith(e, "KDELTAG - atoms not defined for MUTATE-IN and MUTATE-OUT simultaneously, no spring allowed");
  }
}

// With FAST-WATER the water is left out of the display by default.
void limitDisplayLines(Engine& e) {
  MutationRanges& m = e.mutation_ranges;
  // Applies while the setting still lies beyond the last atom: with 900 atoms and fast water from
  // 301, the default 901 becomes 301, while DRAW-ATOM 500 stays.
  if (m.display_lines > e.atom_coordinates.count && m.display_lines > m.fast_water_first) {
    m.display_lines = m.fast_water_first;
  }
}

void checkRunBookkeeping(Engine& e) {
  const int block = e.correlation_data.bedfile_skip;
  // Tested apart from the multiple, since 0 would pass the remainder test.
  if (block <= 0) fatalWith(e, "KDELTAG - corrb must be greater than 0 ");
  // The default 100 passes; 12 leaves a remainder of 2 and stops the run.
  if (block % kCorrelationPeriod != 0) {
    fatalWith(e, Record().a("KDELTAG - corrb must be a multiple of corrper=").i(kCorrelationPeriod, 4).str());
  }
  // The statistics divide by the period.
  if (e.md_run_state.stat_period < 1) fatalWith(e, "KDELTAG - STAT-PERIOD must be greater than 0");
}

}  // namespace

void fillSoftcoreTable(FreeEnergyState& fe) {
  const double alpha = fe.alpha;
  auto& table = fe.softcore_table;
  for (std::size_t row = 0; row < fe.coupling.size(); ++row) {
    // One row per coupling value, in the same order, so row 5 belongs to C_out of the lower
    // neighbour. The table has to be filled again after alpha or a coupling value changes.
    const double lambda = fe.coupling[row];
    const double rest = 1.0 - lambda;
    const double cube = lambda * lambda * lambda;
    const double fourth = cube * lambda;
    table[0][row] = rest;
    table[1][row] = alpha * lambda * rest;
    table[2][row] = lambda;
    table[3][row] = fourth;
    table[4][row] = 6.0 * fourth;
    // This is the derivative of the fourth power in table[3]. For lambda 0.5 the two are 0.5 and
    // 0.0625.
    table[5][row] = 4.0 * cube;
    table[6][row] = 12.0 * fourth;
    // With alpha 0.5 and lambda 0.5 this gives 0.125, and table[1] the same; at lambda 1 both are
    // zero.
    table[7][row] = alpha * rest * rest;
  }
  fe.region_sign = {1.0, -1.0};
}

void kdeltag(Engine& e) {
  setDefaults(e);
  KeyScan scan;
  // Key lines are numbered from 1.
  for (int i = 1; i <= e.key_lines.count; ++i) {
    applyKeyword(e, e.key_lines.lines[static_cast<std::size_t>(i)], scan);
  }
  checkCoupling(e, scan);
  checkMutationBounds(e, scan);
  // Bounds beyond the atom count must be refused before ranges are made from them, and
  // checkFastWater reads first_atom[2], so it has to follow.
  formRegions(e, scan);
  checkFastWater(e);
  checkSpring(e, scan);
  fillSoftcoreTable(e.free_energy_state);
  limitDisplayLines(e);
  checkRunBookkeeping(e);
}

}  // namespace vlt::engine
