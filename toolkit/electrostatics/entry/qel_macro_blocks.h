#pragma once
// Pieces the macro blocks of the composer share: the script being written,
// the optional reads of the QEL object's keys, and the blocks that need the
// molecules (focussing geometry, binding target).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit::macro_blocks {

// The composed script: every line is complete and ends in a newline.
class MacroScript {
 public:
  MacroScript(int handle, qel_run_state& state);
  void line(std::string_view text);
  void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "flow:dolist\n" and "flow:endlist\n", only for a molecule list.
  void dolist();
  void endlist();

  int handle;
  qel_run_state& state;
};

// The object's keys, read only when set.
std::optional<float> float_key(int handle, int (*has)(int), int (*get)(float*, int));
std::optional<std::int32_t> int_key(int handle, int (*has)(int), int (*get)(int*, int));
std::optional<std::string> text_key(int handle, int (*has)(int), int (*get)(char*, int));

// A fixed spacing: written into the grid, no script line.
void fix_spacing(qel_run_state& state, float spacing);

// 1, or 0 after the message.
std::int32_t compose_focussing(MacroScript& script, bool with_forces);
std::int32_t load_binding_target(int handle, qel_run_state& state);

}  // namespace vlt::toolkit::macro_blocks
