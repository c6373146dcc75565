#pragma once
// How many steps make a frame and how many frames a run writes. The engine
// writes its frames by this rule, and the host counts the frames it expects
// and the steps a resumed start still has to run by the same rule, so the two
// always agree, whatever the frame interval's binary value.

#include <cmath>
#include <cstdint>
#include <limits>

namespace vlt {

// The engine counts the steps of a run in an int.
inline constexpr std::int64_t kMostSteps = std::numeric_limits<int>::max();

inline constexpr double kFemtosecondsToPicoseconds = 0.001;
inline constexpr double kDefaultTimeStep = 1.0;       // fs
inline constexpr double kDefaultFrameInterval = 0.1;  // ps

// The time step the engine runs with, in ps, from the one it is given in fs;
// anything not above 0 (a NaN too) takes the default.
inline double TimeStepInPicoseconds(double time_step_fs) {
  return (time_step_fs > 0.0 ? time_step_fs : kDefaultTimeStep) * kFemtosecondsToPicoseconds;
}

// The frame interval the engine runs with, in ps; 0 or less takes the default.
inline double FrameIntervalOrDefault(double frame_interval_ps) {
  return frame_interval_ps <= 0.0 ? kDefaultFrameInterval : frame_interval_ps;
}

// Steps per frame from the time step and the frame interval in ps, rounded
// to the nearest step (halves away from zero); 0 when that is no step at all
// (an interval below half a step, a value that is not finite) or more steps
// than the engine counts.
inline int SaveInterval(double time_step_ps, double frame_interval_ps) {
  const double steps = std::round(frame_interval_ps / time_step_ps);
  if (!(steps >= 1.0) || steps > static_cast<double>(kMostSteps)) return 0;
  return static_cast<int>(steps);
}

// Steps per frame of a run given as the engine's driver receives it: the
// time step in fs and the frame interval in ps, before their defaults.
inline int StepsPerFrame(double time_step_fs, double frame_interval_ps) {
  return SaveInterval(TimeStepInPicoseconds(time_step_fs), FrameIntervalOrDefault(frame_interval_ps));
}

// The frames a run of this many steps writes: one at every whole multiple of
// the steps per frame; none without a step per frame.
inline std::int64_t FramesOfSteps(std::int64_t steps, int steps_per_frame) {
  if (steps <= 0 || steps_per_frame <= 0) return 0;
  return steps / steps_per_frame;
}

}  // namespace vlt
