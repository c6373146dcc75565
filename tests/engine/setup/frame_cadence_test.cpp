#include "engine/setup/frame_cadence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The frame interval as the host hands it over: the header's single-precision
// value in units of 0.1 ps, widened, over 10.
double handedOver(float interval_field) { return static_cast<double>(interval_field) / 10.0; }

TEST(FrameCadenceTest, TimeStepAndIntervalTakeTheirUnitsAndDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(vlt::TimeStepInPicoseconds(2.0), 0.002);
  EXPECT_DOUBLE_EQ(vlt::TimeStepInPicoseconds(0.0), 0.001);
  EXPECT_DOUBLE_EQ(vlt::TimeStepInPicoseconds(-1.0), 0.001);
  EXPECT_DOUBLE_EQ(vlt::TimeStepInPicoseconds(nan), 0.001);
  EXPECT_EQ(vlt::FrameIntervalOrDefault(0.5), 0.5);
  EXPECT_EQ(vlt::FrameIntervalOrDefault(0.0), 0.1);
  EXPECT_EQ(vlt::FrameIntervalOrDefault(-3.0), 0.1);
  EXPECT_TRUE(std::isnan(vlt::FrameIntervalOrDefault(nan)));
}

TEST(FrameCadenceTest, StepsPerFrameRoundToTheNearestStep) {
  struct Case {
    double time_step_fs;
    double frame_interval_ps;
    int steps;
  };
  const std::vector<Case> cases = {
      // Intervals that single precision cannot hold lie a little above the
      // decimal; they are still a whole number of steps.
      {1.0, handedOver(0.1f), 10},  {2.0, handedOver(0.1f), 5},    {1.0, handedOver(0.3f), 30},
      {2.0, handedOver(0.6f), 30},  {2.0, handedOver(1.2f), 60},   {1.0, handedOver(1.2f), 120},
      {2.0, handedOver(0.5f), 25},  {1.0, handedOver(1.0f), 100},  {2.0, handedOver(5.0f), 250},
      {2.0, handedOver(500.0f), 25000},
      {2.0, 0.0, 50},       // the default interval of 0.1 ps
      {0.0, 0.1, 100},      // the default step of 1 fs
      {2.0, 0.0011, 1},     // 0.55 steps
      {2.0, 0.0009, 0},     // 0.45 steps: no frame
      {2.0, 0.0051, 3},     // 2.55 steps
      {1.0, std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::infinity(), 0.1, 0},
      {1.0, std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vlt::StepsPerFrame(c.time_step_fs, c.frame_interval_ps), c.steps)
        << c.time_step_fs << " fs, " << c.frame_interval_ps << " ps";
  }
}

TEST(FrameCadenceTest, HalvesRoundAwayFromZeroAndTheCountStaysAnInt) {
  // Binary-exact halves: a round-to-even rule would give 0 and 2.
  EXPECT_EQ(vlt::SaveInterval(0.5, 0.25), 1);
  EXPECT_EQ(vlt::SaveInterval(0.5, 1.25), 3);
  EXPECT_EQ(vlt::SaveInterval(0.5, 0.24), 0);
  EXPECT_EQ(vlt::SaveInterval(1.0, 2147483647.0), 2147483647);
  EXPECT_EQ(vlt::SaveInterval(1.0, 2147483648.0), 0);
}

TEST(FrameCadenceTest, ARunWritesAFrameAtEveryWholeMultiple) {
  struct Case {
    std::int64_t steps;
    int steps_per_frame;
    std::int64_t frames;
  };
  const std::vector<Case> cases = {
      {100, 10, 10}, {109, 10, 10}, {9, 10, 0},  {0, 10, 0}, {-5, 10, 0}, {100, 0, 0},
      {2147483647, 1, 2147483647},  {4294967295, 2, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vlt::FramesOfSteps(c.steps, c.steps_per_frame), c.frames) << c.steps << " / " << c.steps_per_frame;
  }
}

}  // namespace
