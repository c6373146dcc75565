#pragma once
// The surfaces library's process-wide state: one struct, one accessor.
// The area objects themselves live in the object system; only what outlives
// them is kept here.

#include "toolkit/surfaces/area_module.h"

namespace vlt::toolkit {

struct SurfacesState {
  area_module_settings area_settings;
  area_exp_table area_table;
};

SurfacesState& surfaces_state();
// Starts the surfaces library, and the molecules and foundation under it,
// again as a fresh process would.
void reset_surfaces_state();

}  // namespace vlt::toolkit
