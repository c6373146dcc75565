#pragma once
// The dielectric models that build a surface on grid 0: the accessible and
// van der Waals models mark the nodes inside the probe-enlarged atoms; the
// molecular model rolls the probe over the accessible surface. Both fill
// level 0's face maps and boundary list; the coarse levels are left to the
// caller.

#include <string>
#include <string_view>

#include "toolkit/electrostatics/run/qel_run_state.h"
#include "toolkit/surfaces/dielectric/dielectric_crossings.h"

namespace vlt::toolkit {

bool build_accessible_maps(int handle, qel_run_state& state);
bool build_molecular_maps(int handle, qel_run_state& state);

// True when name is a leading part of word (and not empty): how model and
// smoothing words are matched.
inline bool leads(const std::string& name, std::string_view word) {
  return !name.empty() && word.starts_with(name);
}

// What the two constructions share.
face_dielectric_maps edge_maps_of(const level_face_maps& maps);
// Zeroed "grid.ival" for grid 0, reallocated through its integers.
void zero_grid_labels(int handle, qel_run_state& state);
// The sharp or harmonic face values at the crossing points; first is the
// dielectric of the labelled side.
void smooth_at_crossings(int handle, const qel_run_state& state, const float* points, int count, float first,
                         float second, const char* harmonic_message);
void make_level0_boundary_list(int handle, qel_run_state& state);

}  // namespace vlt::toolkit
