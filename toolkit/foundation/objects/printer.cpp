/*
 * Formats a message and routes it by a verbosity level, either looked up from the handle or
 * carried over from an earlier call. Both variadic entry points run the same routine and differ
 * only in which remembered level they pass by reference, so their handle 0 sequences do not
 * disturb each other. The override lives in the shared state and governs both.
 */
#include "toolkit/foundation/objects/printer.h"

#include <cstdarg>
#include <cstdio>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/handle_lookup.h"
#include "toolkit/foundation/objects/standard_output.h"
#include "toolkit/foundation/text/text_format.h"

namespace vlt::toolkit {

namespace {

int print_at_level(int handle, int& last_level, const char* format, std::va_list arguments) {
  ObjectSystem& system = foundation_state().objects;
  // Leaves before the remembered level is touched, so handle 0 resumes at the old level once
  // silence ends.
  if (system.printer_override == -1) return -1;
  int level = handle == 0 ? last_level : get_verbosity(handle);
  if (system.printer_override == 1) level = 1;
  int written = 0;
  if (level == 1 || level == 2) {
    const std::string text = format_text_v(format, arguments);
    if (level == 1) {
      // As far as its first NUL, as fputs would print it.
      write_standard_output(text.c_str());
    } else {
      std::fputs(text.c_str(), stderr);
    }
    written = static_cast<int>(text.size());
  }
  // Levels that print nothing are remembered too, as is a level forced to 1 by the override.
  last_level = level;
  return written;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_printf(int handle, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int written = tk::print_at_level(handle, tk::foundation_state().objects.last_level, format, arguments);
  va_end(arguments);
  return written;
}

int vq_printf_alt(int handle, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int written = tk::print_at_level(handle, tk::foundation_state().objects.last_level_alt, format, arguments);
  va_end(arguments);
  return written;
}

void printer_force_standard() { tk::foundation_state().objects.printer_override = 1; }
void printer_override_off() { tk::foundation_state().objects.printer_override = 0; }
void printer_silence_all() { tk::foundation_state().objects.printer_override = -1; }
