#pragma once
// The surfaces library's process-wide state: one struct, one accessor.
// The area objects themselves live in the object system; only what outlives
// them is kept here.

#include <cstddef>

#include "toolkit/surfaces/state/area_module.h"

namespace vlt::toolkit {

struct SurfacesState {
  area_module_settings area_settings;
  area_exp_table area_table;
  // The result of the surface type's registration; 0 until the first surface.
  int surface_type_registered = 0;
  // Where the surface records lay after the last surface was made: the
  // array moves when it grows.
  std::byte* surface_records = nullptr;
  // The probe radius of the surface generators, read each time a surface
  // is built; set by vq_set_surface_probe_radius.
  float surface_probe_radius = 1.4F;
  // Settings of the surface algorithms.
  int pick_lowest = 1;            // triangle picking scores by lowest z
  int translate_first = 1;        // picking transforms: M (v + t), else M v - t
  int random_box_trials = 100;    // orientations tried for the smallest box
  float selection_margin = 1.0F;  // added to the near-selection distance of recalculation
};

SurfacesState& surfaces_state();
// Starts the surfaces library, and the molecules and foundation under it,
// again as a fresh process would.
void reset_surfaces_state();

}  // namespace vlt::toolkit
