/*
 * Writes heading blocks and refusals to the log. A refusal only raises the abort flag and returns,
 * so the caller carries on and later messages can still follow.
 */
#include "engine/setup/log_listing.h"

#include "engine/setup/engine_context.h"

namespace vlt::engine {

void writeHeading(Engine& e, std::string_view title, std::string_view columns) {
  const int log = e.io_units.output;
  e.files.write(log, "");
  e.files.write(log, title);
  e.files.write(log, "");
  e.files.write(log, columns);
  e.files.write(log, "");
}

void reportAndAbort(Engine& e, std::string_view message) {
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, message);
  e.output_switches.abort = 1;
}

}  // namespace vlt::engine
