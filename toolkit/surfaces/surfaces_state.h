#pragma once
// The surfaces library's process-wide state: one struct, one accessor.
// The area objects themselves live in the object system; only what outlives
// them is kept here.

#include <cstddef>

#include "toolkit/surfaces/area_module.h"

namespace vlt::toolkit {

struct SurfacesState {
  area_module_settings area_settings;
  area_exp_table area_table;
  // The result of the surface type's registration; 0 until the first surface.
  int surface_type_registered = 0;
  // Where the surface records lay after the last surface was made: the
  // array moves when it grows.
  std::byte* surface_records = nullptr;
};

SurfacesState& surfaces_state();
// Starts the surfaces library, and the molecules and foundation under it,
// again as a fresh process would.
void reset_surfaces_state();

}  // namespace vlt::toolkit
