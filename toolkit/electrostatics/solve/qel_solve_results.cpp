// What a finished solve hands on: one-number result files and the
// solvation energy after every pass of the loop; atom potentials, a
// potential grid, surface charges and forces once, after the last pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/electrostatics/results/gaussian_grid_sums.h"
#include "toolkit/electrostatics/results/grid_forces.h"
#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/electrostatics/results/surface_charge_points.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/text_files/pdb_writer.h"

namespace vlt::toolkit {

namespace {

// One line appended to a result file. A file that cannot be opened or
// written is reported; the solve goes on but the run's result becomes 0.
void append_result_line(int handle, qel_run_state& state, const std::string& file, const std::string& line) {
  // Append mode keeps the lines of earlier passes and runs, so a file gathers one line per call.
  std::FILE* out = registry_open(file.c_str(), "a");
  if (out == nullptr) {
    report_write_failure(handle, state, "Cannot open file " + file + "\n");
    return;
  }
  state.line_buffer = line;
  // Output is buffered, so a full disk may show up only at the flush; testing it here catches that
  // before the file is closed.
  const bool written = std::fputs(state.line_buffer.c_str(), out) >= 0 && std::fflush(out) == 0;
  registry_close(out);
  if (!written) report_write_failure(handle, state, "could not write result to file " + file + "\n");
}

// The callers pass float energies with "%12.5f", which need at most 46 characters, so the buffer
// is large enough; snprintf would cut a longer text short.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void atom_potentials(int handle, qel_run_state& state) {
  const int n = state.atom_count;
  state.atom_potentials = zeroed_floats(handle, n, "apot", state.atom_potentials);
  grid_interpolate_at_points(state.atoms, n, state.atom_potentials, state.grid, state.interpolation_method);
  // The correction is given the interpolated array itself, so it has to run before the values are
  // appended to the object below.
  if (state.atom_potentials_no_grid_on != 0) {
    lookup_self_potential_correction(handle, state.atoms, n, state.charges, state.inner_dielectric, state.grid,
                                     state.interpolation_method, state.atom_potentials);
  }
  // While focussing is on, the potentials stay in the run state and are not appended to the
  // object.
  if (state.focussing_on != 0) return;
  for (int i = 0; i < n; ++i) vq_append_qel_atom_potential(state.atom_potentials[i], handle);
}

// The grid of surface charges (or of their energies) at the boundary nodes.
void surface_grid_values(int handle, qel_run_state& state, int grid_object) {
  const dielectric_boundary_list& boundary = state.level_boundary_lists[0];
  // A negative count is treated as an empty list, so the allocation and the loop below see zero.
  const int count = std::max(boundary.count, 0);
  state.surface_charges = zeroed_floats(handle, count, "scrg", state.surface_charges);
  surface_charge_from_potential(state.grid, boundary, state.surface_charges, state.grid, state.level_charge_arrays[0],
                                0);
  // The array starts at zero and just the listed boundary nodes are filled, so nodes away from the
  // dielectric boundary stay 0 in the finished grid.
  float* values = zeroed_floats(handle, solve_node_count(state.grid), "sc_grid", nullptr);
  for (int i = 0; i < count; ++i) {
    const std::int32_t n = boundary.entries[i].index;
    values[n] = state.surface_charges[i];
    // The energy of a charge in the potential at its node, with the factor one half: a charge of
    // 0.2 at a potential of -3 gives -0.3. This replaces the plain charge, so the energy flag wins
    // when both flags are on.
    if (state.surface_energy_grid_on != 0) values[n] = state.surface_charges[i] * 0.5F * state.grid.values[n];
  }
  vq_set_grid_floats(values, grid_object);
  free_Z_array(handle, values);
}

void potential_grid(int handle, qel_run_state& state) {
  const plain_grid& grid = state.grid;
  const int made = vq_make_grid();
  vq_set_grid_spacing(grid.spacing, made);
  vq_set_grid_x_midpoint(grid.centre[0], made);
  vq_set_grid_y_midpoint(grid.centre[1], made);
  vq_set_grid_z_midpoint(grid.centre[2], made);
  // The call that sets the floats is given no count, so the dimensions are set before it.
  vq_set_grid_x_dimension(grid.nx, made);
  vq_set_grid_y_dimension(grid.ny, made);
  vq_set_grid_z_dimension(grid.nz, made);
  // Either surface flag replaces the potentials in this object; the result is still appended to
  // the run's potential grids.
  if (state.surface_energy_grid_on != 0 || state.surface_charge_grid_on != 0) {
    surface_grid_values(handle, state, made);
  } else {
    vq_set_grid_floats(grid.values, made);
  }
  vq_set_grid_spacing(grid.spacing, made);
  vq_append_qel_potential_grid(made, handle);
}

// Each atom's Gaussian share of the surface charges, written beside its
// charge into "scrg.pdb".
void assign_surface_charge_to_atoms(int handle, qel_run_state& state) {
  const int n = state.atom_count;
  auto* shares = zeroed_floats(handle, n, "asq", static_cast<float*>(get_named_array("asq", handle)));
  // The copy shares grid 0's geometry, and just its value pointer is exchanged for the saved
  // array.
  plain_grid divisor = state.grid;
  divisor.values = static_cast<float*>(get_named_array("gs_save.val", handle));
  // Without the saved array the shares stay zero; the file is still written and the total is
  // reported as 0.
  if (divisor.values != nullptr) {
    gaussian_grid_to_atoms(handle, n, state.atoms, state.gwidth, state.gpre, kSolveGaussianCutoff, 2, state.grid,
                           divisor, state.grid, shares);
  }
  vq_printf(handle, "printing surface charge file\n");
  // The file carries ten times each share, and the loop after the writing scales back: a share of
  // 0.034 is written as 0.34 and then counted as 0.034. The array must not be read as shares
  // between the two loops.
  for (int i = 0; i < n; ++i) shares[i] *= 10.0F;
  if (write_grasp_pdb("scrg.pdb", 1, state.atoms, n, state.charges, shares) != 1)
    report_write_failure(handle, state, "could not write surface charge file scrg.pdb\n");
  float total = 0.0F;
  for (int i = 0; i < n; ++i) {
    shares[i] *= 0.1F;
    total += shares[i];
  }
  vq_printf(handle, "total surface charge assigned= %f\n", static_cast<double>(total));
}

// The charges are worked out afresh here even if surface_grid_values has just filled the same
// array. The potentials come from prepare_surface_points, which ran before the multigrid loop.
void surface_charges(int handle, qel_run_state& state) {
  const dielectric_boundary_list& boundary = state.level_boundary_lists[0];
  const int count = std::max(boundary.count, 0);
  state.surface_charges = zeroed_floats(handle, count, "scrg", state.surface_charges);
  surface_charge_from_potential(state.grid, boundary, state.surface_charges, state.grid, state.level_charge_arrays[0],
                                state.surface_charge_on);
  if (state.surface_charge_on != 0) assign_surface_charge_to_atoms(handle, state);
  // Zeros stand in for missing potentials, so the loop below can run and reports an energy of 0.
  if (state.surface_potentials == nullptr) {
    state.surface_potentials = zeroed_floats(handle, count, "spot", nullptr);
  }
  float energy = 0.0F;
  float total = 0.0F;
  for (int i = 0; i < count; ++i) {
    // The sum needs the potential, so it must be taken before the next line overwrites it with the
    // point's energy. For a charge of 0.2 at -3 the sum gains -0.6 and the array keeps -0.3;
    // halving the sum when printing makes it agree with the stored values. Afterwards
    // surface_potentials holds energies, not potentials.
    energy += state.surface_charges[i] * state.surface_potentials[i];
    state.surface_potentials[i] *= 0.5F * state.surface_charges[i];
    total += state.surface_charges[i];
  }
  vq_printf(handle, "total scaled surface charge energy= %f \n", 0.5 * static_cast<double>(energy));
  vq_printf(handle, "total surface charge = %f \n", static_cast<double>(total));
}

void forces(int handle, qel_run_state& state) {
  const int n = state.atom_count;
  // As with the divisor above, this is grid 0's geometry over a separately saved array, which
  // stays under its own name in the handle's table.
  plain_grid density = state.grid;
  density.values = static_cast<float*>(get_named_array("gg_save.val", handle));
  grid_forces(handle, state.grid, n, state.atoms, state.charges, state.level_charge_arrays[0],
              state.level_boundary_lists[0], state.inner_dielectric, state.outer_dielectric, state.a_parameter,
              state.level_face_maps_table[0], state.gwidth, state.gpre, kSolveGaussianCutoff, state.midpoint_weight,
              density, &state.force_values, state.interpolation_method);
  // The linear kind's gradient already leaves out the charges' own lattice
  // potential; taking the look-up's gradient off again would count it twice.
  if (state.lookup_reference_forces != nullptr && state.interpolation_method == kGradientQuadratic) {
    for (int k = 0; k < 3 * n; ++k) state.force_values[k] -= state.lookup_reference_forces[k];
  }
  float total[3] = {0.0F, 0.0F, 0.0F};
  // The values lie as x, y, z for one atom after another, so the remainder picks the axis: k = 4
  // is the y component of the second atom. They are appended after the look-up gradient has been
  // taken off, so the object and the totals agree.
  for (int k = 0; k < 3 * n; ++k) {
    vq_append_qel_forces(state.force_values[k], handle);
    total[k % 3] += state.force_values[k];
  }
  vq_printf(handle, "total force (x,y,z) = %f %f %f \n", static_cast<double>(total[0]), static_cast<double>(total[1]),
            static_cast<double>(total[2]));
  if (state.force_file_on == 0) return;
  vq_printf(handle, "write total force result %f to file %s\n", static_cast<double>(total[0]),
            state.force_file.c_str());
  char text[128];
  std::snprintf(text, sizeof text, "%12.5f %12.5f %12.5f\n", static_cast<double>(total[0]),
                static_cast<double>(total[1]), static_cast<double>(total[2]));
  append_result_line(handle, state, state.force_file, text);
}

}  // namespace

void hand_on_pass_results(int handle, qel_run_state& state) {
  // The solvation energy is the energy of the solve less that of the uniform reference, for
  // example -350 less -340 gives -10. place_charges_and_boundary must have set the reference
  // before the loop starts.
  const float difference = state.last_grid_energy - state.uniform_grid_energy;
  if (state.solvation_file_on != 0) {
    vq_printf(handle, "write solvation result %f to file %s\n", static_cast<double>(difference),
              state.solvation_file.c_str());
    append_result_line(handle, state, state.solvation_file, formatted("%12.5f\n", difference));
  }
  // The object receives the energy under these two macros alone; the result file above does not
  // depend on the macro. Each pass appends another value.
  if (state.macro_name == "solvation" || state.macro_name == "forces")
    vq_append_qel_solvation_energy(difference, handle);
  if (state.grid_energy_file_on != 0) {
    vq_printf(handle, "write grid energy result %f to file %s\n", static_cast<double>(state.last_grid_energy),
              state.grid_energy_file.c_str());
    append_result_line(handle, state, state.grid_energy_file, formatted("%12.5f\n", state.last_grid_energy));
  }
}

// A step other than next from the descriptor or Qscore stage returns at once, and what follows it,
// forces and timing included, is then skipped. Atom potentials and the grid come first, so they
// are already handed on by that time.
QelStep hand_on_final_results(int handle, qel_run_state& state, int iterations, double loop_start) {
  if (state.make_atom_potentials_on != 0 || vq_has_qel_make_atom_potentials(handle) == 1)
    atom_potentials(handle, state);
  // The grid is held back while focussing is on, whatever the flags ask for; the atom potentials
  // above are still computed but not appended.
  if (state.focussing_on == 0 && (state.make_potential_grid_on != 0 || vq_has_qel_make_potential_grid(handle) == 1))
    potential_grid(handle, state);
  if (state.descriptors_on != 0) {
    if (const QelStep step = run_descriptor_step(handle, state); step != QelStep::next) return step;
  }
  // Just option 1 reports surface charges, although place_charges_and_boundary prepares the
  // surface points for any nonzero option.
  if (state.solvation_option == 1) surface_charges(handle, state);
  if (state.qscore_on != 0) {
    if (const QelStep step = run_qscore_step(handle, state); step != QelStep::next) return step;
  }
  if (state.calculate_forces == 1) forces(handle, state);
  vq_printf(handle, "time taken at %d iterations = %g seconds\n", iterations, wall_seconds() - loop_start);
  return QelStep::next;
}

}  // namespace vlt::toolkit
