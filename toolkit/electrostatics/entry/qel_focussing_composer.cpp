// The two macro blocks that need molecules: the focussing geometry, worked
// out from the target and the primary molecule's boxes, and the binding
// target's atoms, charges and radii.

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "toolkit/electrostatics/entry/qel_macro_blocks.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit::macro_blocks {

namespace {

// The focussing grid has room for the target and this margin beyond its
// buffers, Angstrom.
constexpr float kFocusMargin = 2.8F;
// The primary molecule's box is widened by this on every side, Angstrom.
constexpr float kProteinWidening = 5.3F;
// 2^30 is far above any grid ratio; the doubling count stops there.
constexpr int kMostFocusLevels = 30;

struct Box {
  float minimum[3] = {0.0F, 0.0F, 0.0F};
  float maximum[3] = {0.0F, 0.0F, 0.0F};
};

// The integer part toward zero, held inside the int range so that an odd
// spacing cannot make the conversion undefined.
std::int32_t whole_part(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<std::int32_t>(value);
}

// The atoms of a molecule; empty when its atom count is not set.
std::vector<pdb_atom_record> molecule_atoms(int molecule) {
  int count = 0;
  if (vq_has_molecule_atom_number(molecule) != 1 || vq_get_molecule_atom_number(&count, molecule) != 1 || count < 1) {
    return {};
  }
  std::vector<pdb_atom_record> atoms(static_cast<std::size_t>(count));
  if (molecule_to_pdb_array(molecule, atoms.data()) != 1) return {};
  return atoms;
}

Box target_box(int handle, int target) {
  Box box;
  const auto atoms = molecule_atoms(target);
  pdb_array_bounding_box(atoms.data(), static_cast<int>(atoms.size()), box.minimum, box.maximum);
  vq_printf(handle, "target box limits %f %f %f %f %f %f\n", static_cast<double>(box.maximum[0]),
            static_cast<double>(box.minimum[0]), static_cast<double>(box.maximum[1]),
            static_cast<double>(box.minimum[1]), static_cast<double>(box.maximum[2]),
            static_cast<double>(box.minimum[2]));
  return box;
}

Box protein_box(int handle, const qel_run_state& state) {
  Box box;
  pdb_array_bounding_box(state.atoms, state.atom_count, box.minimum, box.maximum);
  vq_printf(handle, "protein box center %f %f %f\n", 0.5 * (box.minimum[0] + box.maximum[0]),
            0.5 * (box.minimum[1] + box.maximum[1]), 0.5 * (box.minimum[2] + box.maximum[2]));
  for (int axis = 0; axis < 3; ++axis) {
    box.minimum[axis] -= kProteinWidening;
    box.maximum[axis] += kProteinWidening;
  }
  vq_printf(handle, "protein box extents %f %f, %f %f, %f %f\n", static_cast<double>(box.maximum[0]),
            static_cast<double>(box.minimum[0]), static_cast<double>(box.maximum[1]),
            static_cast<double>(box.minimum[1]), static_cast<double>(box.maximum[2]),
            static_cast<double>(box.minimum[2]));
  return box;
}

// The fine grid: centred on the target box, with room for the target, the
// buffers and the margin.
void place_fine_grid(int handle, qel_run_state& state, const Box& target) {
  plain_grid& grid = state.grid;
  std::int32_t* counts[3] = {&grid.nx, &grid.ny, &grid.nz};
  for (int axis = 0; axis < 3; ++axis) {
    grid.centre[axis] = 0.5F * (target.minimum[axis] + target.maximum[axis]);
    const float size = target.maximum[axis] - target.minimum[axis];
    *counts[axis] = 1 + whole_part((2.0F * state.fine_buffer + kFocusMargin + size) / state.fine_spacing);
  }
  vq_printf(handle, "target box center %f %f %f\n", static_cast<double>(grid.centre[0]),
            static_cast<double>(grid.centre[1]), static_cast<double>(grid.centre[2]));
  grid.spacing = state.fine_spacing;
  vq_printf(handle, "dims are fs=%f fb=%f, %d %d %d\n", static_cast<double>(state.fine_spacing),
            static_cast<double>(state.fine_buffer), grid.nx, grid.ny, grid.nz);
}

// How many fine-grid lengths the protein box needs, less one.
std::int32_t grid_ratio(int handle, const qel_run_state& state, const Box& protein) {
  const plain_grid& grid = state.grid;
  const std::int32_t counts[3] = {grid.nx, grid.ny, grid.nz};
  std::int32_t largest = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const float c = grid.centre[axis];
    const float d = std::fmax(c - protein.minimum[axis], protein.maximum[axis] - c);
    const double length = static_cast<double>(counts[axis] - 1) * static_cast<double>(state.fine_spacing);
    // A grid of one node has no length: it needs no coarser levels.
    const std::int32_t r = length > 0.0 ? 1 + whole_part(2.0 * static_cast<double>(d) / length) : 1;
    if (r > largest) largest = r;
  }
  const std::int32_t ratio = largest - 1;
  vq_printf(handle, "int ratio is %d\n", ratio);
  return ratio;
}

// Moves the grid centre so that the focus centre falls on a node.
void synchronise_focus_centre(qel_run_state& state, const float (&point)[3]) {
  plain_grid& grid = state.grid;
  state.synch_mode = -1;
  grid.inverse_spacing = 1.0F / grid.spacing;
  for (int axis = 0; axis < 3; ++axis) {
    state.synch_point[axis] = point[axis];
    const float f = (point[axis] - grid.centre[axis]) * grid.inverse_spacing;
    state.synch_index[axis] = whole_part(static_cast<double>(f));
    float fraction = f - static_cast<float>(state.synch_index[axis]);
    if (fraction > 0.5F) fraction -= 1.0F;
    if (fraction < -0.5F) fraction += 1.0F;
    state.synch_fraction[axis] = fraction;
    grid.centre[axis] += grid.spacing * fraction;
  }
}

}  // namespace

std::int32_t compose_focussing(MacroScript& script, bool with_forces) {
  const int handle = script.handle;
  qel_run_state& state = script.state;
  state.internal_gaussian_parameters = 1;
  state.use_uniform_lookup = 0;
  state.focussing_mode = 1;
  if (with_forces) {
    state.focus_forces = 1;
    script.line("grid:quadratic interpolation\n");
  }
  state.focussing_on = 1;
  state.focus_convergence = 0.1F;
  state.fine_spacing = float_key(handle, vq_has_qel_grid_spacing, vq_get_qel_grid_spacing).value_or(1.0F);
  if (state.fine_spacing == 0.0F) {
    std::fputs("spacing is set to zero!!\n", stdout);
    return 0;
  }
  state.grid_setup.spacing_given = 1;
  state.grid_setup.centre_given = 1;
  state.fine_buffer = float_key(handle, vq_has_qel_buffer_distance, vq_get_qel_buffer_distance).value_or(2.0F);
  if (state.fine_buffer < 0.0F) {
    // A negative buffer asks for the fine grid alone.
    state.fine_buffer = -state.fine_buffer;
    state.focussing_on = 0;
  }
  const auto target = int_key(handle, vq_has_qel_target_molecule, vq_get_qel_target_molecule);
  if (!target) {
    vq_printf(handle, "%s", "No target molecule object attached to qel calculations!\n");
    return 0;
  }
  state.target_molecule = *target;
  place_fine_grid(handle, state, target_box(handle, *target));
  const std::int32_t ratio = grid_ratio(handle, state, protein_box(handle, state));
  state.focus_levels = 0;
  while (state.focus_levels < kMostFocusLevels && (std::int64_t{1} << state.focus_levels) <= ratio) {
    ++state.focus_levels;
  }
  vq_printf(handle, "frep is %d, dims  %d %d %d  %f\n", state.focus_levels, state.grid.nx, state.grid.ny, state.grid.nz,
            static_cast<double>(state.grid.spacing));
  float focus[3] = {0.0F, 0.0F, 0.0F};
  if (vq_has_qel_focus_center(handle) == 1 && vq_get_qel_focus_center(focus, handle) == 1) {
    synchronise_focus_centre(state, focus);
  }
  if (state.focussing_on == 1) {
    state.grid.spacing = state.fine_spacing * static_cast<float>(std::int64_t{1} << state.focus_levels);
    state.grid_setup.box_done = 1;
    state.grid_setup.dimensions_given = 1;
  } else {
    state.grid.nx = 0;
    state.grid.ny = 0;
    state.grid.nz = 0;
  }
  script.line("grid:buffer distances=2 2 2\n");
  script.line("grid:quadratic interpolation\n");
  script.line("boundary=dipolar\n");
  script.line("macro:focussing\n");
  return 1;
}

namespace {

// A per-atom float array of the molecule in the QEL object's table, with
// room for the atom count or the molecule's own length, whichever is more.
float* target_values(int handle, int count, int length, const char* name, int (*get)(float*, int), int target) {
  const int room = length > count ? length : count;
  auto* values = static_cast<float*>(malloc_Z_array(handle, room, sizeof(float), name, nullptr));
  get(values, target);
  return values;
}

}  // namespace

std::int32_t load_binding_target(int handle, qel_run_state& state) {
  const auto target = int_key(handle, vq_has_qel_target_molecule, vq_get_qel_target_molecule);
  if (!target) {
    vq_printf(handle, "%s", "No target molecule object attached to qel calculations!\n");
    return 0;
  }
  state.target_molecule = *target;
  int count = 0;
  if (vq_has_molecule_atom_number(*target) != 1 || vq_get_molecule_atom_number(&count, *target) != 1 || count < 1) {
    vq_printf(handle, "%s", "number of atoms in target molecule is zero!\n");
    return 0;
  }
  state.target_atom_count = count;
  state.target_atoms =
      static_cast<pdb_atom_record*>(calloc_Z_array(handle, count, sizeof(pdb_atom_record), "atoms_target", nullptr));
  molecule_to_pdb_array(*target, state.target_atoms);
  if (vq_has_molecule_radii(*target) != 1) {
    vq_printf(handle, "%s", "No radii set for target molecule!\n");
    return 0;
  }
  if (vq_has_molecule_charges(*target) != 1) {
    vq_printf(handle, "%s", "No charges set for target molecule!\n");
    return 0;
  }
  state.target_charges = target_values(handle, count, vq_get_molecule_charges_length(*target), "charge_target",
                                       vq_get_molecule_charges, *target);
  state.target_radii = target_values(handle, count, vq_get_molecule_radii_length(*target), "radii_target",
                                     vq_get_molecule_radii, *target);
  return 1;
}

}  // namespace vlt::toolkit::macro_blocks
