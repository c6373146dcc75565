#include "engine/dynamics/multicanonical.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

constexpr double kGasConstant = 0.00198717623;  // kcal/mol/K
constexpr std::size_t kRecordWidth = 256;
constexpr std::size_t kReportedNameWidth = 80;  // the failure message pads the name to this

// As wide as the engine's file names: a name taken from a key line is never cut.
using ConfigName = FixedText<kFileNameLength>;

std::string_view reportedName(const ConfigName& name) {
  return name.view().substr(0, std::max(kReportedNameWidth, name.trimmed().size()));
}

// One value, sought from the next line on; anything after it on its line
// is ignored. False when the file ends first or the value is no number.
bool readValue(Engine& e, int unit, double& value) {
  std::string record;
  while (e.files.read(unit, record, kRecordWidth) == ReadResult::ok) {
    FreeFormat input(record);
    if (!input.present()) continue;
    return input.read(value);
  }
  return false;
}

bool readWindow(Engine& e, int unit) {
  McanonSettings& m = e.mcanon_settings;
  for (double* value : {&m.emin, &m.emax, &m.c[0], &m.c[1], &m.c[2], &m.c[3]}) {
    if (!readValue(e, unit, *value)) return false;
  }
  return true;
}

void reportFailure(Engine& e, const ConfigName& name) {
  const int log = e.io_units.output;
  e.files.write(log, "");
  e.files.write(log, Record().a(" KMCANON -- Error Reading Config File: ").a(reportedName(name)).str());
  e.files.write(log, "");
}

void reportSuccess(Engine& e) {
  const McanonSettings& m = e.mcanon_settings;
  const int log = e.io_units.output;
  e.files.write(log, "");
  e.files.write(log, " Using Multicanonical Ensemble Dynamics ");
  e.files.write(log, Record().a(" MCEMIN = ").f(m.emin, 24, 16).a(" MCEMAX = ").f(m.emax, 24, 16).str());
  e.files.write(log, "");
}

double cubic(const McanonSettings& m, double energy) {
  return m.c[0] + energy * (m.c[1] + energy * (m.c[2] + energy * m.c[3]));
}

double cubicSlope(const McanonSettings& m, double energy) {
  return m.c[1] + energy * (2.0 * m.c[2] + energy * 3.0 * m.c[3]);
}

double thermalEnergy(const Engine& e) { return kGasConstant * e.bath_settings.target_temperature; }

// The edge whose straight line continues the window, or none inside it.
// Below MCEMIN is tested first, so a window with MCEMIN above MCEMAX has
// no cubic range.
const double* edgeFor(const McanonSettings& m, double energy) {
  if (energy < m.emin) return &m.emin;
  if (energy > m.emax) return &m.emax;
  return nullptr;
}

}  // namespace

void kmcanon(Engine& e) {
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const auto& line = e.key_lines.lines[static_cast<std::size_t>(k)];
    const KeywordLine keyword(line);
    if (!keyword.is("MULTICANONICAL ")) continue;
    ConfigName name;
    int next = keyword.next;
    gettext(line.view(), name.chars, next);
    initmcanon(e, name.view());
  }
}

void initmcanon(Engine& e, std::string_view file_name) {
  const ConfigName name(file_name);
  McanonSettings& m = e.mcanon_settings;
  m.on = 0;
  const int unit = freeunit(e);
  bool read = e.files.open(unit, name.trimmed(), FileStatus::old_file);
  if (read) {
    read = readWindow(e, unit);
    e.files.close(unit);
  }
  if (!read) {
    reportFailure(e, name);
    return;
  }
  reportSuccess(e);
  m.on = 1;
}

double mcanon_energy(const Engine& e, double energy) {
  const McanonSettings& m = e.mcanon_settings;
  const double rt = thermalEnergy(e);
  const double* edge = edgeFor(m, energy);
  if (edge == nullptr) return rt * cubic(m, energy);
  return rt * cubic(m, *edge) + rt * cubicSlope(m, *edge) * (energy - *edge);
}

double mcanon_slope(const Engine& e, double energy) {
  const McanonSettings& m = e.mcanon_settings;
  const double* edge = edgeFor(m, energy);
  return thermalEnergy(e) * cubicSlope(m, edge == nullptr ? energy : *edge);
}

}  // namespace vlt::engine
