// The solve's entry and its grid hierarchy: model check, iteration
// settings, grid 0 laid out around the atoms and moved as asked, and the
// coarser multigrid levels with their source grids, lists and face maps.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// Five face-map arrays per node are the largest block a level needs; the
// memory table records sizes in 32 bits.
constexpr std::int64_t kMaxSolverNodes = INT_MAX / (5 * static_cast<std::int64_t>(sizeof(float)));

// A nonzero position is read as a match, so one of the four words anywhere inside the name is
// enough: "gaussian exponential" passes, while a name with none of them sends choose_model to its
// default.
bool names_a_model(const std::string& name) {
  for (const char* word : {"gaussian", "molecular", "accessible", "vanderwaals"}) {
    if (substring_position(word, name.c_str()) != 0) return true;
  }
  return false;
}

// A recognised name keeps the A, midpoint weight and midpoint mode already in the state; the
// fallback overwrites all three along with the name. The new name still starts with "gaussian",
// which is what prepare_surface_points tests later.
void choose_model(int handle, qel_run_state& state) {
  if (!names_a_model(state.model_name)) {
    vq_printf(handle, "default dielectric model assumed\n");
    state.model_name = "gaussian (default)";
    state.a_parameter = 9.15F;
    state.midpoint_weight = 0.0F;
    state.exact_midpoints = 1;
  }
  vq_printf(handle, "Solve PB, with a %s dielectric model\n", state.model_name.c_str());
}

// Zero in the command means "not given", so the state's own iteration count or convergence limit
// stays in force for that half. A negative count is stored here as it comes and is turned away by
// the check in set_up_solve_grids.
void take_iteration_settings(int handle, qel_run_state& state, const action_command& entry) {
  const std::int32_t n = entry.first_int;
  const float c = entry.value;
  if (n != 0 && c != 0.0F) {
    state.max_iterations = n;
    state.convergence = c;
    vq_printf(handle, "set to do %d iterations or till grid energy changes by less than %f\n", n,
              static_cast<double>(c));
  } else if (n != 0) {
    state.max_iterations = n;
    vq_printf(handle, "set to do %d iterations\n", n);
  } else if (c != 0.0F) {
    state.convergence = c;
    vq_printf(handle, "set to iterate until grid energy changes by less than %f\n", static_cast<double>(c));
  }
}

// Steps are in grid units, so the distance follows the spacing in force: 0.5 steps at a spacing of
// 0.4 move the centre by 0.2. lay_out_grid must have settled the spacing, doubling included,
// before this runs.
void move_centre(plain_grid& grid, const float steps[3]) {
  for (int axis = 0; axis < 3; ++axis) grid.centre[axis] += steps[axis] * grid.spacing;
}

void translate_randomly(int handle, plain_grid& grid) {
  float d[3];
  // The remainder gives whole numbers from -5000 to 4999, hence steps from -0.5 to 0.4999, so no
  // axis moves by more than half a spacing. The draws come from std::rand, so the same shift needs
  // the same seed and the same earlier draws.
  for (float& step : d) step = static_cast<float>((std::rand() % 10000) - 5000) * 0.0001F;
  vq_printf(handle, "TRANSLATING BY RANDOM AMOUNT: %f %f %f grid units\n", static_cast<double>(d[0]),
            static_cast<double>(d[1]), static_cast<double>(d[2]));
  move_centre(grid, d);
}

// Moves the centre by less than half a step per axis so that the synch
// point falls on a node.
void synchronise_on_point(int handle, qel_run_state& state) {
  plain_grid& grid = state.grid;
  const float* p = state.synch_point;
  vq_printf(handle, "center original =%f %f %f\n", static_cast<double>(grid.centre[0]),
            static_cast<double>(grid.centre[1]), static_cast<double>(grid.centre[2]));
  float f[3];
  for (int axis = 0; axis < 3; ++axis) f[axis] = (p[axis] - grid.centre[axis]) * grid.inverse_spacing;
  vq_printf(handle, "x, y, z, inv, spa= %f %f %f %f %f\n", static_cast<double>(f[0]), static_cast<double>(f[1]),
            static_cast<double>(f[2]), static_cast<double>(grid.inverse_spacing), static_cast<double>(grid.spacing));
  vq_printf(handle, "synch x,y,z= %f %f %f\n", static_cast<double>(p[0]), static_cast<double>(p[1]),
            static_cast<double>(p[2]));
  for (int axis = 0; axis < 3; ++axis) {
    // Truncation keeps the sign, so the fraction starts between -1 and 1 and is then folded to the
    // shorter way round. An offset of 2.7 steps gives 0.7, then -0.3: the centre moves back 0.3
    // steps and the point ends 3 whole steps away. An offset of -2.7 moves it by +0.3 instead.
    float fraction = f[axis] - std::trunc(f[axis]);
    if (fraction > 0.5F) fraction -= 1.0F;
    if (fraction < -0.5F) fraction += 1.0F;
    grid.centre[axis] += grid.spacing * fraction;
  }
  // Worked out again from the moved centre for the log alone; the three values should now be whole
  // numbers to within rounding.
  for (int axis = 0; axis < 3; ++axis) f[axis] = (p[axis] - grid.centre[axis]) * grid.inverse_spacing;
  vq_printf(handle, "center adjusted to %f %f %f\n", static_cast<double>(grid.centre[0]),
            static_cast<double>(grid.centre[1]), static_cast<double>(grid.centre[2]));
  vq_printf(handle, "synch point to %f %f %f\n", static_cast<double>(f[0]), static_cast<double>(f[1]),
            static_cast<double>(f[2]));
  vq_printf(handle, "synched on %f %f %f\n", static_cast<double>(p[0]), static_cast<double>(p[1]),
            static_cast<double>(p[2]));
}

// The moves build on each other in this order: fixed shift, random shift, synchronising, explicit
// centre. Synchronising has to follow the shifts, which would otherwise carry the point off its
// node again.
void place_grid(int handle, qel_run_state& state) {
  plain_grid& grid = state.grid;
  if (state.translation_on != 0) {
    vq_printf(handle, "TRANSLATING! %f %f %f\n", static_cast<double>(state.translation[0]),
              static_cast<double>(state.translation[1]), static_cast<double>(state.translation[2]));
    move_centre(grid, state.translation);
  }
  if (state.random_translation_on != 0) translate_randomly(handle, grid);
  float point[3];
  if (vq_has_qel_focus_center(handle) == 1 && vq_get_qel_focus_center(point, handle) == 1) {
    for (int axis = 0; axis < 3; ++axis) state.synch_point[axis] = point[axis];
    // A negative mode is left as it is, but being nonzero it still leads to the synchronising step
    // below; the point from the object has replaced the stored one in either case.
    if (state.synch_mode >= 0) state.synch_mode = 1;
  }
  if (state.synch_mode != 0) synchronise_on_point(handle, state);
  // An explicit centre is absolute and comes last, so it discards the effect of the shifts and of
  // the synchronising above.
  if (vq_has_qel_explicit_grid_center(handle) == 1 && vq_get_qel_explicit_grid_center(point, handle) == 1) {
    for (int axis = 0; axis < 3; ++axis) grid.centre[axis] = point[axis];
    vq_printf(handle, "grid center explicitly set to: %10.4f %10.4f %10.4f \n", static_cast<double>(point[0]),
              static_cast<double>(point[1]), static_cast<double>(point[2]));
  }
  vq_printf(handle, "grid spacing: %f\n", static_cast<double>(grid.spacing));
  vq_printf(handle, "grid center: %f %f %f\n", static_cast<double>(grid.centre[0]),
            static_cast<double>(grid.centre[1]), static_cast<double>(grid.centre[2]));
  vq_printf(handle, "grid dimensions: %d %d %d\n", grid.nx, grid.ny, grid.nz);
}

// Each level is derived from the next finer one, so the loop must run upwards from level 1, and
// grid 0 must already have its final spacing and centre. A later move of grid 0 would not reach
// the copies made here.
void build_coarse_levels(int handle, qel_run_state& state) {
  for (int l = 1; l < state.level_count; ++l) {
    const plain_grid& finer = level_grid(state, l - 1);
    plain_grid& coarse = state.level_grids[static_cast<std::size_t>(l)];
    coarse.spacing = 2.0F * finer.spacing;
    coarse.inverse_spacing = 1.0F / coarse.spacing;
    for (int axis = 0; axis < 3; ++axis) coarse.centre[axis] = finer.centre[axis];
    // With an odd count the coarse nodes fall on alternate fine ones and the extent is kept: 65
    // nodes become 33, and 32 steps of double length span the same distance as 64 fine ones.
    coarse.nx = (finer.nx + 1) / 2;
    coarse.ny = (finer.ny + 1) / 2;
    coarse.nz = (finer.nz + 1) / 2;
    coarse.values = zeroed_floats(handle, solve_node_count(coarse), "Grid[].val", coarse.values);
    plain_grid& source = state.level_source_grids[static_cast<std::size_t>(l)];
    source.nx = coarse.nx;
    source.ny = coarse.ny;
    source.nz = coarse.nz;
    source.values = zeroed_floats(handle, solve_node_count(coarse), "Qmap[i].val", source.values);
  }
}

// This clears all slots, not just the levels of this solve, so an earlier solve with more levels
// leaves no counts behind. The entries themselves are untouched; a count of zero is what marks a
// list as empty.
void reset_level_lists(qel_run_state& state) {
  for (grid_charge_list& list : state.level_charge_arrays) {
    list.count = 0;
    list.even_count = 0;
  }
  for (dielectric_boundary_list& list : state.level_boundary_lists) {
    list.count = 0;
    list.even_count = 0;
    list.outer_dielectric = state.outer_dielectric;
    list.inner_dielectric = state.inner_dielectric;
  }
}

void allocate_face_maps(int handle, qel_run_state& state) {
  for (int l = 0; l < state.level_count; ++l) {
    const auto slot = static_cast<std::size_t>(l);
    const int n = solve_node_count(level_grid(state, l));
    // One allocation per level holds five arrays of n values, and the pointers set below are views
    // into it. The block is what the next solve hands back for reallocation, so all five must be
    // set again whenever it changes. The product 5 * n fits an int because lay_out_grid has
    // limited the node count.
    float* block = zeroed_floats(handle, 5 * n, "Eps.x", state.face_map_blocks[slot]);
    state.face_map_blocks[slot] = block;
    level_face_maps& maps = state.level_face_maps_table[slot];
    maps.x = block;
    maps.y = block + n;
    maps.z = block + 2 * static_cast<std::ptrdiff_t>(n);
    maps.inverse_diagonal = block + 3 * static_cast<std::ptrdiff_t>(n);
    maps.diagonal = block + 4 * static_cast<std::ptrdiff_t>(n);
  }
}

// Level 0's source grid has values only while a salt map is built.
void clear_level0_source(int handle, qel_run_state& state) {
  plain_grid& source = state.level_source_grids[0];
  // The record, and with it this pointer, is overwritten next, so the array has to be freed first.
  // build_salt_map later allocates with a null old pointer and would not pass on an array left
  // here.
  if (source.values != nullptr) free_Z_array(handle, source.values);
  source = plain_grid{};
  source.nx = state.grid.nx;
  source.ny = state.grid.ny;
  source.nz = state.grid.nz;
}

bool lay_out_grid(int handle, qel_run_state& state) {
  state.grid_setup.box_done = 0;
  int levels = 0;
  setup_grid_for_atoms(handle, &state.grid_setup, &state.grid, state.atoms, state.radii, state.atom_count,
                       state.probe_radius, &levels, 0);
  // The level count starts at 0, so a layout that leaves it unset is refused as well. The 27 nodes
  // correspond to a 3 x 3 x 3 grid. Both tests come before level_count is stored and before memory
  // is requested for the grid.
  if (levels < 2 || levels > 5 || grid_node_count(state.grid) < 27) {
    stop_solve(handle, "the solver's grid could not be laid out; run stopped\n");
    return false;
  }
  // With 4-byte floats the limit is 107374182 nodes, at which the face-map block of five values
  // per node still has a byte size that fits 32 bits.
  if (grid_node_count(state.grid) > kMaxSolverNodes) {
    stop_solve(handle, "the solver's grid has more nodes than the solver can hold; run stopped\n");
    return false;
  }
  state.level_count = levels;
  // Doubling after the layout keeps the node counts and stretches the box to twice its length. The
  // spacing and its inverse must change together: 0.5 and 2 become 1 and 1.
  if (state.doubled_spacing_on != 0) {
    state.grid.spacing = 2.0F * state.grid.spacing;
    state.grid.inverse_spacing = 0.5F * state.grid.inverse_spacing;
  }
  state.grid.values = zeroed_floats(handle, solve_node_count(state.grid), "grid.val", state.grid.values);
  return true;
}

}  // namespace

float* zeroed_floats(int handle, int count, const char* name, float* old) {
  return static_cast<float*>(calloc_Z_array(handle, count, sizeof(float), name, old));
}

plain_grid& level_grid(qel_run_state& state, int level) {
  return level == 0 ? state.grid : state.level_grids[static_cast<std::size_t>(level)];
}

bool set_up_solve_grids(int handle, qel_run_state& state, const action_command& entry) {
  choose_model(handle, state);
  state.solvation_option = entry.second_int;
  take_iteration_settings(handle, state, entry);
  if (state.max_iterations < 1) {
    stop_solve(handle, "the solve needs at least one iteration; run stopped\n");
    return false;
  }
  // The negated comparisons also refuse a NaN, which a plain "<= 0" test would let through;
  // infinities need the separate test. Later stages divide by these values.
  if (!(state.inner_dielectric > 0.0F) || !(state.outer_dielectric > 0.0F) ||
      !std::isfinite(state.inner_dielectric) || !std::isfinite(state.outer_dielectric)) {
    stop_solve(handle, "the dielectric constants must be positive; run stopped\n");
    return false;
  }
  if (!lay_out_grid(handle, state)) return false;
  // The order matters: the coarse levels copy the placed centre, and the source grid and face maps
  // take their sizes from the finished grids.
  place_grid(handle, state);
  build_coarse_levels(handle, state);
  clear_level0_source(handle, state);
  reset_level_lists(state);
  allocate_face_maps(handle, state);
  // The renaming waits until choose_model has run, since that function would not recognise this
  // name and would put its default in place. The chosen name is kept in saved_model_name.
  if (state.inner_dielectric == state.outer_dielectric) {
    state.saved_model_name = state.model_name;
    state.model_name = "uniform dielectric";
  }
  return true;
}

}  // namespace vlt::toolkit
