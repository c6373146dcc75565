/*
 * Checks the start of an engine run and its two ways to end. The function initial opens the named
 * log, puts the banner there and sends it to the host, and resets the run state. A run then ends
 * through final, which closes the log and tells the host, or through fatal, which adds a closing
 * text, reports a faulty unit and ends in an exception. The tests read the log back from the
 * working directory and look at what the recording host received; initres is tested apart, without
 * a log.
 */
#include "engine/setup/engine_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt_test::FatalStop;
using vlt_test::kLogName;

const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";

// The caller must choose margins so that left + text + right is 74. For the title that is 18 + 38
// + 18, and with the 3 leading and 2 trailing characters the line comes to 79.
std::string framed(int left, const std::string& text, int right) {
  return " ##" + std::string(static_cast<std::size_t>(left), ' ') + text + std::string(static_cast<std::size_t>(right), ' ') +
         "##\n";
}

// Every inner line is 79 columns: " ##", 74 of content, "##"; the margins
// below were counted by hand for each text.
std::string expectedBanner() {
  const std::string border = " " + std::string(78, '#') + "\n";
  const std::string empty = framed(74, "", 0);
  return "\n" + border + border + empty + framed(18, "MORVIN  --  Molecular Mechanics Engine", 18) + empty +
         framed(17, "Version 1.0 for the Veltrane Client Core", 17) + empty +
         framed(16, "Copyright (c) The Veltrane Project Authors", 16) + framed(27, "All Rights Reserved", 28) + empty +
         border + border + "\n";
}

class EngineStartTest : public vlt_test::EngineFixture {};

TEST_F(EngineStartTest, InitialReplacesTheLogWithTheBanner) {
  // Old content has to be there first, or the comparison below could not tell replacing the log
  // from appending to it.
  write(kLogName, "an earlier run's log that is longer than nothing\n");
  vlt::engine::initial(e(), kLogName);
  EXPECT_TRUE(e().files.isOpen(e().io_units.output));
  // The log is closed before it is read back, so that buffered text has reached the file.
  vlt::engine::final(e());

  const std::string log = read(kLogName);
  EXPECT_EQ(log, expectedBanner());
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // The banner starts and ends with a blank line, which has no frame to measure.
    if (!line.empty()) {
      EXPECT_EQ(line.size(), 79u) << line;
    }
  }

  // Five banner messages from initial and one normal-end message from final; the loop below stops
  // before the last, which is longer than 43 characters.
  ASSERT_EQ(host_.messages.size(), 6u);
  EXPECT_EQ(host_.messages[0], "MORVIN  --  Molecular Mechanics Engine");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(host_.messages[i].empty());
    EXPECT_LE(host_.messages[i].size(), 43u) << host_.messages[i];
  }
}

TEST_F(EngineStartTest, InitialResetsTheRunState) {
  // Each field gets a value that differs from its start value, so a reset that skips one shows up
  // below.
  auto& s = e();
  s.atom_coordinates.count = 9;
  s.command_args.count = 3;
  s.bath_settings.isothermal = s.bath_settings.isobaric = 1;
  s.periodic_box.use_box = s.periodic_box.use_replica = s.periodic_box.use_image = 1;
  s.file_names.frame_offset = 12;
  s.output_switches.verbose = s.output_switches.debug = s.output_switches.abort = 1;
  s.key_lines.count = 40;
  s.molecule_lists.count = 2;
  s.run_switches.coordinate_type.assign("cartesian");
  s.io_units.input = 17;

  vlt::engine::initial(s, kLogName);

  EXPECT_EQ(s.atom_coordinates.count, 0);
  EXPECT_EQ(s.command_args.count, 0);
  EXPECT_EQ(s.bath_settings.isothermal + s.bath_settings.isobaric, 0);
  EXPECT_EQ(s.periodic_box.use_box + s.periodic_box.use_replica + s.periodic_box.use_image, 0);
  EXPECT_EQ(s.file_names.frame_offset, 0);
  EXPECT_EQ(s.output_switches.verbose + s.output_switches.debug + s.output_switches.abort, 0);
  EXPECT_EQ(s.key_lines.count, 0);
  EXPECT_EQ(s.molecule_lists.count, 0);
  EXPECT_EQ(s.run_switches.coordinate_type.trimmed(), "none");
  EXPECT_EQ(s.io_units.input, 5);
  // The log must not share unit 5 with the input.
  EXPECT_NE(s.io_units.output, 5);
  // The bounds demand double precision: the smallest normal float is near 1e-38 and its rounding
  // step near 1e-7, so float limits would fail both upper bounds.
  EXPECT_GT(s.machine_precision.tiny, 0.0);
  EXPECT_LT(s.machine_precision.tiny, 1e-300);
  EXPECT_GT(s.machine_precision.precision, 0.0);
  EXPECT_LT(s.machine_precision.precision, 1e-15);
  EXPECT_GT(s.machine_precision.huge, 1e15);
}

TEST_F(EngineStartTest, ResidueTableHoldsTheCodesInOrder) {
  vlt::engine::initres(e());
  const auto& r = e().residue_codes;
  struct Entry {
    std::size_t index;
    const char* name;
    char code;
  };
  // Names and codes sit in parallel tables counted from 0, so one missing entry would shift the
  // later picks. The picks favour codes that the name does not suggest, such as U for HID, and the
  // lower-case ones.
  for (const Entry& amino : {Entry{0, "GLY", 'G'}, Entry{8, "CYX", 'C'}, Entry{14, "HID", 'U'}, Entry{15, "HIE", 'Z'},
                             Entry{24, "AIB", 'B'}, Entry{27, "FOR", 'f'}, Entry{29, "NH2", 'n'}, Entry{30, "NME", 'm'}}) {
    EXPECT_EQ(r.amino[amino.index].view(), amino.name) << amino.index;
    EXPECT_EQ(r.amino_code[amino.index], amino.code) << amino.index;
  }
  for (const Entry& nucleo : {Entry{0, "ADE", 'A'}, Entry{5, "DGU", 'B'}, Entry{6, "DCY", 'I'}, Entry{7, "THY", 'T'},
                              Entry{8, "MPO", '1'}, Entry{10, "TPO", '3'}}) {
    EXPECT_EQ(r.nucleo[nucleo.index].view(), nucleo.name) << nucleo.index;
    EXPECT_EQ(r.nucleo_code[nucleo.index], nucleo.code) << nucleo.index;
  }
}

TEST_F(EngineStartTest, NormalEndClosesTheLogAndTellsTheHost) {
  vlt::engine::initial(e(), kLogName);
  e().files.write(e().io_units.output, " a line of the run");
  vlt::engine::final(e());

  EXPECT_FALSE(e().files.isOpen(e().io_units.output));
  EXPECT_EQ(read(kLogName), expectedBanner() + " a line of the run\n");
  ASSERT_FALSE(host_.messages.empty());
  EXPECT_EQ(host_.messages.back(), "MORVIN is Exiting following Normal Termination");
  EXPECT_EQ(host_.faulty_reports, 0);
}

TEST_F(EngineStartTest, FatalEndFlushesTheLogAndReportsTheFaultyUnit) {
  vlt::engine::initial(e(), kLogName);
  e().files.write(e().io_units.output, " SOMEWHERE  --  Something Failed");
  // The recording host raises FatalStop to hand control back to the test, so fatal does not return
  // normally.
  EXPECT_THROW(vlt::engine::fatal(e()), FatalStop);

  EXPECT_EQ(host_.faulty_reports, 1);
  EXPECT_FALSE(e().files.isOpen(e().io_units.output));
  EXPECT_EQ(read(kLogName), expectedBanner() + " SOMEWHERE  --  Something Failed\n" + kFatalEnd);
  EXPECT_EQ(host_.messages.size(), 5u);  // the banner only: no normal-end line
}

TEST_F(EngineStartTest, FatalBeforeTheLogIsOpenStillReachesTheHost) {
  EXPECT_THROW(vlt::engine::fatal(e()), FatalStop);
  EXPECT_EQ(host_.faulty_reports, 1);
  // The working directory is this temporary one, so a log created by fatal itself would be found
  // here.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// Not a fault of the unit: the host keeps it and reports a file error.
TEST_F(EngineStartTest, ALogThatCannotBeOpenedStopsTheRunAsAFileError) {
  // A directory already holds the name, so opening it as a log file must fail.
  std::filesystem::create_directory(path("logs"));
  EXPECT_THROW(vlt::engine::initial(e(), "logs"), vlt_test::FileErrorStop);
  EXPECT_EQ(host_.file_errors, 1);
  EXPECT_EQ(host_.faulty_reports, 0);
}

}  // namespace
