/*
 * Runs one calculation from a text that is a script, a job file or a macro name. The text is
 * sorted first: a script goes to the parser as it stands, while the other two are stored on the
 * object, whose keys then decide what is run. A macro is turned into a script after its molecules
 * are loaded, so the three kinds meet at the same parser call and command loop. The run state
 * carries everything between these steps and has to be started before any of them.
 */
#include "toolkit/electrostatics/entry/qel_run_entry.h"

#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/entry/qel_macro_composer.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/entry/qel_run_molecules.h"
#include "toolkit/electrostatics/run/qel_run_state.h"
#include "toolkit/electrostatics/entry/qel_run_with_state.h"
#include "toolkit/electrostatics/script/qel_script_parser.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"

namespace tk = vlt::toolkit;

namespace {

// Stores the run text on the object (a job file or a macro name) or keeps it
// as the whole script. 0 for a script too long to parse.
std::int32_t take_run_text(int handle, std::string_view text, tk::qel_run_state& state) {
  // One newline anywhere makes the text a script, even if it begins with "file".
  if (text.find('\n') != std::string_view::npos) {
    // The length is kept in 32 bits, so it is checked before the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
      vq_printf(handle, "control script too long to parse!\n");
      return 0;
    }
    state.script_text = std::string(text);
    state.script_length = static_cast<std::int32_t>(text.size());
    return 1;
  }
  // Zero length tells run_qel_with_state that the object's keys still have to choose the work.
  state.script_length = 0;
  if (text.starts_with("file")) {
    // The object keeps the name cut to its field; this run opens it whole.
    const std::string name = tk::job_file_name(text);
    // The full name goes into the state only when the setter accepted it; otherwise
    // choose_job_or_macro works from what the object already holds.
    if (vq_set_qel_jobfile(name.c_str(), handle) == 1) state.script_text = name;
    return 1;
  }
  const std::string stored(text);
  vq_set_qel_macrotype(stored.c_str(), handle);
  return 1;
}

// The job file wins over the macro: once the object names a job file, a
// macro name runs that file.
void choose_job_or_macro(int handle, tk::qel_run_state& state) {
  if (vq_has_qel_jobfile(handle) == 1) {
    // Text is already present when this call named the file. A job file left on the object by an
    // earlier call is read back here, at most 80 characters of it.
    if (state.script_text.empty()) state.script_text = tk::qel_text_key(vq_get_qel_jobfile, handle);
    vq_printf(handle, "set to do file %s\n", state.script_text.c_str());
  } else if (vq_has_qel_macrotype(handle) == 1) {
    // Lower-casing comes before is_qel_macro, which matches exactly, so "Binding" is accepted as
    // "binding".
    state.macro_name = tk::lowered_macro_name(tk::qel_text_key(vq_get_qel_macrotype, handle));
    vq_printf(handle, "macrotype is %s\n\n", state.macro_name.c_str());
  } else {
    vq_printf(handle, "not ready without a jobfile or macrotype!\n");
  }
}

// The name is checked before anything is read or allocated, and the molecules are loaded before
// composing because the composer reads the atoms and counts they leave in the state.
std::int32_t prepare_macro(int handle, tk::qel_run_state& state) {
  if (tk::is_qel_macro(state.macro_name) != 1) {
    tk::print_unknown_macro(handle, state.macro_name);
    purge_memory_table(handle);
    vq_printf(handle, "exiting QEL\n");
    error_printf("no such macro as: %s\n", state.macro_name.c_str());
    return 0;
  }
  // Only "run" may fetch its molecules from files; the other macros need them attached to the
  // object beforehand.
  if (state.macro_name == "run") {
    if (tk::read_run_macro_files(handle) != 1) return 0;
    if (vq_has_qel_calculate_forces(handle) == 1) state.calculate_forces = 1;
  }
  if (tk::load_run_molecules(handle, state) != 1) return 0;
  return compose_macro_script(handle, state) == 1 ? 1 : 0;
}

// A dielectric that is not set on the object leaves the state's value as it was. This applies to
// scripts and job files as well as macros, and happens before the script is parsed.
void take_dielectrics(int handle, tk::qel_run_state& state) {
  float value = 0.0F;
  if (vq_has_qel_inner_dielectric(handle) == 1 && vq_get_qel_inner_dielectric(&value, handle) == 1) {
    state.inner_dielectric = value;
    vq_printf(handle, "Inner dielectric set to %f\n", value);
  }
  if (vq_has_qel_outer_dielectric(handle) == 1 && vq_get_qel_outer_dielectric(&value, handle) == 1) {
    state.outer_dielectric = value;
    vq_printf(handle, "Outer dielectric set to %f\n", value);
  }
}

}  // namespace

std::int32_t tk::run_qel_with_state(const char* text, int handle, tk::qel_run_state& state) {
  tk::start_run_state(state, handle);
  if (take_run_text(handle, text, state) != 1) return 0;
  if (state.script_length == 0) choose_job_or_macro(handle, state);
  // Only choose_job_or_macro fills the macro name in these steps, so scripts and job files skip
  // the molecule loading here.
  if (!state.macro_name.empty() && prepare_macro(handle, state) != 1) return 0;

  set_table_report(handle, 0);
  set_memory_strictness(handle, 3);
  take_dielectrics(handle, state);

  // A job file arrives as its name with length zero, a script or composed macro as its text with a
  // length.
  if (parse_control_script(handle, state.script_text, state.parsed_script, 1, state.script_length) == 0) {
    vq_printf(handle, "the default parameter file, default.prm, could be found!\n");
    vq_printf(handle, "quitting\n");
    return 0;
  }
  vq_printf(handle, "number of commands found= %d\n", state.parsed_script.list_num);
  vq_printf(handle, "*****************************************\n");
  return tk::run_qel_commands(handle, state);
}

std::int32_t vq_run_qel(const char* text, int handle) {
  const int tag = object_type_tag(handle);
  // run_qel_with_state leaves both the handle type and the null text to its caller, so they are
  // settled here before a state is allocated.
  if (tag != tk::kQelTag) {
    vq_printf(handle, "incorrect type of handle sent to qel!= %d\n", tag);
    return 0;
  }
  if (text == nullptr) {
    vq_printf(handle, "no script, job file or macro given to qel!\n");
    return 0;
  }
  // The record is large (move statistics, per-level grids): kept off the stack.
  auto state = std::make_unique<tk::qel_run_state>();
  return tk::run_qel_with_state(text, handle, *state);
}
