#include "engine/dynamics/dynamic.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/test_files.h"
#include "tests/engine/dynamics/one_water.h"

namespace {

using vlt_test::FatalStop;

const std::string kNormalEnd = "MORVIN is Exiting following Normal Termination";
const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";

using vlt_test::padded;
const std::string& kWater = vlt_test::kOneWater;

class DynamicsDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  void writeInputs(const std::string& keys) {
    vlt_test::writeFile(dir_ / "water.xyz", kWater);
    vlt_test::writeFile(dir_ / "water.key", keys);
    vlt_test::writeFile(dir_ / "water.prm", std::string(vlt_test::kSharedParameters));
  }
  // Writes the run's input files and calls the driver.
  void run(const std::string& keys, int steps, double& time_step, double& frame_interval) {
    writeInputs(keys);
    call(steps, time_step, frame_interval);
  }
  void call(int steps, double& time_step, double& frame_interval) {
    double temperature = 300.0;
    const std::string header = padded("1-2-3-4:", vlt::kFrameHeaderLength);
    const std::string name = padded("water", vlt::kProjectNameLength);
    vlt::dynamic(host_, steps, time_step, frame_interval, temperature, header.c_str(), name.c_str());
  }
  std::string log() const { return vlt_test::readFile(dir_ / "water.log"); }

  vlt_test::TempDir dir_;
  vlt_test::WorkingDirectory here_{dir_.path()};
  vlt_test::RecordingHost host_;
};

TEST_F(DynamicsDriverTest, RunParametersComeBackInTheirUnits) {
  struct Case {
    double time_step, frame_interval;  // in
    double dt_ps, interval_ps;         // out
  };
  const std::vector<Case> cases = {{2.0, 0.5, 0.002, 0.5}, {0.0, 0.0, 0.001, 0.1}, {-1.0, -3.0, 0.001, 0.1}};
  for (const Case& c : cases) {
    double dt = c.time_step;
    double interval = c.frame_interval;
    // No step: the log opens, the files are read, the whole set-up runs and
    // the engine ends normally.
    run("", 0, dt, interval);
    EXPECT_DOUBLE_EQ(dt, c.dt_ps);
    EXPECT_DOUBLE_EQ(interval, c.interval_ps);
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(host_.messages.back(), kNormalEnd);
    EXPECT_NE(log().find(" Molecular Dynamics Trajectory via Velocity Verlet Algorithm"), std::string::npos);
    host_.messages.clear();
  }
}

TEST_F(DynamicsDriverTest, AFrameIntervalBelowHalfAStepIsRefused) {
  // 0.0009 ps at 2 fs rounds to 0 steps a frame; 0.0011 ps to one.
  double dt = 2.0;
  double interval = 0.0009;
  EXPECT_THROW(run("", 4, dt, interval), FatalStop);
  EXPECT_NE(log().find(" DYNAMIC  --  The Frame Interval must be at least Half a Time Step"), std::string::npos);
  dt = 2.0;
  interval = 0.0011;
  run("", 2, dt, interval);
  EXPECT_EQ(host_.frames, (std::vector<int>{1, 2}));
}

TEST_F(DynamicsDriverTest, IntervalsThatSinglePrecisionCannotHoldGiveTheirWholeFrames) {
  // The interval as the host hands it over: the header's single-precision
  // value in units of 0.1 ps, widened, over 10; a little above the decimal.
  struct Case {
    double time_step;
    float interval_field;
    int steps;
    std::vector<int> frames;
  };
  const std::vector<Case> cases = {
      {1.0, 0.1f, 30, {1, 2, 3}},  // 10 steps a frame
      {2.0, 0.6f, 65, {1, 2}},     // 30 steps a frame and 5 more
      {2.0, 1.2f, 120, {1, 2}},    // 60 steps a frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval_field);
    std::filesystem::remove(dir_ / "water.dyn");
    host_.frames.clear();
    double dt = c.time_step;
    double interval = static_cast<double>(c.interval_field) / 10.0;
    run("", c.steps, dt, interval);
    EXPECT_EQ(host_.frames, c.frames);
  }
}

TEST_F(DynamicsDriverTest, VerboseRunsWriteAColumnHeaderEveryPeriod) {
  double dt = 0.5;
  double interval = 0.0005;
  run("VERBOSE\nSTAT-PERIOD 2\n", 5, dt, interval);
  const std::string header = "\n    MD Step      E Total   E Potential   E Kinetic       Temp\n\n";
  int count = 0;
  for (std::size_t at = log().find(header); at != std::string::npos; at = log().find(header, at + 1)) ++count;
  EXPECT_EQ(count, 3);  // before steps 1, 3 and 5
  EXPECT_EQ(host_.frames, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(DynamicsDriverTest, TheSameSeedGivesTheSameRunBitForBit) {
  // Fresh velocities from the seed; the restart file holds every position
  // and velocity at full precision after the last frame.
  std::vector<std::string> restarts;
  for (const std::string seed : {"RANDOMSEED 7\n", "RANDOMSEED 7\n", "RANDOMSEED 8\n"}) {
    std::filesystem::remove(dir_ / "water.dyn");
    double dt = 0.5;
    double interval = 0.001;
    run(seed, 8, dt, interval);
    restarts.push_back(vlt_test::readFile(dir_ / "water.dyn"));
  }
  ASSERT_FALSE(restarts[0].empty());
  EXPECT_EQ(restarts[0], restarts[1]);
  EXPECT_NE(restarts[0], restarts[2]);
}

TEST_F(DynamicsDriverTest, APromptFindsNoAnswerEvenWithStandardInputOpen) {
  // No parameter file: getprm asks for one. The child's standard input is a
  // pipe that stays open and silent, as a core's may be; an engine that read
  // it would wait until the child is given up on.
  writeInputs("");
  std::filesystem::remove(dir_ / "water.prm");
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  const int code = vlt_test::runInChild([&] {
    if (dup2(ends[0], STDIN_FILENO) < 0) return 3;
    double dt = 1.0;
    double interval = 0.1;
    try {
      call(1, dt, interval);
    } catch (const FatalStop&) {
      return host_.faulty_reports == 1 ? 0 : 2;
    }
    return 1;
  });
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(code, 0);
  const std::string tail = "\n Enter Potential Parameter File Name :  \n GETPRM  --  Unable to Find the Potential "
                           "Parameter File\n" + kFatalEnd;
  const std::string text = log();
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
