#pragma once
// The area calculation's process-wide settings and its exponential look-up
// table. Both outlive every area object: a calculation copies into the
// settings each field its object has set, and an object that leaves a field
// unset is calculated with whatever an earlier object left there.

#include <vector>

namespace vlt::toolkit {

struct area_module_settings {
  double gaussian_scale = 2.7;     // S, prefactor of the atom Gaussians
  double lookup_scale = 440.0;     // lambda: an exposed point weighs exp(-lambda * density)
  double probe_radius = 1.4;       // Angstrom, added to every atom radius
  int tessellation = 0;
  double burial_threshold = 0.015;  // density above which a point counts as buried
};

// Entry j holds S * exp(-(j + 0.5) * tau) with tau = 40 * exponent / count,
// S the Gaussian scale in force when the table was built. `entries` holds
// count + 1 floats once built.
struct area_exp_table {
  bool built = false;
  int count = 0;         // N
  float exponent = 0.0F;  // E, the largest Gaussian exponent the table serves
  std::vector<float> entries;
};

}  // namespace vlt::toolkit
