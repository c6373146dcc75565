#pragma once
// What one area calculation works with once it is set up: the switches and
// settings in force, the per-atom work arrays (named arrays of the area
// object), the point set and the proximity grid. The passes over the atoms
// only read the settings and write the work and result arrays.

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/surfaces/area/area_exp_table.h"
#include "toolkit/surfaces/state/area_module.h"

namespace vlt::toolkit {

inline constexpr char kHydrogenLetter = 'H';

struct CloseNeighbour {
  int atom;
  float squared_radius;  // its srad before the pass cleared it
};

struct AreaRun {
  int handle = 0;
  int n = 0;
  bool gaussian = true;
  bool forces = false;
  bool radial = false;
  bool save = false;
  bool include_hydrogens = false;
  float cutoff2 = 10.0F;  // squared distance, Angstrom^2, of the close neighbours
  float probe = 1.4F;
  float threshold = 0.015F;
  double lookup_scale = 440.0;
  double gaussian_scale = 2.7;
  const area_exp_table* table = nullptr;
  AreaTableStep step{};

  std::span<const char> letters;
  std::span<const float> positions;  // 3 per atom
  std::span<const float> radii;      // hydrogens left out hold -3
  std::span<float> squared_radii;    // (p + r)^2, cleared while an atom's pass runs
  std::span<int> marks;              // the last atom whose pass marked each atom
  std::span<const float> exponents;  // Gaussian kind
  std::span<float> forces_work;      // 3n accumulated forces, then 3n work gradients
  std::span<float> radial_work;      // n accumulated radial terms, then n work values

  std::span<const double> directions;  // 3 per sphere point
  std::span<int> point_index;          // sphere point of each kept point
  std::span<int> point_heads;          // list head of each kept point
  std::span<float> kept_points;        // 3 per kept point
  std::span<float> kept_densities;     // Gaussian kind

  plain_grid grid{};
  std::span<const std::int32_t> list;  // empty when no sphere covers a node
  std::vector<std::int32_t> atom_heads;

  std::span<float> dots;
  std::span<float> strengths;
  std::span<int> saved_index;
  std::int64_t dots_used = 0;

  std::vector<CloseNeighbour> close;  // of the current atom; grows as needed
  double total = 0.0;
};

// The calculation's sphere points, 3 doubles each, built anew: with the
// object's tessellation set, the icosahedral directions of the level (above
// 5 counts as 5) or the "tri" set of a negative level's size, after "number
// of points = %d\n"; else the built-in 162 points. Empty, after a message,
// when the level asks for more points than a table array holds.
std::span<const double> area_point_set(int handle, bool tessellation_set, area_module_settings& settings);

// The per-atom passes: every atom not left out, its area stored with
// vq_set_area_atom_area_element, the running total in run.total.
void area_atom_passes(AreaRun& run);

// Whether the atom takes no part: a hydrogen while hydrogens are left out.
inline bool left_out(const AreaRun& run, int atom) {
  return !run.include_hydrogens && run.letters[static_cast<std::size_t>(atom)] == kHydrogenLetter;
}

}  // namespace vlt::toolkit
