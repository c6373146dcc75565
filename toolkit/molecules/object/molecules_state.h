#pragma once
// The molecules library's process-wide state: one struct, one accessor.
// Whether the molecule type is registered and where its records lie are the
// object system's to know, so they are read from it, not kept here.

#include "toolkit/molecules/object/element_radius_table.h"

namespace vlt::toolkit {

struct MoleculesState {
  ElementRadiusTable element_radii;
  bool records_rotation_seeded = false;  // random_rotate_pdb_array has seeded rand
  bool points_rotation_seeded = false;   // random_rotate_points has seeded rand
  float rotation_angle_scale = 1.0f;     // multiplies the angles of rotate_about_principal_axes
};

MoleculesState& molecules_state();
// Starts the molecules library and the foundation under it again as a fresh
// process would: the molecules' records live in the foundation's tables.
void reset_molecules_state();

}  // namespace vlt::toolkit
