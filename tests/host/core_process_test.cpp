// A work unit run end to end by the real core with the engine double: the
// signed results file, the files left behind and the core log.

#include <gtest/gtest.h>

#include <string>

#include "tests/host/core_process.h"

namespace vlt_test {
namespace {

// Packs a small unit, lets the core run it to the end and holds the results file against the unit
// it came from. The header is read at fixed offsets straight from the file, while the sections
// behind it are first opened by vltunpack and then compared with what the double must have
// written. The unpacked sections in turn give the sizes expected in the header and in the core
// log. A second test damages one byte and expects vltunpack to refuse the file.
struct ResultsCase {
  const char* name;
  bool compress_unit;
  bool compress_results;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of raw bytes.
void PrintTo(const ResultsCase& row, std::ostream* out) { *out << row.name; }

class FinishedUnitTest : public CoreTest, public ::testing::WithParamInterface<ResultsCase> {};

TEST_P(FinishedUnitTest, EndsWithSignedResultsAndCleanDirectory) {
  UnitSpec spec;
  spec.compress = GetParam().compress_unit;
  spec.compress_results = GetParam().compress_results;
  ASSERT_TRUE(pack(spec));
  // Read before the run, because a finished core leaves no unit file behind to compare with.
  const std::string unit = readFile(unitPath());

  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();

  const std::string results = readFile(resultsPath());
  // Stops here on a short file, since the fixed offsets below would otherwise throw out of range.
  ASSERT_GE(results.size(), 512u);
  EXPECT_EQ(loadBE32(results, 0x000), 1100u);
  EXPECT_EQ(loadBE32(results, 0x004), 101u);
  EXPECT_EQ(loadBE32(results, 0x008), 243u);
  EXPECT_EQ(loadBE32(results, 0x00C), spec.compress_results ? 1u : 0u);
  // The explicit length keeps the three zero bytes, which a plain C string would drop.
  EXPECT_EQ(results.substr(0x030, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(results.substr(0x034, 28), unit.substr(0x034, 28));
  EXPECT_EQ(results.substr(0x050, 20), unit.substr(0x050, 20));  // identifier and reserved word
  EXPECT_EQ(loadBE32(results, 0x064), 500u);
  EXPECT_EQ(results.substr(0x068, 12), unit.substr(0x068, 12));  // time step, interval, temperature
  EXPECT_EQ(loadBE32(results, 0x074), 0u);
  EXPECT_EQ(loadBE32(results, 0x078), 0u);
  EXPECT_EQ(results.substr(0x098, 8), unit.substr(0x098, 8));
  EXPECT_EQ(results.substr(0x0A0, 352), unit.substr(0x0A0, 352));

  // Twenty frames with every tenth archived: frames 10 and 20.
  const std::string archive = expectedArchiveSection(spec, 20);
  // The section lengths in the header count plain bytes, even when the sections are stored
  // compressed.
  const std::uint32_t log_length = loadBE32(results, 0x090);
  const std::uint32_t summary_length = loadBE32(results, 0x094);
  EXPECT_EQ(loadBE32(results, 0x07C), 0u);
  EXPECT_EQ(loadBE32(results, 0x080), archive.size());
  EXPECT_EQ(loadBE32(results, 0x084), 0u);
  EXPECT_EQ(loadBE32(results, 0x088), 0u);
  EXPECT_EQ(loadBE32(results, 0x08C), 0u);
  EXPECT_GT(log_length, 0u);
  EXPECT_GT(summary_length, 32u);

  const UnpackedResults unpacked = unpack(resultsPath());
  ASSERT_EQ(unpacked.code, 0);
  EXPECT_EQ(unpacked.archive, archive);
  EXPECT_EQ(unpacked.log.size(), log_length);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(unpacked.log.rfind("\n MORVIN -- scripted engine double", 0), 0u) << unpacked.log;
  EXPECT_NE(unpacked.log.find(" Frame 0020 Saved\n"), std::string::npos);
  // The summary of the last frame, sealed by its digest: 20 bytes, 12 zeros.
  ASSERT_EQ(unpacked.summary.size(), summary_length);
  EXPECT_EQ(unpacked.summary.rfind(frameHeader60(spec.identifier) + "0020\n", 0), 0u);
  EXPECT_EQ(unpacked.summary.substr(unpacked.summary.size() - 12), std::string(12, '\0'));

  const std::string sections = unpacked.archive + unpacked.log + unpacked.summary;
  if (spec.compress_results) {
    // A bzip2 stream opens with "BZh" and its block-size digit, here 5.
    EXPECT_EQ(results.substr(512, 4), "BZh5");
  } else {
    EXPECT_EQ(results.substr(512), sections);
  }

  EXPECT_EQ(directoryListing(work_.path()),
            (std::set<std::string>{"current.xyz", "logfile_t1.txt", "wulock_t1.lck", "wuresults_t1.dat"}));

  const std::string log = coreLog();
  // The log gives the plain size, 512 header bytes plus the sections, in the compressed case too.
  const std::string written = "- Writing " + std::to_string(512 + sections.size()) + " bytes of core data to disk. \n";
  // The interval shows up in two units: dt_dump 0.5 counts tenths of a picosecond, DTDUMP 0.05
  // whole ones. That is 50 fs, or 25 steps of 2 fs, so 500 steps make 20 frames.
  std::vector<std::string> lines = {
      "Veltrane Client Core Version 2.43 (April 12, 2002)\n\n",
      "Proj: " + base() + "\n",
      spec.compress ? "(decompressed " : "",
      "nsteps: 500 dt: 2.000000 dt_dump: 0.500000 temperature: 300.000000\n",
      "xyzfile:\n\"" + coordinateText(spec).substr(0, 80) + "...\"\n",
      "keyfile:\n\"ARCHIVE\n...\"\n\n",
      "Starting from initial work packet\n\n",
      "Protein: water\n",
      "- Frames Completed: 0, Remaining: 20\n",
      "- Dynamic steps required: 500\n\n",
      "Writing local files:\n",
      "\nPROJECT=\"" + base() + "\", NSTEPS=500, DT=2.0000, DTDUMP=0.050000, TEMP=300.00\n",
      "MORVIN (scripted engine double)\n",
  };
  for (int frame = 1; frame <= 20; ++frame) lines.push_back("Finished a frame (" + std::to_string(frame) + ")\n");
  for (const char* line : {"MORVIN is Exiting following Normal Termination\n", "\nFinished Work Unit:\n",
                           "ARC file integrity verified\n", "Leaving Run\n"}) {
    lines.push_back(line);
  }
  lines.push_back(written);
  if (spec.compress_results) lines.push_back("Done: " + std::to_string(sections.size()) + " -> ");
  lines.push_back("  end (WriteWorkResults)\n");
  lines.push_back("- Shutting down core\n\nVeltrane2 Core Shutdown: FINISHED_UNIT\n");
  EXPECT_TRUE(appearInOrder(log, lines));
  // Anchors the shutdown lines to the very end, so nothing may be logged after them.
  EXPECT_TRUE(log.ends_with("- Shutting down core\n\nVeltrane2 Core Shutdown: FINISHED_UNIT\n")) << log;
}

// The two flags change together; a unit and results that differ in compression are not run here.
INSTANTIATE_TEST_SUITE_P(CoreProcess, FinishedUnitTest,
                         ::testing::Values(ResultsCase{"Raw", false, false},
                                           ResultsCase{"Compressed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

using CoreResultsTest = CoreTest;

TEST_F(CoreResultsTest, UnpackRefusesTamperedResults) {
  ASSERT_TRUE(pack(UnitSpec{}));
  ASSERT_EQ(runCore().code, 100) << coreLog();
  const std::string copy = scratch_ / "tampered.dat";
  writeFile(copy, readFile(resultsPath()));
  // Offset 600 lies past the 512-byte header, 88 bytes into the uncompressed archive section, so
  // the damage is in the data and not in a header field.
  flipByte(copy, 600);
  EXPECT_NE(unpack(copy).code, 0);
}

}  // namespace
}  // namespace vlt_test
