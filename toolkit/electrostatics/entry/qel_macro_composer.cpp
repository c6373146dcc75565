/*
 * Turns a macro name and the keys set on a QEL object into the script text for one run, together
 * with settings written straight into the run state. The name is lowered and checked first, then a
 * common head fixes the dielectric constants and model, and a block chosen by name adds grid,
 * boundary and solve lines. A setting may travel as a script line, as a state field or as both, so
 * the text alone does not describe the run. The head has to come before the block, because a block
 * may read or override what the head stored. A result of 0 means the name was refused or a block
 * could not get its target molecule.
 */
#include "toolkit/electrostatics/entry/qel_macro_composer.h"

#include <cstdarg>
#include <cstdio>

#include "toolkit/electrostatics/entry/qel_macro_blocks.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/text/text_format.h"

namespace vlt::toolkit::macro_blocks {

// Room for the longer macro scripts; the text grows beyond it when needed.
constexpr std::size_t kScriptRoom = 400;
// A text key's field holds up to 80 characters, not always terminated.
constexpr std::size_t kTextKeyRoom = 80;

// Starting a script discards the text already held in the state, so only one can be composed in a
// state at a time. The state is held by reference and has to outlive this object.
MacroScript::MacroScript(int handle_, qel_run_state& state_) : handle(handle_), state(state_) {
  state.script_text.clear();
  state.script_text.reserve(kScriptRoom);
  state.script_length = 0;
}

// The single place where text is appended: script_length is refreshed from the string each time,
// and text added past this method would leave it stale.
void MacroScript::line(std::string_view text) {
  state.script_text.append(text);
  state.script_length = static_cast<std::int32_t>(state.script_text.size());
}

void MacroScript::format(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  line(format_text_v(format, arguments));
  va_end(arguments);
}

// Tests the same field as endlist, so the two markers stay paired as long as molecule_list does
// not change between the calls.
void MacroScript::dolist() {
  if (state.molecule_list != 0) line("flow:dolist\n");
}

void MacroScript::endlist() {
  if (state.molecule_list != 0) line("flow:endlist\n");
}

// An unset key and a failed read both give nullopt, while a key set to 0 comes back as 0.0;
// callers can thus tell an explicit zero from a missing value.
std::optional<float> float_key(int handle, int (*has)(int), int (*get)(float*, int)) {
  float value = 0.0F;
  if (has(handle) != 1 || get(&value, handle) != 1) return std::nullopt;
  return value;
}

std::optional<std::int32_t> int_key(int handle, int (*has)(int), int (*get)(int*, int)) {
  int value = 0;
  if (has(handle) != 1 || get(&value, handle) != 1) return std::nullopt;
  return value;
}

std::optional<std::string> text_key(int handle, int (*has)(int), int (*get)(char*, int)) {
  // The extra zeroed byte ends the string even when the getter fills all 80 characters without a
  // terminator.
  std::array<char, kTextKeyRoom + 1> buffer{};
  if (has(handle) != 1 || get(buffer.data(), handle) != 1) return std::nullopt;
  return std::string(buffer.data());
}

void fix_spacing(qel_run_state& state, float spacing) {
  state.grid.spacing = spacing;
  state.grid_setup.spacing_given = 1;
}

}  // namespace vlt::toolkit::macro_blocks

namespace {

using namespace vlt::toolkit;
using macro_blocks::fix_spacing;
using macro_blocks::float_key;
using macro_blocks::int_key;
using macro_blocks::MacroScript;
using macro_blocks::text_key;

// These paste the key onto the accessor names: QEL_FLOAT(script, grid_spacing) passes
// vq_has_qel_grid_spacing and vq_get_qel_grid_spacing to float_key. A key of another type fails to
// compile, since the getter's pointer type would not match.
#define QEL_FLOAT(script, key) float_key((script).handle, vq_has_qel_##key, vq_get_qel_##key)
#define QEL_INT(script, key) int_key((script).handle, vq_has_qel_##key, vq_get_qel_##key)
#define QEL_TEXT(script, key) text_key((script).handle, vq_has_qel_##key, vq_get_qel_##key)
#define QEL_HAS(script, key) (vq_has_qel_##key((script).handle) == 1)

// The Gaussian model's A and B are worked out by the solve unless given.
void gaussian_model_line(MacroScript& script) {
  script.line("dielectric model=gaussian_exp\n");
  // Either parameter being set is enough to leave the flag as it was; it is not cleared here.
  if (!QEL_HAS(script, a_parameter) && !QEL_HAS(script, b_parameter)) script.state.internal_gaussian_parameters = 1;
}

void compose_head(MacroScript& script) {
  qel_run_state& state = script.state;
  script.format("!macro type=%s\n", state.macro_name.c_str());
  if (const auto probe = QEL_FLOAT(script, dielectric_probe_radius)) state.probe_radius = *probe;
  if (const auto inner = QEL_FLOAT(script, inner_dielectric)) {
    state.inner_dielectric = *inner;
  } else {
    script.line("physical properties: interior dielectric=1.0\n");
    // The default goes into the state as well as the script, because compose_qscore compares the
    // two dielectric fields while the script is still being composed.
    state.inner_dielectric = 1.0F;
  }
  if (const auto outer = QEL_FLOAT(script, outer_dielectric)) {
    state.outer_dielectric = *outer;
  } else {
    script.line("physical properties: exterior dielectric=80.0\n");
    state.outer_dielectric = 80.0F;
  }
  const auto model = QEL_TEXT(script, dielectric_model);
  if (!model) {
    gaussian_model_line(script);
    return;
  }
  vq_printf(script.handle, "dielectric model is %s\n", model->c_str());
  // The comparison is exact, and a model text other than these two adds no line.
  if (*model == "molecular") script.line("dielectric model=molecular,smoothing=harmonic\n");
  if (*model == "gaussian") gaussian_model_line(script);
}

void standard_solve_line(MacroScript& script) {
  const auto criteria = QEL_INT(script, convergence_criteria);
  if (!criteria) {
    script.line("action: solve, convergence= 0.05\n");
    return;
  }
  // Once the criteria key is set, only the value 1 leads to a solve line; with the key unset the
  // 0.05 default above applies.
  if (*criteria != 1) return;
  if (const auto value = QEL_FLOAT(script, grid_energy_convergence)) {
    script.format("action: solve, convergence=%f\n", static_cast<double>(*value));
  } else {
    script.line("action: solve, convergence= 0.05\n");
  }
}

// A spacing set on the object bypasses the text and goes into the grid; only the 0.50 default
// appears as a script line.
void spacing_or_line(MacroScript& script) {
  if (const auto spacing = QEL_FLOAT(script, grid_spacing)) {
    fix_spacing(script.state, *spacing);
  } else {
    script.line("grid:spacing=0.50\n");
  }
}

void buffer_or_line(MacroScript& script) {
  if (const auto buffer = QEL_FLOAT(script, buffer_distance)) {
    for (float& d : script.state.grid_setup.buffer_distances) d = *buffer;
  } else {
    script.line("grid:buffer distances=2 2 2\n");
  }
}

void buffer_line(MacroScript& script) {
  if (const auto buffer = QEL_FLOAT(script, buffer_distance)) {
    const auto d = static_cast<double>(*buffer);
    script.format("grid:buffer distances= %f %f %f\n", d, d, d);
  } else {
    script.line("grid:buffer distances=2 2 2\n");
  }
}

void buffer_line_if_set(MacroScript& script) {
  if (const auto buffer = QEL_FLOAT(script, buffer_distance)) {
    const auto d = static_cast<double>(*buffer);
    script.format("grid:buffer distances= %f %f %f\n", d, d, d);
  }
}

// The forces macro's solve: its convergence goes into the run state.
void forces_solve_line(MacroScript& script) {
  if (const auto convergence = QEL_FLOAT(script, grid_energy_convergence)) {
    script.state.convergence = *convergence;
    script.line("action: solve\n");
  } else {
    script.line("action: solve, convergence= 0.05\n");
  }
}

void compose_forces_grid(MacroScript& script) {
  script.state.internal_gaussian_parameters = 1;
  spacing_or_line(script);
  buffer_or_line(script);
  script.line("grid:quadratic interpolation\n");
  script.line("boundary=dipolar\n");
}

void compose_forces(MacroScript& script) {
  compose_forces_grid(script);
  // Stands ahead of the list marker, so with a molecule list only the solve is enclosed by dolist
  // and endlist.
  script.line("action:forces\n");
  script.dolist();
  forces_solve_line(script);
  script.endlist();
}

void compose_atom_potentials(MacroScript& script, bool no_grid) {
  compose_forces_grid(script);
  script.dolist();
  forces_solve_line(script);
  script.endlist();
  script.state.use_uniform_lookup = 0;
  script.state.make_atom_potentials_on = 1;
  // Added to make_atom_potentials_on rather than replacing it, so the no-grid variant has both
  // flags set.
  if (no_grid) script.state.atom_potentials_no_grid_on = 1;
}

void listed_solve(MacroScript& script) {
  script.dolist();
  standard_solve_line(script);
  script.endlist();
}

// The atom count below which the solvation macro takes full Coulombic
// boundary values.
constexpr std::int32_t kDipolarBoundaryAtoms = 40;

void compose_solvation(MacroScript& script) {
  qel_run_state& state = script.state;
  state.internal_gaussian_parameters = 1;
  // A resolution error takes precedence over the grid_spacing key, which is then not read.
  if (const auto error = QEL_FLOAT(script, resolution_error)) {
    if (*error == 0.0F) {
      std::fputs("WARNING: attempt to set error to 0.0,i.e. infinite resolution\n", stdout);
      std::fputs("setting grid spacing to a reasonable 0.5\n", stdout);
      fix_spacing(state, 0.5F);
    } else {
      // The spacing grows in proportion to the error: 0.02 gives 25 * 0.02 = 0.5. An error of 0
      // would give a spacing of 0, hence the separate branch above.
      fix_spacing(state, 25.0F * *error);
    }
  } else {
    spacing_or_line(script);
  }
  buffer_or_line(script);
  script.line("grid:quadratic interpolation\n");
  // 40 atoms already take the dipolar boundary; 39 still take the full Coulombic one.
  script.line(state.max_molecule_atoms >= kDipolarBoundaryAtoms ? "boundary=dipolar\n" : "boundary=full coulombic\n");
  state.use_uniform_lookup = 1;
  state.solve_count = 0;
  listed_solve(script);
}

void compose_descriptors(MacroScript& script) {
  script.state.descriptors_on = 1;
  script.state.descriptor_label = "solvation:patch";
  // Only the presence of descriptor_fine counts, not its value. The object's own spacing and
  // buffer keys are not consulted in this block.
  script.line(QEL_HAS(script, descriptor_fine) ? "grid:spacing=0.50\n" : "grid:spacing=1.00\n");
  script.line("grid:buffer distances=2 2 2\n");
  script.line("grid:quadratic interpolation\n");
  script.line("boundary=full coulombic\n");
  listed_solve(script);
}

void compose_potential_grid(MacroScript& script) {
  qel_run_state& state = script.state;
  buffer_line(script);
  script.line("grid:quadratic interpolation\n");
  spacing_or_line(script);
  script.line("boundary=dipolar\n");
  listed_solve(script);
  state.internal_gaussian_parameters = 1;
  state.use_uniform_lookup = 0;
  state.make_potential_grid_on = 1;
  // The surface variants are ordinary potential grids with one more flag, so
  // make_potential_grid_on is set for all three names.
  if (state.macro_name == "surface_charge_grid") state.surface_charge_grid_on = 1;
  if (state.macro_name == "surface_energy_grid") state.surface_energy_grid_on = 1;
}

void compose_run(MacroScript& script) {
  qel_run_state& state = script.state;
  state.use_uniform_lookup = QEL_INT(script, uniform_lookup).value_or(0);
  // The list opens before the boundary and grid lines here, so they fall inside it along with the
  // solve.
  script.dolist();
  const auto boundary = QEL_TEXT(script, boundary_conditions);
  // The two text keys fall back differently: a boundary text other than "dipolar" selects full
  // Coulombic, whereas an interpolation text other than "linear" selects quadratic. Unset keys
  // give dipolar and quadratic.
  script.line(!boundary || *boundary == "dipolar" ? "boundary=dipolar\n" : "boundary=full coulombic\n");
  const auto interpolation = QEL_TEXT(script, grid_interpolation);
  script.line(interpolation && *interpolation == "linear" ? "grid:linear interpolation\n"
                                                          : "grid:quadratic interpolation\n");
  buffer_line_if_set(script);
  std::int32_t dims[3] = {0, 0, 0};
  if (QEL_HAS(script, grid_dimensions) && vq_get_qel_grid_dimensions(dims, script.handle) == 1) {
    script.format("grid:dimensions= %d %d %d\n", dims[0], dims[1], dims[2]);
  } else {
    // Clears a flag that may still be set in the state, so that dimensions the object does not
    // supply are not taken as given; the centre below is handled likewise.
    state.grid_setup.dimensions_given = 0;
  }
  float centre[3] = {0.0F, 0.0F, 0.0F};
  if (QEL_HAS(script, grid_center) && vq_get_qel_grid_center(centre, script.handle) == 1) {
    script.format("center= %f %f %f\n", static_cast<double>(centre[0]), static_cast<double>(centre[1]),
                  static_cast<double>(centre[2]));
  } else {
    state.grid_setup.centre_given = 0;
  }
  if (const auto spacing = QEL_FLOAT(script, grid_spacing)) {
    script.format("grid:spacing= %f\n", static_cast<double>(*spacing));
  } else {
    script.line("grid:spacing=0.50\n");
  }
  standard_solve_line(script);
  script.endlist();
  vq_printf(script.handle, "PARAMETER FILE:\n%s\n", state.script_text.c_str());
}

std::int32_t compose_qscore(MacroScript& script) {
  qel_run_state& state = script.state;
  state.use_uniform_lookup = 0;
  state.qscore_on = 1;
  const auto target = QEL_INT(script, target_molecule);
  if (!target) {
    // By this point the head is already in the script, so a return of 0 leaves a partial text
    // behind.
    std::fputs("no target qscore molecule to attach properties to!\n", stdout);
    return 0;
  }
  state.target_molecule = *target;
  spacing_or_line(script);
  state.internal_gaussian_parameters = 1;
  buffer_or_line(script);
  // Written whatever the dielectric_model key says, and after any model line the head produced.
  script.line("dielectric model=molecular,smoothing=harmonic\n");
  script.line("boundary=dipolar\n");
  // The solvation solve is asked for only when the dielectrics differ: the defaults 1 and 80
  // select it, while 80 inside and outside gives the plain solve.
  script.line(state.inner_dielectric != state.outer_dielectric
                  ? "action: solve, solvation,  convergence= 0.05, iterations=10\n"
                  : "action: solve,  convergence= 0.05\n");
  return 1;
}

std::int32_t compose_binding(MacroScript& script) {
  script.state.internal_gaussian_parameters = 1;
  spacing_or_line(script);
  const auto mapping = QEL_INT(script, charge_mapping);
  script.line(mapping && *mapping == 1 ? "grid: linear interpolation\n" : "grid: quadratic interpolation\n");
  script.line("grid:buffer distances=2 2 2\n");
  script.dolist();
  script.line("macro:binding\n");
  script.endlist();
  // The script is complete before the target is loaded, so success has to be judged by the result
  // and not by the text.
  return macro_blocks::load_binding_target(script.handle, script.state);
}

// The names compared are lower case, which relies on compose_macro_script having lowered
// macro_name. They exclude one another, so at most one block runs; an accepted name without a
// block here keeps just the head and returns 1.
std::int32_t compose_block(MacroScript& script) {
  const std::string& name = script.state.macro_name;
  if (name == "forces") compose_forces(script);
  if (name == "atom_potentials" || name == "atom_potentials_no_grid") {
    compose_atom_potentials(script, name == "atom_potentials_no_grid");
  }
  if (name == "solvation") compose_solvation(script);
  if (name == "descriptors") compose_descriptors(script);
  if (name == "grid" || name == "surface_charge_grid" || name == "surface_energy_grid") compose_potential_grid(script);
  if (name == "run") compose_run(script);
  if (name == "qscore") return compose_qscore(script);
  if (name == "binding") return compose_binding(script);
  if (name == "focussing" || name == "focussing_forces") {
    return macro_blocks::compose_focussing(script, name == "focussing_forces");
  }
  return 1;
}

}  // namespace

std::int32_t compose_macro_script(int handle, vlt::toolkit::qel_run_state& state) {
  state.macro_name = vlt::toolkit::lowered_macro_name(state.macro_name);
  // Checked before MacroScript is constructed, so a refused name leaves the previous script text
  // in place, although macro_name has already been overwritten with its lowered form.
  if (vlt::toolkit::is_qel_macro(state.macro_name) == 0) {
    vlt::toolkit::print_unknown_macro(handle, state.macro_name);
    return 0;
  }
  MacroScript script(handle, state);
  compose_head(script);
  return compose_block(script);
}
