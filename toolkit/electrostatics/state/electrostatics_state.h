#pragma once
// The electrostatics library's process-wide state: one struct, one accessor.
// The QEL objects themselves live in the object system (their type
// registration is read from there); only what outlives one run is kept here.

#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/electrostatics/state/qscore_records.h"

namespace vlt::toolkit {

// The exponential table that turns a Gaussian density into a dielectric;
// kept between calls and rebuilt only when inner, outer or A change.
struct DielectricExponentialTable {
  std::vector<float> values;  // 10001 values once built
  float cutoff = 0.0F;        // density at or above which the inner value holds
  float scale = 0.0F;         // 10000 / cutoff
  float inner = 0.0F;
  float outer = 0.0F;
  float a_parameter = 0.0F;
  int built = 0;
};

// The lattice Coulomb tables of the uniform-dielectric look-up, unpacked on
// first use and kept for the life of the process.
struct UniformLookupTables {
  std::vector<float> octant;         // 33^3, index x + 33 y + 1089 z
  std::vector<float> centred;        // 33^3, offsets -16..16 per axis
  std::vector<float> inverse_sqrt;   // 1 / sqrt(n) for n = 1..9999
  int unpacked = 0;
};

struct ElectrostaticsState {
  // Set once any control script has named a macro section; never cleared
  // within a process, so later scripts expand their list commands too.
  int macro_seen = 0;
  DielectricExponentialTable exponential_table;
  UniformLookupTables lookup_tables;
  // Boundary counts saved while a solve runs with its boundary lists empty;
  // one saved set at a time.
  std::array<std::int32_t, 10> saved_boundary_counts{};
  std::int32_t saved_boundary_levels = 0;
  // The Qscore molecules and pairs; they live until freed.
  QscoreState qscore;
};

ElectrostaticsState& electrostatics_state();
// Starts the electrostatics library, and the surfaces, molecules and
// foundation under it, again as a fresh process would.
void reset_electrostatics_state();

}  // namespace vlt::toolkit
