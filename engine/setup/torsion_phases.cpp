#include "engine/setup/torsion_phases.h"

#include <cmath>
#include <cstddef>

namespace vlt::engine {
namespace {

constexpr int kFolds = 6;

// Brings a phase into [-180, 180] as repeated steps of 360 would; the
// remainder gives the same result in one step and also ends for phases so
// large that a step of 360 no longer changes them.
double wrappedPhase(double phase) {
  if (phase >= -180.0 && phase <= 180.0) return phase;
  phase = std::fmod(phase, 360.0);
  if (phase == 0.0) return 0.0;  // a whole number of turns: no negative zero
  if (phase < -180.0) phase += 360.0;
  if (phase > 180.0) phase -= 360.0;
  return phase;
}

}  // namespace

void torphase(const std::array<int, 6>& fold, SixFolds& amplitude, SixFolds& phase) {
  const SixFolds given_amplitude = amplitude;
  SixFolds given_phase = phase;
  amplitude.fill(0.0);
  phase.fill(0.0);
  for (double& value : given_phase) value = wrappedPhase(value);
  for (std::size_t i = 0; i < kFolds; ++i) {
    const int n = fold[i];
    if (n == 0) return;
    if (n < 1 || n > kFolds) continue;
    const auto slot = static_cast<std::size_t>(n - 1);
    amplitude[slot] = given_amplitude[i];
    phase[slot] = given_phase[i];
  }
}

}  // namespace vlt::engine
