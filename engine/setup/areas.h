#pragma once
// The engine's named global areas. Each is one struct, gathered in the
// engine context (engine_context.h). Per-atom arrays are indexed by atom
// number, 1 to the atom count; element 0 is not used.

#include <array>
#include <cstdint>

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"
#include "engine/setup/topology_areas.h"

namespace vlt::engine {

template <typename T>
using PerAtom = std::array<T, kMaxAtoms + 1>;
using Vector3 = std::array<double, 3>;

struct IoUnits {
  int output = 0;            // the engine log's unit
  int input = kInputUnit;
};

struct ResidueCodes {
  std::array<FixedText<3>, kResidueAminoCount> amino{};
  std::array<char, kResidueAminoCount> amino_code{};
  std::array<FixedText<3>, kResidueNucleoCount> nucleo{};
  std::array<char, kResidueNucleoCount> nucleo_code{};
};

struct MachinePrecision {
  double tiny = 0;       // smallest usable positive number
  double precision = 0;  // relative precision
  double huge = 0;       // largest useful number
};

struct CommandArgs {
  int count = 0;
  std::array<FixedText<kArgumentLength>, kMaxArguments + 1> entries{};
  std::array<int, kMaxArguments + 1> taken{};
};

struct KeyLines {
  int count = 0;
  std::array<FixedText<kKeyLineLength>, kMaxKeyLines + 1> lines{};  // 1 to count
};

struct FileNames {
  int frame_offset = 0;     // frames written before this run (from the restart file)
  int directory_length = 0;
  int base_length = 0;
  FixedText<kFileNameLength> name;

  std::string_view base() const { return name.view().substr(0, static_cast<std::size_t>(base_length)); }
  std::string_view directory() const {
    return name.view().substr(0, static_cast<std::size_t>(directory_length));
  }
};

struct OutputSwitches {
  int digits = 4;
  int verbose = 0;
  int debug = 0;
  int exit_pause = 0;
  int abort = 0;
};

struct RunSwitches {
  int archive = 0;
  int binary = 0;
  int noversion = 0;
  int overwrite = 0;
  int save_cycle = 0;
  FixedText<9> coordinate_type{"none"};
};

struct TitleLine {
  int length = 0;
  FixedText<kTitleLength> title;
};

struct AtomCoordinates {
  int count = 0;
  PerAtom<double> x{};
  PerAtom<double> y{};
  PerAtom<double> z{};
  PerAtom<int> type{};
};

struct AtomIdentities {
  PerAtom<double> mass{};  // amu
  PerAtom<int> tag{};
  PerAtom<int> atom_class{};
  PerAtom<int> atomic_number{};
  PerAtom<int> valence{};  // bonded neighbours its type expects
  PerAtom<FixedText<3>> name{};
  PerAtom<FixedText<20>> description{};
};

struct ConnectivityLists {
  PerAtom<int> count{};                                // bonded neighbours of each atom
  PerAtom<std::array<int, kMaxNeighbours>> neighbour{};  // sorted ascending
};

struct FrameTexts {
  FixedText<kFrameLineLength> header;      // the host's frame header
  FixedText<kFrameLineLength> frame_line;  // 60 characters of it and the frame number
};

struct PeriodicBox {
  std::array<double, 3> length{};  // a, b, c
  std::array<double, 3> angle{};   // alpha, beta, gamma (degrees)
  std::array<double, 3> half_length{};
  double octahedron_three_quarter = 0;
  double volume = 0;
  double beta_sin = 0, beta_cos = 0, gamma_sin = 0, gamma_cos = 0;
  double beta_term = 0, gamma_term = 0;
  std::array<double, 3> reference_length{};
  double reference_volume = 0;
  int orthogonal = 0, monoclinic = 0, triclinic = 0, octahedron = 0;
  FixedText<10> space_group;
  int use_box = 0;      // a cell exists: the system is periodic
  int use_image = 0;    // distances go to the nearest periodic image
  int use_replica = 0;  // the cutoff reaches beyond the nearest image
};

struct BathSettings {
  double target_temperature = 0;
  double target_pressure = 1.0;
  double tau_temperature = 0.1;
  double tau_pressure = 2.0;
  double compressibility = 4.6e-05;
  double pressure_volume = 0;
  double piston_kinetic = 0;
  int isothermal = 0;
  int isobaric = 0;
  double piston_mass = 0.002;
  double piston_pressure = 0;
  double volume = 0;
  double volume_velocity = 0;
  int andersen = 1;
  int temperature_scale = 1;
  int infinite_piston = 0;
};

struct MotionArrays {
  PerAtom<Vector3> velocity{};
  PerAtom<Vector3> acceleration{};
  PerAtom<Vector3> previous_acceleration{};
};

struct MdRunState {
  int current_step = 0;
  int run_steps = 0;
  int total_steps_before = 0;  // TOTNSTEP
  int stat_period = 100;
  int save_interval = 0;
  int extend = 0;
  std::array<double, kStatisticCount> run_sums{};
  std::array<double, kStatisticCount> run_squares{};
  double reassignment_difference = 0;
  int restarted = 0;           // the run resumed from a restart file
  int no_extend_data = 0;      // EXTEND on but the restart file had no EXTEND block
};

struct StatisticLabels {
  std::array<FixedText<kStatisticLabelLength>, kStatisticCount> label{};
};

struct RandomState {
  int starting_seed = 0;
  int seed = 0;
  int seed2 = 0;
  int last_output = 0;
  std::array<int, kShuffleTableSize> table{};
};

struct CorrelationData {
  std::array<std::array<double, kMaxCorrelationSamples>, kCorrelationSeries> samples{};
  std::array<std::array<double, kMaxCorrelationSamples>, kCorrelationSeries> summary{};
  std::array<std::array<double, kMaxCorrelationLags>, kCorrelationSeries> lag_products{};
  std::array<std::array<double, kMaxCorrelationLags>, kCorrelationSeries> lag_sums{};
  std::array<double, kCorrelationSeries> sums{};
  std::array<double, kCorrelationSeries> squares{};
  std::array<double, kCorrelationSeries> times{};
  std::array<double, kCorrelationSeries> averages{};
  std::array<double, kCorrelationSeries> variances{};
  int stored = 0;         // min(sample count, kMaxCorrelationSamples)
  int sample_count = 0;   // samples taken so far, across restarts
  int bedfile_skip = 100;
  int summary_rows = 0;
  std::array<FixedText<6>, kCorrelationSeries> labels{};
};

struct FreeEnergyState {
  double alpha = 0.5;
  std::array<double, 12> coupling{1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
  std::array<double, 3> accumulators{};
  double spring = 0;
  double softcore_ratio = 0.3;
  double hydrogen_softcore = 0.01;
  std::array<double, 2> more_accumulators{};
  std::array<std::array<double, 12>, 8> softcore_table{};  // column by column
  std::array<double, 2> region_sign{1.0, -1.0};
  int molecular_scaling = 0;
  int molecular_virial = 0;
  int mutation = 0;
  int use_spring = 0;
  int correlate = 0;
  int fast_change = 0;
};

// The atom regions of a free-energy run: 0 mutate-in, 1 mutate-out, 2 the
// remaining atoms.
struct MutationRanges {
  std::array<int, 3> first_atom{0, 0, 1};
  std::array<int, 3> last_atom{};
  std::array<int, 3> lowest_group{};
  std::array<int, 3> highest_group{};
  int fast_water_group = 0;   // group index of the first FAST-WATER atom
  int fast_water_first = 0;   // first atom of the fast-code water
  int display_lines = 0;      // frame lines the host copies into the display file
  std::array<int, 3> region_on{0, 0, 1};  // region 2: partial mutation
  int fast_water = 0;
};

}  // namespace vlt::engine
