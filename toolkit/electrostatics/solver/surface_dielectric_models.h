#pragma once
// The dielectric models that build a surface on grid 0: the accessible and
// van der Waals models mark the nodes inside the probe-enlarged atoms; the
// molecular model rolls the probe over the accessible surface. Both fill
// level 0's face maps and boundary list; the coarse levels are left to the
// caller.

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/surfaces/dielectric/dielectric_crossings.h"

namespace vlt::toolkit {

// What a surface model reads and writes, filled by the caller from its run.
// The caller takes grid, boundary_list and boundary_points back afterwards:
// the grid's arrays may be reallocated (and its box grown and cut back),
// the boundary list is rebuilt and the boundary points are replaced.
struct dielectric_model_inputs {
  plain_grid grid{};  // grid 0; its values and integers are work space
  const pdb_atom_record* atoms = nullptr;
  const float* radii = nullptr;
  std::int32_t atom_count = 0;
  float probe_radius = 0.0F;
  float inner_dielectric = 0.0F;
  float outer_dielectric = 0.0F;
  std::string smoothing_name;                // "discrete", "harmonic", ...
  level_face_maps face_maps{};               // level 0's, filled in place
  dielectric_boundary_list boundary_list{};  // level 0's
  std::int32_t solvation_option = 0;         // keep the boundary points, moved onto the surface
  std::int32_t qscore_on = 0;                // also keep "mac_index", "qs_acc" and "qs_mol"
  float* boundary_points = nullptr;          // three floats per level-0 boundary entry
};

bool build_accessible_maps(int handle, dielectric_model_inputs& model);
bool build_molecular_maps(int handle, dielectric_model_inputs& model);

// True when name is a leading part of word (and not empty): how model and
// smoothing words are matched.
inline bool leads(const std::string& name, std::string_view word) {
  return !name.empty() && word.starts_with(name);
}

// What the two constructions share.
face_dielectric_maps edge_maps_of(const level_face_maps& maps);
// Zeroed "grid.ival" for grid 0, reallocated through its integers.
void zero_grid_labels(int handle, dielectric_model_inputs& model);
// The sharp or harmonic face values at the crossing points; first is the
// dielectric of the labelled side.
void smooth_at_crossings(int handle, const dielectric_model_inputs& model, const float* points, int count, float first,
                         float second, const char* harmonic_message);
void make_level0_boundary_list(int handle, dielectric_model_inputs& model);

}  // namespace vlt::toolkit
