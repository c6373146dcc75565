/*
 * Saves the state a dynamics run needs to go on and loads it back. The writer and the read
 * functions walk one fixed order of records: frame line, atom count, cell, piston, atoms,
 * averages, correlation. The file carries no table of its blocks, so the settings of the run that
 * writes decide what is there and those of the run that reads decide what is expected; a change on
 * one side needs the same change on the other. A missing mandatory record stops the run, while
 * missing averages or correlation data are noted and the run goes on.
 */
#include "engine/setup/restart_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/setup/coordinate_file.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/host_callbacks.h"
#include "engine/setup/record_format.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

using FileName = FixedText<kFileNameLength>;
using Row = std::array<double, kCorrelationSeries>;

// Writer and reader share these texts. The pressure, volume velocity, averages and correlation
// headings are compared when read, so changing one makes files already written fail or lose that
// block; the others are only skipped. None may end in a blank, because the record is trimmed
// before it is compared.
constexpr std::string_view kCountHeading = " Number of Atoms and Title :";
constexpr std::string_view kBoxHeading = " Periodic Box Dimensions :";
constexpr std::string_view kPressureHeading = " Instantaneous Pressure :";
constexpr std::string_view kVolumeVelocityHeading = " Velocity of Volume :";
constexpr std::string_view kPositionsHeading = " Current Atomic Positions :";
constexpr std::string_view kVelocitiesHeading = " Current Atomic Velocities :";
constexpr std::string_view kAccelerationsHeading = " Current Atomic Accelerations :";
constexpr std::string_view kPreviousHeading = " Previous Atomic Accelerations :";
constexpr std::string_view kAveragesHeading = " Saved Thermodynamic Averages:";
constexpr std::string_view kSeedsHeading = " Original Seed, Current Seed, Current Seed2, Iy, Current SeedTable:";
constexpr std::string_view kReassignmentHeading = " Saved Reassignment Difference:";
constexpr std::string_view kTotalStepsHeading = " Total Steps:";
constexpr std::string_view kCorrelationHeading = " Delta t and Total Correlation Points:";
constexpr std::string_view kSumsHeading = " Sums(2) of Correlation Variables :";
constexpr std::string_view kValuesHeading = " Values of Correlation Variables :";
constexpr std::string_view kProductsHeading = " Product Terms of Correlation Variables :";
constexpr std::string_view kSumTermsHeading = " Sum Terms of Correlation Variables :";

// Wide enough for the longest data record, a correlation row of five fields of 22, which is 110
// characters. A longer record would be cut on reading.
constexpr std::size_t kDataLength = 130;
constexpr std::size_t kLabelLength = kStatisticLabelLength;

bool runsPiston(const Engine& e) { return e.bath_settings.isobaric != 0 && e.bath_settings.andersen != 0; }

// (n - 1) / 2 + 1 with the division truncated toward zero: 1 for n = 0.
int lagRows(int samples) { return (samples - 1) / 2 + 1; }

// The name without a version; readdyn passes it through version to find the file to read.
FileName restartName(const Engine& e) { return FileName(std::string(e.file_names.base()) + ".dyn"); }

// A D26.16 value takes at most 23 characters (sign, "0.", 16 digits, four for the exponent), so at
// least three blanks part the columns and the free-format reader can tell them apart.
std::string triple(double a, double b, double c) { return Record().d(a, 26, 16).d(b, 26, 16).d(c, 26, 16).str(); }

// At 14 decimals a value takes at most 21 of the 22 columns, which leaves the one blank the reader
// needs between two negative numbers.
std::string rowRecord(const Row& row) {
  Record record;
  for (double value : row) record.d(value, 22, 14);
  return record.str();
}

// The series are stored with the series number first and the sample second, while the file has one
// sample per record; this gathers one sample across all series, and readColumns does the reverse.
template <typename Series>
Row column(const Series& series, int index) {
  Row row{};
  for (std::size_t k = 0; k < row.size(); ++k) row[k] = series[k][static_cast<std::size_t>(index)];
  return row;
}

class RestartWriter {
 public:
  RestartWriter(Engine& e, int unit) : e_(e), unit_(unit) {}

  void writeAll() {
    line(e_.frame_texts.frame_line.view());
    line(kCountHeading);
    line(countRecord(e_));
    writeBox();
    // The file does not say whether the piston blocks are in it. Read without the piston settings,
    // such a file fails at atom 1: the pressure heading is skipped as if it were the positions
    // heading, and the single pressure value cannot fill x, y and z.
    if (runsPiston(e_)) writePiston();
    writeAtoms();
    if (e_.md_run_state.extend != 0) writeAverages();
    if (e_.free_energy_state.correlate != 0) writeCorrelation();
  }

 private:
  void line(std::string_view record) { e_.files.write(unit_, record); }

  void writeBox() {
    const PeriodicBox& box = e_.periodic_box;
    line(kBoxHeading);
    line(triple(box.length[0], box.length[1], box.length[2]));
    line(triple(box.angle[0], box.angle[1], box.angle[2]));
  }

  void writePiston() {
    line(kPressureHeading);
    line(Record().d(e_.bath_settings.piston_pressure, 26, 16).str());
    line(kVolumeVelocityHeading);
    line(Record().d(e_.bath_settings.volume_velocity, 26, 16).str());
  }

  // Atoms count from 1, so element 0 of the per-atom arrays is never written.
  void writeVectors(std::string_view heading, const PerAtom<Vector3>& vectors) {
    line(heading);
    for (int i = 1; i <= e_.atom_coordinates.count; ++i) {
      const Vector3& v = vectors[static_cast<std::size_t>(i)];
      line(triple(v[0], v[1], v[2]));
    }
  }

  void writeAtoms() {
    const AtomCoordinates& xyz = e_.atom_coordinates;
    line(kPositionsHeading);
    for (int i = 1; i <= xyz.count; ++i) {
      const auto a = static_cast<std::size_t>(i);
      line(triple(xyz.x[a], xyz.y[a], xyz.z[a]));
    }
    const MotionArrays& motion = e_.motion_arrays;
    writeVectors(kVelocitiesHeading, motion.velocity);
    writeVectors(kAccelerationsHeading, motion.acceleration);
    writeVectors(kPreviousHeading, motion.previous_acceleration);
  }

  void writeAverages() {
    const MdRunState& md = e_.md_run_state;
    line(kAveragesHeading);
    for (std::size_t k = 0; k < kStatisticCount; ++k) {
      line(Record()
               .a(e_.statistic_labels.label[k].view())
               .d(md.run_sums[k], 25, 16)
               .d(md.run_squares[k], 25, 16)
               .str());
    }
    // The whole generator state goes out, table included, so that the continued run draws on from
    // the same point in the random sequence.
    const RandomState& random = e_.random_state;
    line(kSeedsHeading);
    line(Record().i(random.starting_seed, 20).i(random.seed, 20).i(random.seed2, 20).i(random.last_output, 20).str());
    for (const int entry : random.table) line(formatI(entry, 20));
    line(kReassignmentHeading);
    line(formatD(md.reassignment_difference, 25, 16));
    line(kTotalStepsHeading);
    // The sum covers all runs so far: 1000 steps before and 500 in this run write 1500, which the
    // next run reads back as its total_steps_before. The addition is done in long long so that it
    // cannot overflow an int.
    line(formatI(static_cast<long long>(md.total_steps_before) + md.current_step, 15));
  }

  void writeCorrelation() {
    const CorrelationData& data = e_.correlation_data;
    const int samples = data.stored;
    line(kCorrelationHeading);
    // The first number fixes how many rows follow, the second is the running count that
    // readCorrelation checks against the total steps.
    line(Record().i(samples, 10).i(data.sample_count, 10).str());
    line(kSumsHeading);
    line(rowRecord(data.sums));
    line(rowRecord(data.squares));
    line(kValuesHeading);
    for (int i = 0; i < samples; ++i) line(rowRecord(column(data.samples, i)));
    line(kProductsHeading);
    // Five samples give three lag rows and six also give three; with no samples one row is still
    // written, and the reader expects it because it uses the same lagRows.
    for (int l = 0; l < lagRows(samples); ++l) line(rowRecord(column(data.lag_products, l)));
    line(kSumTermsHeading);
    for (int l = 0; l < lagRows(samples); ++l) line(rowRecord(column(data.lag_sums, l)));
  }

  Engine& e_;
  int unit_;
};

// Every record the writer makes is printable text; anything else (the
// host's binary digest after the last record) is not part of the file's data.
bool isTextRecord(std::string_view record) {
  // An all-blank record passes here and fails later, when no value or heading is found in it.
  // Bytes above '~' fail whether char is signed or not.
  return std::all_of(record.begin(), record.end(), [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
}

class RestartReader {
 public:
  RestartReader(Engine& e, int unit) : e_(e), unit_(unit) {}

  void readFrameLine() {
    if (!next(kFrameLineLength)) errorAt(0);
    // The frame offset stands in columns 61 to 64 of the frame line. read pads a short line to
    // kFrameLineLength, which must be at least 64 for the four columns to be whole.
    e_.file_names.frame_offset = number(e_, std::string_view(record_).substr(60, 4));
  }

  // A heading that is only skipped; the end of the file there is still a
  // record missing.
  void skipHeading() {
    // The text is not compared, so a file out of step is noticed only at a following data line
    // that lacks a value.
    if (e_.files.skip(unit_) != ReadResult::ok) errorAt(0);
  }

  // An optional block is present only when its heading is the next record.
  bool headingFollows(std::string_view heading) {
    // The record is used up even when it does not match, so a caller cannot test the same record
    // for a second heading.
    if (!next(kDataLength) || !isTextRecord(record_)) return false;
    return std::string_view(record_).substr(0, static_cast<std::size_t>(trimtext(record_))) == heading;
  }

  template <typename... Values>
  void values(int at, Values&... out) {
    // Values are taken from left to right and the first one missing ends the fold; numbers beyond
    // those asked for are ignored.
    FreeFormat line = dataLine(at, 0);
    if (!(take(line, out) && ...)) errorAt(at);
  }

  // A 20-character label in the record's first columns, then values.
  template <typename... Values>
  void labelled(int at, FixedText<kLabelLength>& label, Values&... out) {
    // The scan starts after the label's columns, so digits in a label are not taken for values.
    FreeFormat line = dataLine(at, kLabelLength);
    label.assign(std::string_view(record_).substr(0, kLabelLength));
    if (!(take(line, out) && ...)) errorAt(at);
  }

  // Written out for five series; if kCorrelationSeries changes, this list must change with it.
  void row(int at, Row& out) { values(at, out[0], out[1], out[2], out[3], out[4]); }

  // 0 stands for a record that belongs to no atom. For averages, the random table and correlation
  // rows the number is the entry or row, although the message says Atom. A number above 999999
  // shows as asterisks.
  [[noreturn]] void errorAt(int at) {
    stop(" READDYN  --  Error in Dynamics Restart File at Atom" + formatI(at, 6));
  }
  [[noreturn]] void stop(std::string_view message) {
    fatalWith(e_, message);
  }

 private:
  // The end of the file and a read error are treated alike: either way there is no record.
  bool next(std::size_t width) { return e_.files.read(unit_, record_, width) == ReadResult::ok; }

  FreeFormat dataLine(int at, std::size_t skip) {
    if (!next(kDataLength) || !isTextRecord(record_)) errorAt(at);
    return FreeFormat(std::string_view(record_).substr(skip));
  }

  // A data line must hold every value it is read for.
  template <typename T>
  static bool take(FreeFormat& line, T& out) {
    // Reading into a local keeps out unchanged on failure, and the test with present makes a blank
    // field a failure instead of a silent zero.
    T value{};
    if (!line.present() || !line.read(value)) return false;
    out = value;
    return true;
  }

  Engine& e_;
  int unit_;
  std::string record_;
};

// An empty record first sets the message apart in the output. If the output unit is not open, both
// are dropped.
void note(Engine& e, std::string_view message) {
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, message);
}

void noExtendData(Engine& e) { note(e, " READDYN  -- No EXTEND data noted, simulation will restart extending data"); }
void noCorrelationData(Engine& e) {
  note(e, " READDYN  -- No correlation data noted, simulation will restart correlation data");
}

void readHead(Engine& e, RestartReader& reader) {
  reader.readFrameLine();
  reader.skipHeading();
  int count = 0;
  reader.values(0, count);
  // Checked before any per-atom record is read, since the later loops run to the system's own
  // count. The coordinates must therefore be set up before readdyn is called.
  if (count != e.atom_coordinates.count) reader.stop(" READDYN  --  Restart File has Incorrect Number of Atoms");

  PeriodicBox& box = e.periodic_box;
  reader.skipHeading();
  reader.values(0, box.length[0], box.length[1], box.length[2]);
  // The volume is not in the file and is worked out again from the edges: 40 by 40 by 40 gives
  // 64000, or 32000 for the octahedron, which fills half of its cube.
  e.bath_settings.volume = box.length[0] * box.length[1] * box.length[2];
  if (box.octahedron != 0) e.bath_settings.volume *= 0.5;
  reader.values(0, box.angle[0], box.angle[1], box.angle[2]);
}

// The piston blocks lie between mandatory records, so a missing one is a
// fault of the file rather than an absence.
void readPiston(Engine& e, RestartReader& reader) {
  // Comparing the heading, not just skipping it, stops a file written without the piston here,
  // before atom records are taken for pressure values.
  if (!reader.headingFollows(kPressureHeading)) reader.errorAt(0);
  reader.values(0, e.bath_settings.piston_pressure);
  if (!reader.headingFollows(kVolumeVelocityHeading)) reader.errorAt(0);
  reader.values(0, e.bath_settings.volume_velocity);
}

void readVectors(Engine& e, RestartReader& reader, PerAtom<Vector3>& vectors) {
  reader.skipHeading();
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    Vector3& v = vectors[static_cast<std::size_t>(i)];
    reader.values(i, v[0], v[1], v[2]);
  }
}

void readAtoms(Engine& e, RestartReader& reader) {
  AtomCoordinates& xyz = e.atom_coordinates;
  reader.skipHeading();
  for (int i = 1; i <= xyz.count; ++i) {
    const auto a = static_cast<std::size_t>(i);
    // The atom's number goes along so that an error message can name it.
    reader.values(i, xyz.x[a], xyz.y[a], xyz.z[a]);
  }
  MotionArrays& motion = e.motion_arrays;
  readVectors(e, reader, motion.velocity);
  readVectors(e, reader, motion.acceleration);
  readVectors(e, reader, motion.previous_acceleration);
}

// The block after its heading.
void readAverages(Engine& e, RestartReader& reader) {
  MdRunState& md = e.md_run_state;
  for (std::size_t k = 0; k < kStatisticCount; ++k) {
    // The labels in memory are replaced by those of the file, together with their sums.
    reader.labelled(static_cast<int>(k) + 1, e.statistic_labels.label[k], md.run_sums[k], md.run_squares[k]);
  }
  RandomState& random = e.random_state;
  reader.skipHeading();
  reader.values(0, random.starting_seed, random.seed, random.seed2, random.last_output);
  for (std::size_t k = 0; k < random.table.size(); ++k) reader.values(static_cast<int>(k) + 1, random.table[k]);
  reader.skipHeading();
  reader.values(0, md.reassignment_difference);
  reader.skipHeading();
  // Must be read before the correlation block, whose count is checked against it.
  reader.values(0, md.total_steps_before);
}

// rows must fit the series' second index; readCorrelation makes sure of that before it calls this.
template <typename Series>
void readColumns(RestartReader& reader, int rows, Series& series) {
  reader.skipHeading();
  for (int i = 0; i < rows; ++i) {
    Row row{};
    reader.row(i + 1, row);
    for (std::size_t k = 0; k < row.size(); ++k) series[k][static_cast<std::size_t>(i)] = row[k];
  }
}

// The block after its heading. Counts beyond the capacity cannot be stored
// and make the file unreadable.
void readCorrelation(Engine& e, RestartReader& reader) {
  CorrelationData& data = e.correlation_data;
  int samples = 0;
  int points = 0;
  reader.values(0, samples, points);
  // With 1000 to 1004 steps before, the division gives 200, so the file must hold 200 points.
  // Without extend the total has not been read from this file, so the test is left out.
  if (e.md_run_state.extend != 0 && e.md_run_state.total_steps_before / 5 != points) {
    reader.stop(" READDYN  --  Old correlation data not compatible with current data");
  }
  // Tested before anything is stored, because samples sets how many rows readColumns writes into
  // the arrays.
  if (samples < 0 || samples > kMaxCorrelationSamples) reader.errorAt(0);
  data.stored = samples;
  data.sample_count = points;
  reader.skipHeading();
  reader.row(1, data.sums);
  reader.row(2, data.squares);
  readColumns(reader, samples, data.samples);
  readColumns(reader, lagRows(samples), data.lag_products);
  readColumns(reader, lagRows(samples), data.lag_sums);
}

// The optional blocks at the end; a heading that is not there (the end of
// the file, or the host's digest in its place) means the block is absent.
void readOptionalBlocks(Engine& e, RestartReader& reader) {
  const bool correlate = e.free_energy_state.correlate != 0;
  if (e.md_run_state.extend != 0) {
    // The correlation block comes after the averages and the tested record is already used up, so
    // without averages the correlation data are given up too. Only missing averages set
    // no_extend_data.
    if (!reader.headingFollows(kAveragesHeading)) {
      noExtendData(e);
      e.md_run_state.no_extend_data = 1;
      if (correlate) noCorrelationData(e);
      return;
    }
    readAverages(e, reader);
  }
  if (!correlate) return;
  // Only the next record is looked at. A file with averages, read without extend, shows the
  // averages heading here, and its correlation data count as absent.
  if (!reader.headingFollows(kCorrelationHeading)) {
    noCorrelationData(e);
    return;
  }
  readCorrelation(e, reader);
}

}  // namespace

// The new restart file is written and sealed beside the checkpoint; with
// ARCHIVE on the host puts it in place once the frame is archived, without
// an archive there is nothing to wait for.
void prtdyn(Engine& e) {
  const int unit = freeunit(e);
  const FileName name = restartName(e);
  FileName pending(std::string(e.file_names.base()) + std::string(kPendingRestartExtension));
  const bool opened = e.files.open(unit, pending.view(), FileStatus::replace);
  if (opened) RestartWriter(e, unit).writeAll();
  // Closing flushes the buffered records and tells whether a write failed, so it must come before
  // the host appends its digest.
  if (!e.files.close(unit) || !opened) {
    // Only the unfinished pending file goes; the restart file already in place is not touched.
    RecordFiles::remove(pending.view());
    fileError(e, " PRTDYN  --  Error Writing the Dynamics Restart File");
  }
  e.host->AppendChecksum(pending.data(), kFileNameLength);
  if (e.run_switches.archive != 0) return;
  // The rename comes after the digest, so the name ".dyn" does not point to a file still being
  // written.
  if (!RecordFiles::rename(pending.view(), name.view())) {
    fileError(e, " PRTDYN  --  Error Writing the Dynamics Restart File");
  }
}

void readdyn(Engine& e, int unit) {
  e.md_run_state.no_extend_data = 0;
  // A unit the caller has opened is read from where it stands and is left open; only a unit opened
  // here is closed here.
  const bool opened_here = !e.files.isOpen(unit);
  if (opened_here) {
    FileName name = restartName(e);
    version(name, "old");
    if (!RecordFiles::exists(name.view())) {
      note(e, " READDYN  --  Unable to Find the Dynamics Restart File");
      fatal(e);
    }
    // A failed open shows at the first read, which is an error on a closed unit and stops the run
    // in readFrameLine.
    e.files.open(unit, name.view(), FileStatus::old_file);
    e.files.rewind(unit);
  }
  RestartReader reader(e, unit);
  readHead(e, reader);
  if (runsPiston(e)) readPiston(e, reader);
  readAtoms(e, reader);
  readOptionalBlocks(e, reader);
  if (opened_here) e.files.close(unit);
}

}  // namespace vlt::engine
