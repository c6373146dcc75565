/*
 * Applies a script's settings for the dielectric model, grid, boundary potentials and physical
 * parameters to the run state; nothing is solved here. Each command handler compares a word of its
 * entry with the known ones, stores the matching values, prints what was set and returns next. An
 * unknown word prints only the opening message, though the model command still stores its
 * smoothing name. The two gaussian models also size a pair of per-atom arrays, which requires
 * atoms in the state: with none present the sizing does nothing and has to be called again once
 * they are there.
 */
#include <algorithm>
#include <string_view>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/numerics/number_rounding.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// The surface models take their probe from the command unless the caller
// fixed one on the object.
void set_surface_model(int handle, qel_run_state& state, const epsmodel_command& entry) {
  state.model_name = entry.model;
  // A result of 1 means the object carries its own probe radius. The state's value then stays, and
  // the message below prints that one rather than the command's.
  if (vq_has_qel_dielectric_probe_radius(handle) != 1) state.probe_radius = entry.probe_radius;
  vq_printf(handle, "to %s\n", state.model_name.c_str());
  vq_printf(handle, "probe radius= %f\n", state.probe_radius);
}

void set_gaussian_exponential_model(int handle, qel_run_state& state, const epsmodel_command& entry) {
  state.model_name = "gaussian exponential";
  // A factor of exactly 0 asks for internally calculated parameters. Whenever the flag is set,
  // here or earlier, the command's factor and cutoff are not stored.
  if (entry.exponential_factor == 0.0F) state.internal_gaussian_parameters = 1;
  if (state.internal_gaussian_parameters != 0) {
    vq_printf(handle, "to a gaussian model with internally calculated parameters\n");
  } else {
    vq_printf(handle, "to a gaussian model with exponential factor %f\n", entry.exponential_factor);
    const float w = entry.cutoff;
    // A negligible cutoff selects exact midpoints and leaves midpoint_weight at its former value,
    // so readers should look at exact_midpoints first.
    if (is_negligible(w) != 0) {
      vq_printf(handle, "exact gaussian midpoints to be calculated\n");
      state.exact_midpoints = 1;
    } else {
      // The sign of the cutoff chooses the scheme: 0.25 is reported as weightings 1.25/0.75, and
      // -0.5 as gradient scaling 0.5.
      if (w > 0.0F) {
        vq_printf(handle, "interpolation to midpoints with %f/%f weightings\n", 1.0F + w, 1.0F - w);
      } else {
        vq_printf(handle, "interpolation to midpoints with %f gradient scaling \n", -w);
      }
      // Stored with its sign, which is what tells the two interpolation schemes apart.
      state.midpoint_weight = w;
      state.exact_midpoints = 0;
    }
    state.a_parameter = entry.exponential_factor;
  }
  // Needed for internal and given parameters alike, hence outside the branches.
  size_gaussian_arrays(handle, state);
}

}  // namespace

void size_gaussian_arrays(int handle, qel_run_state& state) {
  if (state.atom_count < 1) return;
  // The larger of the two counts is used, so a list of molecules fits without depending on the
  // current one: 800 atoms now and 1200 at most give 1200 floats per array.
  const int n = std::max(state.atom_count, state.max_molecule_atoms);
  // The old pointer goes in and the result replaces it, so no copy of it should be kept across
  // this call.
  state.gwidth = static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), "gwidth", state.gwidth));
  state.gpre = static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), "gpre", state.gpre));
}

QelStep run_model_command(int handle, qel_run_state& state, const epsmodel_command& entry) {
  vq_printf(handle, "define dielectric model ");
  const std::string_view model = entry.model;
  if (model == "molecular" || model == "accessible" || model == "vanderwaals") {
    set_surface_model(handle, state, entry);
  } else if (model == "gaussian cutoff") {
    state.model_name = "gaussian cutoff";
    vq_printf(handle, "to a gaussian model with dielectric cut-off\n");
    size_gaussian_arrays(handle, state);
  } else if (model == "gaussian exponential") {
    set_gaussian_exponential_model(handle, state, entry);
  }
  // Stored for every model, the surface ones included, and without a message.
  state.smoothing_name = entry.smoothing;
  return QelStep::next;
}

QelStep run_grid_command(int handle, qel_run_state& state, const grid_command& entry) {
  vq_printf(handle, "setting grid ");
  const std::string_view word = entry.word;
  grid_setup_record& setup = state.grid_setup;
  if (word == "linear_interp") {
    state.interpolation_method = 0;
    vq_printf(handle, "interpolation methods to linear\n");
  } else if (word == "quadratic_interp") {
    state.interpolation_method = 1;
    vq_printf(handle, "interpolation methods to quadratic\n");
  } else if (word == "spacing") {
    state.grid.spacing = entry.spacing;
    // The spacing and its inverse are kept as a pair and must change together: 0.5 goes with 2.
    state.grid.inverse_spacing = 1.0F / entry.spacing;
    // Spacing, dimensions and extents each raise a flag of their own, which separates a value
    // given by the script from one merely present in the record. Setting one does not clear the
    // others.
    setup.spacing_given = 1;
    vq_printf(handle, "spacing, which is %f\n", entry.spacing);
  } else if (word == "dimensions") {
    state.grid.nx = entry.dimensions[0];
    state.grid.ny = entry.dimensions[1];
    state.grid.nz = entry.dimensions[2];
    setup.dimensions_given = 1;
    vq_printf(handle, "dimensions, which are %d %d %d\n", entry.dimensions[0], entry.dimensions[1],
              entry.dimensions[2]);
  } else if (word == "extents") {
    std::copy_n(entry.extents, 3, setup.extents);
    setup.extents_given = 1;
    vq_printf(handle, "extents, which are %f %f %f\n", entry.extents[0], entry.extents[1], entry.extents[2]);
  } else if (word == "fractional offset") {
    // Offsets, and the buffers below, have no such flag; their three values, one per axis, simply
    // overwrite those in the setup record.
    std::copy_n(entry.offset, 3, setup.fractional_offsets);
    vq_printf(handle, "fractional offsets, which are %f %f %f\n", entry.offset[0], entry.offset[1], entry.offset[2]);
  } else if (word == "buffer points") {
    std::copy_n(entry.buffer_points, 3, setup.buffer_points);
    vq_printf(handle, "buffer points, which are %d %d %d\n", entry.buffer_points[0], entry.buffer_points[1],
              entry.buffer_points[2]);
  } else if (word == "buffer distances") {
    std::copy_n(entry.buffer_distances, 3, setup.buffer_distances);
    vq_printf(handle, "buffer distances, which are %f %f %f\n", entry.buffer_distances[0], entry.buffer_distances[1],
              entry.buffer_distances[2]);
  }
  return QelStep::next;
}

QelStep run_boundary_command(int handle, qel_run_state& state, const boundary_command& entry) {
  vq_printf(handle, "setting boundary potentials ");
  const std::string_view kind = entry.kind;
  if (kind == "dipolar") {
    state.boundary_kind = kBoundaryDipolar;
    vq_printf(handle, "to dipolar conditions\n");
  } else if (kind == "full") {
    state.boundary_kind = kBoundaryFullCoulombic;
    vq_printf(handle, "to full coulombic conditions\n");
  } else if (kind == "zero") {
    state.boundary_kind = kBoundaryZero;
    vq_printf(handle, "to zero\n");
  } else if (kind == "previous") {
    // Only the choice is recorded; whether a previous grid exists is not examined at this point.
    state.boundary_kind = kBoundaryPreviousGrid;
    vq_printf(handle, "from previous grid\n");
  }
  return QelStep::next;
}

QelStep run_physics_command(int handle, qel_run_state& state, const physics_command& entry) {
  vq_printf(handle, "setting physical parameter: ");
  // The word decides which single field of the entry is read, so the other parameters in the state
  // keep their values.
  const std::string_view word = entry.word;
  if (word == "epsin") {
    state.inner_dielectric = entry.interior;
    vq_printf(handle, "interior dielectric to %f\n", entry.interior);
  } else if (word == "epsout") {
    state.outer_dielectric = entry.exterior;
    vq_printf(handle, "exterior dielectric to %f\n", entry.exterior);
  } else if (word == "salt") {
    state.salt_concentration = entry.salt;
    vq_printf(handle, "salt concentration to %f\n", entry.salt);
  } else if (word == "temp") {
    state.temperature = entry.temperature;
    vq_printf(handle, "temperature to %f K\n", entry.temperature);
  }
  return QelStep::next;
}

}  // namespace vlt::toolkit
