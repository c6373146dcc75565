/*
 * Collects the toolkit's output in pieces of any size and writes it to the engine log one whole
 * line at a time.
 */
#include "engine/pb_term/toolkit_output_log.h"

#include "engine/setup/engine_context.h"

namespace vlt::engine {

ToolkitOutputLog::ToolkitOutputLog(Engine& e)
    : e_(e), sink_([this](std::string_view text) { take(text); }) {}

ToolkitOutputLog::~ToolkitOutputLog() {
  if (!partial_.empty()) e_.files.write(e_.io_units.output, partial_);
}

void ToolkitOutputLog::take(std::string_view text) {
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    // Joins text left from an earlier call: "ab", then "c\nd", writes "abc" and keeps "d".
    partial_.append(text.substr(0, end));
    e_.files.write(e_.io_units.output, partial_);
    partial_.clear();
    text.remove_prefix(end + 1);
  }
  partial_.append(text);
}

}  // namespace vlt::engine
