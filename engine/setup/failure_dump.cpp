/*
 * Saves the current structure under a fresh version of the error name, leaving the file empty when
 * no coordinates are held yet.
 */
#include "engine/setup/failure_dump.h"

#include <string>
#include <string_view>

#include "engine/setup/coordinate_file.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

bool hasCoordinates(const RunSwitches& run) {
  const std::string_view type = run.coordinate_type.trimmed();
  return type == "cartesian" || type == "rigidbody";
}

}  // namespace

void prterr(Engine& e) {
  const int unit = freeunit(e);
  FixedText<kFileNameLength> name(std::string(e.file_names.base()) + ".err");
  version(name, "new");
  e.files.open(unit, name.view(), FileStatus::new_file);
  // Passing the open unit makes the writer use this file instead of opening its own.
  if (hasCoordinates(e.run_switches)) prtxyz(e, unit);
  e.files.close(unit);
}

}  // namespace vlt::engine
