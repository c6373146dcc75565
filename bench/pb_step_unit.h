#pragma once
// The ethanol cluster packed into a work unit and run by the built core, for
// the cost of one engine step with and without the Poisson-Boltzmann term.

#include <string>

namespace vlt_bench {

struct StepTools {
  std::string core;  // vltcore
  std::string pack;  // vltpack
  std::string key;   // vltkey
};

struct StepUnit {
  std::string keys;          // the unit's key file text
  int steps = 0;
  double frame_interval_ps = 0.0;  // must give a whole number of frames of at least one
};

struct StepRun {
  bool prepared = false;     // the key and the unit were made
  std::string failure;       // what went wrong before the core ran
  int exit_code = -1;        // the core's (100: finished)
  double core_seconds = 0.0; // the whole run: start-up, steps and results
  // From the core taking its slot lock to its writing the last frame: the
  // whole run ends on the core's status poll, which rounds it up to the
  // poll's interval, so the steps are timed by this span.
  double to_last_frame_seconds = 0.0;
};

// side^3 ethanols (see ethanol_cluster.h) at 300 K with 1 fs steps.
StepRun timeClusterUnit(const StepTools& tools, const StepUnit& unit, int side);

}  // namespace vlt_bench
