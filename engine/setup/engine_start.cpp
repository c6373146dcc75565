/*
 * Brings an engine run up and takes it down. The start fills the residue table, clears counts and
 * flags, opens the log and only then prints the banner, which goes both to the host and to that
 * log. A run ends in one of three ways: normally, with a fault of the unit, or with a file error.
 * Each closes the log before telling the host, and the two error ways do not return to their
 * caller.
 */
#include "engine/setup/engine_start.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/numeric_functions.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

// Names are packed three characters each, and the letter at the same index in the code string
// belongs to them: index 1 is ALA with A. Letters may repeat, as CYS and CYX both carry C.
constexpr std::string_view kAminoNames =
    "GLYALAVALLEUILESERTHRCYSCYXPROPHETYRTRPHISHIDHIEASPASNGLUGLNMETLYSARGORNAIBPCAUNKFORACENH2NME";
constexpr std::string_view kAminoCodes = "GAVLISTCCPFYWHUZDNEQMKROBJXfanm";
constexpr std::string_view kNucleoNames = "ADEGUACYTURADADDGUDCYTHYMPODPOTPO";
constexpr std::string_view kNucleoCodes = "AGCUDBIT123";
// An entry added to one string but not the other, or without changing the count, fails the build
// here instead of shifting the pairs.
static_assert(kAminoNames.size() == 3 * kResidueAminoCount && kAminoCodes.size() == kResidueAminoCount);
static_assert(kNucleoNames.size() == 3 * kResidueNucleoCount && kNucleoCodes.size() == kResidueNucleoCount);

constexpr std::string_view kNameLine = "MORVIN  --  Molecular Mechanics Engine";
constexpr std::string_view kVersionLine = "Version 1.0 for the Veltrane Client Core";
constexpr std::string_view kAuthorLine = "Written by the Veltrane Core Developers";
constexpr std::string_view kMethodLine = "Built on Published Force Field Methods";
constexpr std::string_view kCopyrightLine = "Copyright (c) The Veltrane Project Authors";
constexpr std::string_view kRightsLine = "All Rights Reserved";
constexpr std::array<std::string_view, 5> kHostBanner = {kNameLine, kVersionLine, kAuthorLine, kMethodLine,
                                                         kCopyrightLine};
// The check below covers the lines sent to the host, so a longer banner line fails the build.
constexpr std::size_t kLongestHostLine = 43;
static_assert([] {
  for (std::string_view line : kHostBanner) {
    if (line.size() > kLongestHostLine) return false;
  }
  return true;
}());

// With the three characters before it and the two after, the content makes 79 characters, the same
// as the blank and 78 signs of the border.
constexpr std::size_t kFrameContent = 74;
// The rights line is not among the host lines checked above, so it needs its own check against the
// frame.
static_assert(kRightsLine.size() <= kFrameContent);

constexpr std::string_view kFatalLine = " MORVIN is Unable to Continue; Terminating the Current Calculation";
constexpr std::string_view kNormalEndLine = "MORVIN is Exiting following Normal Termination";

// The packed text must hold three characters for each of the N entries, which the assertions above
// ensure for both tables.
template <std::size_t N>
void unpackNames(std::string_view packed, std::string_view codes, std::array<FixedText<3>, N>& names,
                 std::array<char, N>& letters) {
  for (std::size_t i = 0; i < N; ++i) {
    names[i].assign(packed.substr(3 * i, 3));
    letters[i] = codes[i];
  }
}

// An odd remainder puts the extra blank on the right: 19 characters leave 55, split into 27 and
// 28. Content longer than the frame would wrap the unsigned subtraction, hence the length checks
// above.
std::string framedLine(std::string_view content) {
  const std::size_t left = (kFrameContent - content.size()) / 2;
  std::string line = " ##";
  line.append(left, ' ');
  line += content;
  line.append(kFrameContent - left - content.size(), ' ');
  line += "##";
  return line;
}

void writeFramedBanner(Engine& e) {
  const int log = e.io_units.output;
  const std::string border = " " + std::string(78, '#');
  e.files.write(log, "");
  e.files.write(log, border);
  e.files.write(log, border);
  for (std::string_view content : {std::string_view{}, kNameLine, std::string_view{}, kVersionLine,
                                   std::string_view{}, kCopyrightLine, kRightsLine, std::string_view{}}) {
    e.files.write(log, framedLine(content));
  }
  e.files.write(log, border);
  e.files.write(log, border);
  e.files.write(log, "");
}

void resetCounts(Engine& e) {
  e.atom_coordinates.count = 0;
  e.command_args.count = 0;
  e.bath_settings.isothermal = 0;
  e.bath_settings.isobaric = 0;
  e.periodic_box.use_box = 0;
  e.periodic_box.use_image = 0;
  e.periodic_box.use_replica = 0;
  e.file_names.frame_offset = 0;
  e.output_switches.verbose = 0;
  e.output_switches.debug = 0;
  e.output_switches.abort = 0;
  e.io_units.input = kInputUnit;
}

}  // namespace

void initial(Engine& e, std::string_view log_name) {
  initres(e);
  resetCounts(e);
  // The unit must be chosen before the banner, because the banner and the stop routines all find
  // the log through this field.
  e.io_units.output = freeunit(e);
  // Without its log the run could report nothing; the host takes the log
  // into the results, so stopping here is the only honest way on.
  if (!e.files.open(e.io_units.output, log_name, FileStatus::replace)) e.host->ReportFileError();
  e.key_lines.count = 0;
  e.run_switches.coordinate_type.assign("none");
  e.molecule_lists.count = 0;
  // Writes to the log, so it has to follow the successful opening.
  promo(e);
  e.machine_precision.tiny = precise(1);
  e.machine_precision.precision = precise(2);
  e.machine_precision.huge = precise(3);
}

void initres(Engine& e) {
  ResidueCodes& codes = e.residue_codes;
  unpackNames(kAminoNames, kAminoCodes, codes.amino, codes.amino_code);
  unpackNames(kNucleoNames, kNucleoCodes, codes.nucleo, codes.nucleo_code);
}

// The two outputs differ: the author and method lines go only to the host, the rights line only to
// the framed version.
void promo(Engine& e) {
  for (std::string_view line : kHostBanner) {
    e.host->EngineMessage(line.data(), static_cast<int>(line.size()));
  }
  writeFramedBanner(e);
}

void fatal(Engine& e) {
  const int log = e.io_units.output;
  e.files.write(log, "");
  e.files.write(log, kFatalLine);
  e.files.write(log, "");
  // Closed before the report, since no code after that call can be counted on to run.
  e.files.close(log);
  e.host->ReportFaultyWorkUnit();
  // The report never comes back; a host that broke that promise must not
  // let the engine run on past its error.
  std::abort();
}

// The message comes ahead of the general stop line, so the log shows the cause first.
void fatalWith(Engine& e, std::string_view message) {
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, message);
  fatal(e);
}

void fileError(Engine& e, std::string_view message) {
  const int log = e.io_units.output;
  e.files.write(log, "");
  e.files.write(log, message);
  e.files.close(log);
  e.host->ReportFileError();
  std::abort();  // as in fatal: the report never comes back
}

// The closing message goes to the host alone, as the log is already closed by then.
void final(Engine& e) {
  e.files.close(e.io_units.output);
  e.host->EngineMessage(kNormalEndLine.data(), static_cast<int>(kNormalEndLine.size()));
}

}  // namespace vlt::engine
