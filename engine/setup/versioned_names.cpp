/*
 * Probes for numbered siblings of a file name, scans the record units for one not open, and splits
 * the clock into local date fields. The name search rewrites the caller's filename but holds no
 * claim on the result, which stands only until a file appears or goes. The unit search likewise
 * reserves nothing: a second call before the unit is opened returns the same one.
 */
#include "engine/setup/versioned_names.h"

#include <ctime>
#include <string>
#include <utility>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_files.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

std::string versionName(std::string_view base, long long number) {
  std::string name(base);
  name += '_';
  name += std::to_string(number);
  return name;
}

}  // namespace

void version(FixedText<kFileNameLength>& filename, std::span<char> status) {
  lowcase(status);
  const std::string_view word(status.data(), static_cast<std::size_t>(trimtext({status.data(), status.size()})));
  const bool want_old = word == "old";
  if (!want_old && word != "new") return;

  const std::string_view base = filename.view().substr(0, static_cast<std::size_t>(trimtext(filename.view())));
  if (base.empty() || !RecordFiles::exists(base)) return;

  std::string last_existing(base);
  // With name, name_2 and name_4 present the search stops at the gap: "old" gives name_2 and "new"
  // gives name_3.
  for (long long number = 2;; ++number) {
    std::string candidate = versionName(base, number);
    if (!RecordFiles::exists(candidate)) {
      filename.assign(want_old ? last_existing : candidate);
      return;
    }
    last_existing = std::move(candidate);
  }
}

void version(FixedText<kFileNameLength>& filename, std::string_view status) {
  // The span overload lower-cases its status in place, so a literal needs a writable copy.
  std::string copy(status);
  version(filename, std::span<char>(copy));
}

int freeunit(Engine& e) {
  for (int unit = kFirstUnit; unit <= kLastUnit; ++unit) {
    if (unit == e.io_units.input || unit == e.io_units.output) continue;
    if (!e.files.isOpen(unit)) return unit;
  }
  e.files.write(e.io_units.output, " FREEUNIT  --  No Input/Output Unit is Available");
  fatal(e);
}

// One reading of the clock serves both the date and the time of day, so
// they cannot straddle midnight.
void calendar(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 124 becomes 2024 and then 24.
  year = (local.tm_year + 1900) % 100;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
}

}  // namespace vlt::engine
