/*
 * Sends text to the sink in the shared state, or to stdout when there is none. Formatted text is
 * built in full first, then takes the same path.
 */
#include "toolkit/foundation/objects/standard_output.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/text/text_format.h"

namespace vlt::toolkit {

void write_standard_output(std::string_view text) {
  // A copy: a sink that installs another cannot pull itself from under the call.
  const OutputSink sink = foundation_state().output_sink;
  if (sink) {
    sink(text);
    return;
  }
  // Written by length, since a string_view need not end in a NUL.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int print_standard_output(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = format_text_v(format, arguments);
  va_end(arguments);
  write_standard_output(text);
  return static_cast<int>(text.size());
}

ScopedOutputSink::ScopedOutputSink(OutputSink sink)
    : previous_(std::exchange(foundation_state().output_sink, std::move(sink))) {}

// Nested scopes must end in reverse order of creation, or an older sink replaces one still wanted.
ScopedOutputSink::~ScopedOutputSink() { foundation_state().output_sink = std::move(previous_); }

}  // namespace vlt::toolkit
