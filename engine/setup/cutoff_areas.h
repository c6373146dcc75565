#pragma once
// How far each non-bonded interaction reaches. Taper starts below 1.0 are
// fractions of their cutoff until cutoffs turns them into distances.

#include <array>

namespace vlt::engine {

struct CutoffSettings {
  double vdw_cutoff = 0;
  double charge_cutoff = 0;
  double dipole_cutoff = 0;
  double mpole_cutoff = 0;
  double vdw_taper = 0;
  double charge_taper = 0;
  double dipole_taper = 0;
  double mpole_taper = 0;
  double ewald_cutoff = 0;
  double neighbor_cutoff = 0;
  int neighbor_frequency = 0;
  int long_range_integer = 0;
  int use_lights = 0;
  int use_ewald = 0;
  int use_neighbor_list = 0;
  int use_long_range = 0;
  double water_taper = -1.0;
  double water_cutoff = -1.0;
  double water_neighbor_cutoff = -1.0;
  int use_anti_taper = 0;
  int anti_taper_integer = 0;
  std::array<double, 4> long_range_integrals{};  // J12, J6, K12, K6
  std::array<double, 4> anti_taper_integrals{};  // A12, A6, B12, B6
  double long_range_energy_correction = 0;
  double long_range_virial_correction = 0;
  double anti_taper_energy_correction = 0;
  double anti_taper_virial_correction = 0;
  // What the piston steps leave of the two corrections for the conserved energy.
  double long_range_term = 0;
  double anti_taper_term = 0;
};

// Kept apart from the other cutoffs: no calculation of this engine reads it.
struct HessianCutoff {
  double cutoff = 0;
};

}  // namespace vlt::engine
