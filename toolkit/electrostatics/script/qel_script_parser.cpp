/*
 * Turns QEL script text, from a job file or from the caller's characters, into the entries of a
 * Control record. parse_control_script gets the text first, clears the record if asked, and lets
 * read_script cut it into lines. ScriptReader::interpret finds the section a line opens with, adds
 * a fresh entry to the matching array and has the section reader fill it. The command list and the
 * section arrays grow together, so their counts have to move in step. An "exit" stops the reading
 * early, but the spare entries are still added afterwards.
 */
#include "toolkit/electrostatics/script/qel_script_parser.h"

#include <cstdio>
#include <string>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/script/qel_script_sections.h"
#include "toolkit/electrostatics/script/qel_script_text.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

namespace sections = script_sections;
using script_text::position;

// Appends one fresh entry behind the section's count: a spare entry left by
// an earlier parse is replaced, not reused.
template <typename Entry>
Entry& append_entry(std::vector<Entry>& entries, std::int32_t& count) {
  // Cutting back to count puts the new entry at index count. With count 2 and one spare the array
  // shrinks from 3 to 2, grows to 3 again, and count becomes 3.
  entries.resize(static_cast<std::size_t>(count));
  entries.emplace_back();
  // The reference holds only until the same array grows again, since growth may move its elements.
  return entries[static_cast<std::size_t>(count++)];
}

// Both lists are cut to list_num before the push, so contype[i] and conpos[i] keep describing the
// same command.
void append_command(Control& control, std::int32_t section, std::int32_t entry_index) {
  control.list.contype.resize(static_cast<std::size_t>(control.list_num));
  control.list.conpos.resize(static_cast<std::size_t>(control.list_num));
  control.list.contype.push_back(section);
  control.list.conpos.push_back(entry_index);
  ++control.list_num;
}

template <typename Entry>
Entry& new_command(Control& control, std::int32_t section, std::vector<Entry>& entries, std::int32_t& count) {
  // Must run before append_entry, which raises count: here count is still the zero-based index of
  // the entry about to be made.
  append_command(control, section, count);
  return append_entry(entries, count);
}

// The section word is at the line's first non-blank column.
bool starts_section(std::string_view line, int column, std::string_view word) {
  // A missing word has position 0, so the test on column keeps it from matching a line without a
  // column.
  return column > 0 && position(line, word) == column;
}

// Borrows the control record, which has to outlive the reader, and keeps nothing of its own from
// one line to the next.
class ScriptReader {
 public:
  ScriptReader(int handle, Control& control) : handle_(handle), control_(control) {}

  // false once an "exit" command ended the parse.
  bool interpret(std::string_view line, int column);

 private:
  bool interpret_action(std::string_view line, int column);
  void interpret_macro(std::string_view line, int column);

  int handle_;
  Control& control_;
};

// The section words begin with different letters and must stand at the same column, so one line
// enters at most one section. A line that matches none adds no command and gives no message.
bool ScriptReader::interpret(std::string_view line, int column) {
  Control& c = control_;
  if (starts_section(line, column, "flow")) {
    sections::read_flow(line, column, new_command(c, kFlowSection, c.flow, c.flow_num));
  }
  if (starts_section(line, column, "macro")) interpret_macro(line, column);
  if (starts_section(line, column, "action") && !interpret_action(line, column)) return false;
  if (starts_section(line, column, "physical properties")) {
    sections::read_physics(line, column, new_command(c, kPhysicsSection, c.physics, c.physics_num));
  }
  if (starts_section(line, column, "boundary")) {
    sections::read_boundary(line, column, new_command(c, kBoundarySection, c.boundary, c.boundary_num));
  }
  // A line that opens with "grid energy" is kept out of the grid section and adds no entry.
  if (starts_section(line, column, "grid") && !starts_section(line, column, "grid energy")) {
    sections::read_grid(line, column, new_command(c, kGridSection, c.grid, c.grid_num));
  }
  if (starts_section(line, column, "input")) {
    sections::read_input(handle_, line, column, new_command(c, kInputSection, c.input, c.input_num));
  }
  if (starts_section(line, column, "output")) {
    sections::read_output(handle_, line, column, new_command(c, kOutputSection, c.output, c.output_num));
  }
  if (starts_section(line, column, "center")) {
    sections::read_center(line, column, new_command(c, kCenterSection, c.center, c.center_num));
  }
  if (starts_section(line, column, "dielectric model")) {
    sections::read_epsmodel(line, column, new_command(c, kEpsmodelSection, c.epsmodel, c.epsmodel_num));
  }
  return true;
}

// The entry is filled before the array is resized for its spare, because the resize may move the
// elements and leave the reference dangling.
bool ScriptReader::interpret_action(std::string_view line, int column) {
  action_command& entry = new_command(control_, kActionSection, control_.action, control_.action_num);
  const bool exit = sections::read_action(line, column, entry);
  // The interpreter's macro commands need one spare action entry at all times.
  control_.action.resize(static_cast<std::size_t>(control_.action_num) + 1);
  return !exit;
}

// One macro line becomes two commands with two entries. They are reached by index after both
// appends, as the second append may move the first entry. The flag set at the end is shared state
// that nothing here clears, so later parses add spare entries too.
void ScriptReader::interpret_macro(std::string_view line, int column) {
  new_command(control_, kMacroSection, control_.macro, control_.macro_num);
  new_command(control_, kMacroSection, control_.macro, control_.macro_num);
  const auto n = static_cast<std::size_t>(control_.macro_num);
  sections::read_macro(line, column, control_.macro[n - 2], control_.macro[n - 1]);
  electrostatics_state().macro_seen = 1;
}

// Builds lines character by character: only ' ' is a blank, blanks right
// after '=' are dropped, and only lines ended by a newline are interpreted.
// false when an "exit" ended the parse.
bool read_script(std::string_view text, ScriptReader& reader) {
  std::string line;
  line.reserve(81);
  int column = 0;
  bool comment = false;
  char last = '\0';
  for (const char c : text) {
    if (column == 0 && c != ' ') {
      // Columns count from 1: the character is not yet in the line, so its place is size + 1. The
      // newline counts as non-blank, which gives even an empty line a column.
      column = static_cast<int>(line.size()) + 1;
      // Only a '!' as first non-blank character makes a comment; further along the line it is
      // ordinary text.
      comment = c == '!';
    }
    // A dropped blank does not change last, so a whole run of blanks goes: "spacing =  0.5"
    // becomes "spacing =0.5".
    if (!(last == '=' && c == ' ')) {
      line.push_back(c);
      last = c;
    }
    if (c != '\n') continue;
    if (!comment && !reader.interpret(line, column)) return false;
    line.clear();
    column = 0;
    comment = false;
  }
  return true;
}

template <typename Entry>
void add_spare_entry(std::vector<Entry>& entries, std::int32_t count) {
  // The size is set from the count, not raised by one, so repeated calls never pile up spares.
  entries.resize(static_cast<std::size_t>(count) + 1);
}

void expand_control_lists(int handle, Control& c) {
  vq_printf(handle, "%s", "expanding control lists\n");
  add_spare_entry(c.flow, c.flow_num);
  add_spare_entry(c.action, c.action_num);
  add_spare_entry(c.physics, c.physics_num);
  add_spare_entry(c.boundary, c.boundary_num);
  add_spare_entry(c.grid, c.grid_num);
  add_spare_entry(c.input, c.input_num);
  add_spare_entry(c.output, c.output_num);
  add_spare_entry(c.center, c.center_num);
  add_spare_entry(c.epsmodel, c.epsmodel_num);
}

// The whole job file, or nothing when it cannot be opened. The name is
// opened as given; a name with a NUL inside names no file.
std::optional<std::string> read_job_file(std::string_view path) {
  // The open call takes a C string, which would end at the NUL and name a different file.
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string name(path);
  std::FILE* file = registry_open(name.c_str(), "r");
  if (file == nullptr) return std::nullopt;
  std::string text;
  // c stays an int so that the byte 0xFF is not mistaken for EOF.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  registry_close(file);
  return text;
}

}  // namespace

}  // namespace vlt::toolkit

std::int32_t parse_control_script(int handle, std::string_view source, vlt::toolkit::Control& control, int reset,
                                  int length) {
  using namespace vlt::toolkit;
  std::string text;
  if (length == 0) {
    auto file_text = read_job_file(source);
    if (!file_text) {
      const std::string shown(source.substr(0, source.find('\0')));
      vq_printf(handle, "Cannot open file %s\n", shown.c_str());
      return 0;
    }
    text = std::move(*file_text);
  } else {
    // The sign is tested first, since a negative length would turn into a huge value in the cast.
    if (length < 0 || static_cast<std::size_t>(length) > source.size()) {
      vq_printf(handle, "script length %d does not fit its text of %zu characters\n", length, source.size());
      return 0;
    }
    text.assign(source.substr(0, static_cast<std::size_t>(length)));
  }
  // The text is a separate copy by now, and both failure returns lie behind, so clearing cannot
  // lose the old commands to a bad request.
  if (reset != 0) control = Control{};
  ScriptReader reader(handle, control);
  // A script that ends with "exit" still gets its spare entries: the macro
  // commands before the exit write their generated commands there.
  read_script(text, reader);
  if (electrostatics_state().macro_seen != 0) expand_control_lists(handle, control);
  return 1;
}
