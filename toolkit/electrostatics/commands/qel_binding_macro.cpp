// The binding macro: the electrostatic binding energy of a ligand (the run's
// current molecule) to the target. Five solves, each marked by a step flag
// that tells the solve what to read and keep: coarse and fine target, ligand,
// coarse and fine complex. In a list loop the target solves run for the
// first ligand only; later ligands start at the ligand step.
#include <algorithm>
#include <cstddef>

#include "toolkit/electrostatics/commands/qel_binding_results.h"
#include "toolkit/electrostatics/commands/qel_macro_stepping.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/setup/grid_setup.h"

namespace vlt::toolkit::macro_stepping {

namespace {

// The focusing solve is held to a tolerance ten times looser than the other solves;
// run_binding_macro picks between the two by focus_step_on.
constexpr float kSolveConvergence = 0.01F;
constexpr float kFocusConvergence = 0.1F;
constexpr float kLigandBuffer = 4.0F;

// What a visit leads to: solve hands the prepared state to generate_solve, report prints the
// energies and restores the ligand, and leave ends the macro without results.
enum class Next { solve, report, leave };

// The step is advanced before run_step switches on it, so the first visit of a macro that starts
// from 0 is step 1. The command index is moved back from the second step onward, not on the first.
void binding_visit(int handle, qel_run_state& state, const macro_command& entry) {
  ++state.macro_step;
  vq_printf(handle, "macro %s step: %d %d\n", entry.word.c_str(), state.macro_step, state.command_index);
  if (state.macro_step >= 2) --state.command_index;
}

void set_buffer_points(grid_setup_record& setup, int points) { std::fill_n(setup.buffer_points, 3, points); }

// Spacing and inverse have to change together. Halving a spacing of 0.5 gives 0.25 and an inverse
// of 4. The centre and node counts are left as they are.
void scale_spacing(plain_grid& grid, float factor) {
  grid.spacing *= factor;
  grid.inverse_spacing = 1.0F / grid.spacing;
}

// A synchronisation mode that is already set is kept. Otherwise the first target atom becomes the
// common point, so there must be at least one target atom; has_both_molecules has checked that by
// the time the solve steps run.
void synchronise_on_target(qel_run_state& state) {
  if (state.synch_mode != 0) return;
  state.synch_mode = 1;
  state.synch_point[0] = state.target_atoms[0].x;
  state.synch_point[1] = state.target_atoms[0].y;
  state.synch_point[2] = state.target_atoms[0].z;
}

// Options are only switched on here. When the object lacks a setting, the value already in the run
// state remains.
void read_object_options(int handle, qel_run_state& state) {
  int mode = 0;
  if (vq_has_qel_docking_mode(handle) == 1 && vq_get_qel_docking_mode(&mode, handle) == 1) {
    state.run_docking_mode = mode;
    vq_printf(handle, "%s", "Set to run docking calculation\n");
  }
  if (vq_has_qel_sub_grid_method(handle) == 1) {
    state.sub_grid_on = 1;
    vq_printf(handle, "%s", "Set to use faster sub-grid method\n");
  }
}

// Names the first thing found missing and stops there. It runs before build_complex, which copies
// from these ligand arrays and extends these target arrays.
bool has_both_molecules(int handle, const qel_run_state& state) {
  const char* missing = nullptr;
  if (state.target_atoms == nullptr || state.target_atom_count < 1) {
    missing = "no target atoms for binding calculation found!\n";
  } else if (state.atoms == nullptr || state.atom_count < 1) {
    missing = "no ligand atoms for binding calculation found!\n";
  } else if (state.target_radii == nullptr || state.target_charges == nullptr) {
    // Without them the complex would be solved with undefined values.
    missing = "target atoms have no radii and charges for binding calculation!\n";
  } else if (state.radii == nullptr || state.charges == nullptr) {
    missing = "ligand atoms have no radii and charges for binding calculation!\n";
  }
  if (missing == nullptr) return true;
  vq_printf(handle, "%s", missing);
  vq_printf(handle, "%s", "leaving binding macro\n");
  return false;
}

float* atom_floats(int handle, int count, const char* name, float* old) {
  return static_cast<float*>(malloc_Z_array(handle, count, static_cast<int>(sizeof(float)), name, old));
}

// The target arrays become target followed by the ligand: the complex. The
// room is the largest list molecule, and at least the current one.
bool build_complex(int handle, qel_run_state& state) {
  // Zero means no largest molecule has been recorded, so the current ligand sets the size. With
  // 2000 target atoms, a largest molecule of 60 and a current one of 45, the room is 2060 and the
  // ligand fills entries 2000 to 2044.
  if (state.max_molecule_atoms == 0) state.max_molecule_atoms = state.atom_count;
  const int room = state.target_atom_count + std::max(state.max_molecule_atoms, state.atom_count);
  state.target_atoms = static_cast<pdb_atom_record*>(
      realloc_Z_array(handle, room, static_cast<int>(sizeof(pdb_atom_record)), "atoms_target", state.target_atoms));
  state.target_radii = static_cast<float*>(
      realloc_Z_array(handle, room, static_cast<int>(sizeof(float)), "radii_target", state.target_radii));
  state.target_charges = static_cast<float*>(
      realloc_Z_array(handle, room, static_cast<int>(sizeof(float)), "charge_target", state.target_charges));
  // The potential arrays get the same room as the complex, so one atom index serves for
  // coordinates, charges and potentials alike.
  state.tar_apot = atom_floats(handle, room, "tar_apot", state.tar_apot);
  state.cmp_apot = atom_floats(handle, room, "cmp_apot", state.cmp_apot);
  state.cmp_apot_course = atom_floats(handle, room, "cmp_apot_course", state.cmp_apot_course);
  if (state.target_atoms == nullptr || state.target_radii == nullptr || state.target_charges == nullptr ||
      state.tar_apot == nullptr || state.cmp_apot == nullptr || state.cmp_apot_course == nullptr) {
    vq_printf(handle, "%s", "no room for the complex of the binding calculation!\n");
    error_printf("%s", "no room for the complex of the binding calculation!\n");
    return false;
  }
  const auto n = static_cast<std::size_t>(state.atom_count);
  // The target count is not raised to include the ligand. It stays the offset of the ligand part,
  // and the next ligand of a list is copied over the previous one from the same place.
  const auto t = static_cast<std::size_t>(state.target_atom_count);
  std::copy_n(state.atoms, n, state.target_atoms + t);
  std::copy_n(state.radii, n, state.target_radii + t);
  std::copy_n(state.charges, n, state.target_charges + t);
  return true;
}

// The ligand's pointers and count must be saved before the current ones are replaced, since
// finish_ligand restores from them. It has to follow build_complex, because the reallocation may
// move the target arrays.
void make_target_current(qel_run_state& state) {
  state.ligand_atoms = state.atoms;
  state.ligand_radii = state.radii;
  state.ligand_charges = state.charges;
  state.ligand_atom_count = state.atom_count;
  state.atom_count = state.target_atom_count;
  state.atoms = state.target_atoms;
  state.radii = state.target_radii;
  state.charges = state.target_charges;
}

// The count is built from the saved ligand count, not from the current count, which the ligand
// step has set to the ligand alone.
void make_complex_current(qel_run_state& state) {
  state.atom_count = state.target_atom_count + state.ligand_atom_count;
  state.atoms = state.target_atoms;
  state.radii = state.target_radii;
  state.charges = state.target_charges;
}

// Besides marking the step, focus_step_on selects the looser tolerance in run_binding_macro. The
// doubled spacing flag is set for this solve and cleared again by target_step.
Next focussing_step(int handle, qel_run_state& state) {
  state.focus_step_on = 1;
  state.boundary_kind = kBoundaryDipolar;
  vq_printf(handle, "%s", "FOCUSSING CALCULATION\n");
  state.use_uniform_lookup = 0;
  synchronise_on_target(state);
  state.doubled_spacing_on = 1;
  state.precondition = 1;
  return Next::solve;
}

Next target_step(int handle, qel_run_state& state) {
  state.focus_step_on = 0;
  vq_printf(handle, "%s", "TARGET CALCULATION\n");
  state.use_uniform_lookup = 0;
  state.target_step_on = 1;
  state.doubled_spacing_on = 0;
  state.boundary_kind = kBoundaryZero;
  // The target is solved at half the spacing the grid record holds after the focusing solve; a
  // spacing of 1.0 there becomes 0.5 here.
  scale_spacing(state.grid, 0.5F);
  init_grid_setup(&state.grid_setup, 0);
  state.precondition = 1;
  // Has no effect when the focusing step has already set the mode, so both target solves share the
  // same point.
  synchronise_on_target(state);
  return Next::solve;
}

// The ligand is read from the tail of the target arrays, not from its own arrays, so build_complex
// must have filled that tail. The saved ligand pointers keep the originals for finish_ligand.
// Since ligand_atom_count is read here, make_target_current must have run first.
Next ligand_step(int handle, qel_run_state& state) {
  state.focus_step_on = 0;
  state.target_step_on = 0;
  state.ligand_step_on = 1;
  state.boundary_kind = kBoundaryFullCoulombic;
  state.precondition = 1;
  vq_printf(handle, "%s", "LIGAND CALCULATION\n");
  state.use_uniform_lookup = 0;
  state.solve_count = 0;
  state.atom_count = state.ligand_atom_count;
  state.atoms = state.target_atoms + state.target_atom_count;
  state.radii = state.target_radii + state.target_atom_count;
  state.charges = state.target_charges + state.target_atom_count;
  init_grid_setup(&state.grid_setup, 1);
  // The dimensions and extents of the target grid are no longer marked as given, and the ligand
  // gets a buffer distance of 2.0 on each axis.
  state.grid_setup.dimensions_given = 0;
  state.grid_setup.extents_given = 0;
  std::fill_n(state.grid_setup.buffer_distances, 3, 2.0F);
  // The test looks at single charges, not at their sum. A ligand with charges of +0.5 and -0.5 is
  // neutral overall but is still solved.
  const bool charged = std::any_of(state.charges, state.charges + state.atom_count, [](float q) { return q != 0.0F; });
  if (charged) return Next::solve;
  vq_printf(handle, "%s", "no ligand atoms/charges for binding calculation found!\n");
  vq_printf(handle, "%s", "skipping to next in list\n");
  // All four results are cleared because the report still runs for this ligand, and it would
  // otherwise print values left from an earlier one.
  state.desolvation_energy = 0.0F;
  state.coulombic_energy = 0.0F;
  state.cutoff_coulombic_energy = 0.0F;
  state.docking_score = 0.0F;
  return Next::report;
}

Next coarse_complex_step(int handle, qel_run_state& state) {
  // The ligand's grid energy must be saved before the complex solves follow;
  // compute_binding_energies subtracts it later.
  state.ligand_grid_energy = state.last_grid_energy;
  state.ligand_step_on = 0;
  state.use_uniform_lookup = 0;
  state.precondition = 1;
  vq_printf(handle, "%s", "COURSE COMPLEX CALCULATION\n");
  state.boundary_kind = kBoundaryZero;
  // The factor of 2 is matched by the 0.5 in fine_complex_step.
  scale_spacing(state.grid, 2.0F);
  state.coarse_complex_on = 1;
  make_complex_current(state);
  init_grid_setup(&state.grid_setup, 0);
  // Set after init_grid_setup, so that the initialisation cannot replace the 10 points. The fine
  // step uses 4.
  set_buffer_points(state.grid_setup, 10);
  return Next::solve;
}

// The fine grid stays within the fine target potential, which gives its
// boundary values.
void keep_within_target_grid(int handle, qel_run_state& state) {
  // Both boxes hold three lower bounds followed by three upper bounds, so an axis pairs with axis
  // + 3. The grid is moved through its centre and keeps its size: if it starts at 8 where the
  // target grid starts at 10, the centre moves by +2.
  float grid_box[6];
  float target_box[6];
  grid_extents(state.grid, &grid_box[0], &grid_box[1], &grid_box[2], &grid_box[3], &grid_box[4], &grid_box[5]);
  grid_extents(state.tar_pot, &target_box[0], &target_box[1], &target_box[2], &target_box[3], &target_box[4],
               &target_box[5]);
  static constexpr const char* kLower[3] = {"lower x exceeded, shifted by %f\n", "lower y exceeded, shifted by %f\n",
                                            "lower z exceeded, shifted by %f\n"};
  static constexpr const char* kUpper[3] = {"upper x exceeded, shifted by %f\n", "upper y exceeded, shifted by %f\n",
                                            "upper z exceeded, shifted by %f\n"};
  for (int axis = 0; axis < 3; ++axis) {
    if (grid_box[axis] < target_box[axis]) {
      const float shift = target_box[axis] - grid_box[axis];
      state.grid.centre[axis] += shift;
      vq_printf(handle, kLower[axis], static_cast<double>(shift));
    }
    if (grid_box[axis + 3] > target_box[axis + 3]) {
      // The shift is negative here. An upper bound of 42 against a target bound of 40 gives -2, so
      // adding it moves the grid back inside.
      const float shift = target_box[axis + 3] - grid_box[axis + 3];
      state.grid.centre[axis] += shift;
      vq_printf(handle, kUpper[axis], static_cast<double>(shift));
    }
  }
}

// The grid is fitted to the ligand alone by starting at the atom after the target and counting
// only the rest. The complex must therefore be current, with the ligand at its tail.
void place_sub_grid(int handle, qel_run_state& state) {
  grid_setup_record& setup = state.grid_setup;
  vq_printf(handle, "ligand buffer is %f angstroms\n", static_cast<double>(kLigandBuffer));
  vq_printf(handle, "current buffers are %f %f %f\n", static_cast<double>(setup.buffer_distances[0]),
            static_cast<double>(setup.buffer_distances[1]), static_cast<double>(setup.buffer_distances[2]));
  std::fill_n(setup.buffer_distances, 3, kLigandBuffer);
  // Replaces the 4 buffer points that fine_complex_step has just set; here the margin comes from
  // the buffer distances.
  set_buffer_points(setup, 0);
  int levels = 0;
  const int t = state.target_atom_count;
  setup_grid_for_atoms(handle, &setup, &state.grid, state.atoms + t, state.radii + t, state.atom_count - t,
                       state.probe_radius, &levels, 0);
  // The placement is marked as given once setup_grid_for_atoms has worked it out. The centre may
  // still move in the call below.
  setup.centre_given = 1;
  setup.box_done = 1;
  setup.dimensions_given = 1;
  setup.extents_given = 1;
  setup.spacing_given = 1;
  keep_within_target_grid(handle, state);
}

// The coarse flag gives way to the fine one, so the two complex solves are never marked together.
// This is the one solve step that turns precondition off.
Next fine_complex_step(int handle, qel_run_state& state) {
  vq_printf(handle, "%s",
            state.sub_grid_on != 0 ? "FINE SUB GRID COMPLEX CALCULATION\n" : "FINE COMPLEX CALCULATION\n");
  scale_spacing(state.grid, 0.5F);
  init_grid_setup(&state.grid_setup, 0);
  state.coarse_complex_on = 0;
  state.fine_complex_on = 1;
  state.precondition = 0;
  set_buffer_points(state.grid_setup, 4);
  if (state.sub_grid_on != 0) place_sub_grid(handle, state);
  return Next::solve;
}

// Step 1 and, after the first ligand of a list, steps 2 and 3 in the same
// visit.
Next set_up_step(int handle, qel_run_state& state) {
  read_object_options(handle, state);
  if (!has_both_molecules(handle, state)) return Next::leave;
  // Set to 1 only once both molecules are present, and put back to 0 if the complex cannot be
  // built.
  state.solve_count = 1;
  if (!build_complex(handle, state)) {
    state.solve_count = 0;
    return Next::leave;
  }
  // Needed on both paths below, since it saves the ligand count and pointers that ligand_step and
  // the later steps read.
  make_target_current(state);
  if (state.list_index == 0) return focussing_step(handle, state);
  state.focus_step_on = 0;
  // The next visit raises this to 4 and so continues with the coarse complex, as it does after an
  // ordinary ligand step.
  state.macro_step = 3;
  return ligand_step(handle, state);
}

// Steps 1 to 5 each prepare one solve, and the visit after them finds the results in the state and
// computes the energies. An uncharged ligand reports from step 3 and does not reach that visit.
Next run_step(int handle, qel_run_state& state) {
  switch (state.macro_step) {
    case 1:
      return set_up_step(handle, state);
    case 2:
      return target_step(handle, state);
    case 3:
      return ligand_step(handle, state);
    case 4:
      return coarse_complex_step(handle, state);
    case 5:
      return fine_complex_step(handle, state);
    default:
      compute_binding_energies(handle, state);
      return Next::report;
  }
}

// Every step flag is cleared, so that a later solve outside the macro is a
// plain one, and the ligand is current again.
void finish_ligand(qel_run_state& state) {
  state.focus_step_on = 0;
  state.target_step_on = 0;
  state.ligand_step_on = 0;
  state.coarse_complex_on = 0;
  state.fine_complex_on = 0;
  state.atoms = state.ligand_atoms;
  state.radii = state.ligand_radii;
  state.charges = state.ligand_charges;
  state.atom_count = state.ligand_atom_count;
  state.solve_count = 0;
}

}  // namespace

// Each call handles a single step. A solve returns with the macro still open, while report and
// leave both go on to end_macro.
QelStep run_binding_macro(int handle, qel_run_state& state, const macro_command& entry) {
  binding_visit(handle, state, entry);
  const Next next = run_step(handle, state);
  if (next == Next::solve) {
    const float convergence = state.focus_step_on != 0 ? kFocusConvergence : kSolveConvergence;
    return generate_solve(handle, state, convergence, 0) ? QelStep::next : refuse_step(handle, entry);
  }
  // Leave does not call finish_ligand, and must not: it arises only before make_target_current has
  // saved the ligand, so the current molecule is still the ligand and the saved pointers do not
  // belong to it.
  if (next == Next::report) {
    report_binding_energies(handle, state);
    finish_ligand(state);
  }
  end_macro(handle, state, entry, Messages::plain);
  return QelStep::next;
}

}  // namespace vlt::toolkit::macro_stepping
