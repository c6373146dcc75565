// The progress record that the client reads, copied by the engine double
// right after every frame, across a start that is killed and resumed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/host/core_process.h"

namespace vlt_test {
namespace {

void appendLE32(std::string& record, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// 101, the protein name in 80 bytes (at most 40 characters, then zeros),
// total frames, frames completed, steps per frame, 416 zero bytes; numbers
// least significant byte first.
std::string progressRecord(const std::string& protein, std::uint32_t total, std::uint32_t completed,
                           std::uint32_t steps_per_frame) {
  std::string record;
  appendLE32(record, 101);
  std::string name = protein.substr(0, 40);
  name.resize(80, '\0');
  record += name;
  appendLE32(record, total);
  appendLE32(record, completed);
  appendLE32(record, steps_per_frame);
  record.resize(512, '\0');
  return record;
}

using ProgressFileTest = CoreTest;

TEST_F(ProgressFileTest, RecordAfterEveryFrameAcrossARestart) {
  UnitSpec spec;
  spec.title = "a protein title of forty-five characters here";
  ASSERT_EQ(spec.title.size(), 45u);
  ASSERT_TRUE(pack(spec));
  writeFile(inDirectory("double-snapshots"), "");
  writeFile(inDirectory("double-kill-after"), "6");

  ASSERT_EQ(runCore().code, -9) << coreLog();
  ASSERT_EQ(runCore().code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Protein: a protein title of forty-five characters\n",
                                        "- Frames Completed: 6, Remaining: 14\n",
                                        "- Dynamic steps required: 350\n\n"}));

  for (std::uint32_t frame = 1; frame <= 20; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "progress-after-%04u.bin", frame);
    EXPECT_EQ(readFile(inDirectory(name)), progressRecord("a protein title of forty-five characters", 20, frame, 25))
        << name;
  }
  EXPECT_FALSE(exists(progressPath()));
}

// A unit of ten frames whose frame interval single precision may not hold,
// resumed after every frame: each start is killed after one more frame, and
// the last one, resumed after the last frame, finishes the unit.
struct Cadence {
  const char* name;
  float time_step;
  float frame_interval;  // units of 0.1 ps
  std::uint32_t steps_per_frame;
  std::uint32_t past_last_frame;  // steps after the tenth frame
};

void PrintTo(const Cadence& row, std::ostream* out) { *out << row.name; }

class FramesAcrossResumesTest : public CoreTest, public ::testing::WithParamInterface<Cadence> {};

TEST_P(FramesAcrossResumesTest, EveryResumeCountsTheFramesTheEngineWrites) {
  constexpr std::uint32_t kFrames = 10;
  const Cadence& row = GetParam();
  UnitSpec spec;
  spec.time_step = row.time_step;
  spec.frame_interval = row.frame_interval;
  spec.steps = kFrames * row.steps_per_frame + row.past_last_frame;
  ASSERT_TRUE(pack(spec));
  writeFile(inDirectory("double-snapshots"), "");

  for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE(frame);
    writeFile(inDirectory("double-kill-after"), std::to_string(frame));
    ASSERT_EQ(runCore().code, -9) << coreLog();
    const std::uint32_t left = kFrames - (frame - 1);
    EXPECT_TRUE(appearInOrder(coreLog(), {"- Frames Completed: " + std::to_string(frame - 1) +
                                              ", Remaining: " + std::to_string(left) + "\n",
                                          "- Dynamic steps required: " +
                                              std::to_string(left * row.steps_per_frame) + "\n\n",
                                          "NSTEPS=" + std::to_string(spec.steps - (frame - 1) * row.steps_per_frame) +
                                              ",",
                                          "Finished a frame (" + std::to_string(frame) + ")\n"}));
  }
  ASSERT_EQ(runCore().code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"- Frames Completed: 10, Remaining: 0\n", "- Dynamic steps required: 0\n\n",
                                        "NSTEPS=" + std::to_string(row.past_last_frame) + ",",
                                        "Veltrane2 Core Shutdown: FINISHED_UNIT\n"}));
  EXPECT_EQ(coreLog().find("Finished a frame"), std::string::npos);

  // The results carry the steps of the last start and every tenth frame.
  const std::string results = readFile(resultsPath());
  ASSERT_GE(results.size(), 512u);
  EXPECT_EQ(loadBE32(results, 0x064), row.past_last_frame);
  const UnpackedResults unpacked = unpack(resultsPath());
  EXPECT_EQ(unpacked.archive, expectedArchiveSection(spec, kFrames));
  EXPECT_TRUE(unpacked.summary.starts_with(frameHeader60(spec.identifier) + "0010\n")) << unpacked.summary;
  for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "progress-after-%04u.bin", frame);
    EXPECT_EQ(readFile(inDirectory(name)), progressRecord("water", kFrames, frame, row.steps_per_frame)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CoreProcess, FramesAcrossResumesTest,
    ::testing::Values(Cadence{"Interval0_01psStep1fs", 1.0f, 0.1f, 10, 0},
                      Cadence{"Interval0_06psStep2fsAndStepsPastTheLastFrame", 2.0f, 0.6f, 30, 7},
                      Cadence{"Interval0_12psStep2fs", 2.0f, 1.2f, 60, 0},
                      Cadence{"Interval0_05psStep2fs", 2.0f, 0.5f, 25, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlt_test
