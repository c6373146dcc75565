/*
 * Turns the key text into the distances at which non-bonded interactions end and begin to taper.
 * Defaults are set first, then the key lines are applied in order, then water values that were not
 * given are filled from the van der Waals ones and the limits are checked against each other.
 * Tapers stay fractions until after that filling, which relies on it. The box flag and the key
 * lines must be in place beforehand, since the defaults depend on the first.
 */
#include "engine/setup/cutoffs.h"

#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

constexpr std::size_t kKeywordLength = 20;
constexpr double kNoCutoff = 1.0e12;
constexpr double kBoxCutoff = 9.0;

// The water values start at -1.0 to mean not given, which cutoffs later tests with a comparison
// below zero; a given zero therefore counts as a setting.
void setDefaults(CutoffSettings& s, int use_box) {
  const double cutoff = use_box != 0 ? kBoxCutoff : kNoCutoff;
  s.vdw_cutoff = s.charge_cutoff = s.dipole_cutoff = s.mpole_cutoff = s.ewald_cutoff = cutoff;
  s.vdw_taper = 0.9;
  s.charge_taper = 0.65;
  s.dipole_taper = 0.75;
  s.mpole_taper = 0.75;
  s.neighbor_cutoff = 0.0;
  s.neighbor_frequency = 0;
  s.use_lights = s.use_ewald = s.use_neighbor_list = s.use_long_range = s.use_anti_taper = 0;
  s.water_taper = s.water_cutoff = s.water_neighbor_cutoff = -1.0;
}

template <typename Value>
bool readValue(std::string_view rest, Value& value) {
  FreeFormat input(rest);
  return input.present() && input.read(value);
}

// Reads into a local first, so a missing or unreadable number leaves the fields at their earlier
// values.
template <typename... Fields>
void setAll(std::string_view rest, Fields&... fields) {
  double value = 0;
  if (readValue(rest, value)) ((fields = value), ...);
}

void setInteger(std::string_view rest, int& field) {
  int value = 0;
  if (readValue(rest, value)) field = value;
}

// The last line to set a field wins: VDW-CUTOFF 8 followed by CUTOFF 10 gives 10, the reverse
// order gives 8. TRUNCATE is only noted here and acted on once the tapers are final.
void applyCutoffKeyword(Engine& e, const FixedText<kKeyLineLength>& line, bool& truncate) {
  CutoffSettings& s = e.cutoff_settings;
  const KeywordLine keyword(line);
  const std::string_view rest = keyword.rest;
  const auto is = [&keyword](std::string_view name) { return keyword.is(name); };
  if (is("EWALD ")) {
    s.use_ewald = 1;
  } else if (is("EWALD-CUTOFF ")) {
    setAll(rest, s.ewald_cutoff);
  } else if (is("TRUNCATE ")) {
    truncate = true;
  } else if (is("LIGHTS ")) {
    s.use_lights = 1;
  } else if (is("HESS-CUTOFF ")) {
    setAll(rest, e.hessian_cutoff.cutoff);
  } else if (is("CUTOFF ")) {
    setAll(rest, s.vdw_cutoff, s.charge_cutoff, s.dipole_cutoff, s.mpole_cutoff, s.ewald_cutoff);
  } else if (is("VDW-CUTOFF ")) {
    setAll(rest, s.vdw_cutoff);
  } else if (is("CHG-CUTOFF ")) {
    setAll(rest, s.charge_cutoff);
  } else if (is("DPL-CUTOFF ")) {
    setAll(rest, s.dipole_cutoff);
  } else if (is("MPOLE-CUTOFF ")) {
    setAll(rest, s.mpole_cutoff);
  } else if (is("WATER-CUTOFF ")) {
    setAll(rest, s.water_cutoff);
  } else if (is("NEIGHBOR-LIST ")) {
    s.use_neighbor_list = 1;
  } else if (is("NEIGHBOR-FREQ ")) {
    setInteger(rest, s.neighbor_frequency);
  } else if (is("NEIGHBOR-CUT ")) {
    setAll(rest, s.neighbor_cutoff);
  } else if (is("NEIGHBOR-WATER-CUT ")) {
    setAll(rest, s.water_neighbor_cutoff);
  } else if (is("TAPER ")) {
    setAll(rest, s.vdw_taper, s.charge_taper, s.dipole_taper, s.mpole_taper);
  } else if (is("VDW-TAPER ")) {
    setAll(rest, s.vdw_taper);
  } else if (is("CHG-TAPER ")) {
    setAll(rest, s.charge_taper);
  } else if (is("DPL-TAPER ")) {
    setAll(rest, s.dipole_taper);
  } else if (is("MPOLE-TAPER ")) {
    setAll(rest, s.mpole_taper);
  } else if (is("WATER-TAPER ")) {
    setAll(rest, s.water_taper);
  } else if (is("LONG-RANGE-VDW ")) {
    // The switch goes on even when no number follows; the integer then keeps the value it had.
    s.use_long_range = 1;
    setInteger(rest, s.long_range_integer);
  } else if (is("ANTI-TAPER-VDW ")) {
    s.use_anti_taper = 1;
    setInteger(rest, s.anti_taper_integer);
  }
}

[[noreturn]] void stop(Engine& e, std::string_view message) { fatalWith(e, message); }

// Runs after the water cutoff has been filled in. Equal values pass. The neighbour limits apply
// even with the neighbour list off, so a neighbour cutoff left at 0.0 against a water cutoff of
// 9.0 ends in the stop.
void checkWaterCutoffs(Engine& e) {
  CutoffSettings& s = e.cutoff_settings;
  if (s.water_neighbor_cutoff < 0.0) s.water_neighbor_cutoff = s.neighbor_cutoff;
  if (s.water_cutoff > s.vdw_cutoff || s.water_cutoff > s.charge_cutoff) {
    stop(e, " CUTOFFS  --  water cutoffs must be smaller than other cutoffs");
  }
  if (s.water_neighbor_cutoff > s.neighbor_cutoff || s.water_neighbor_cutoff < s.water_cutoff) {
    stop(e,
         " CUTOFFS  --  neighborlist cutoffs (water) must be greater than potential cutoffs,"
         " and less than standard neigborlist cutoffs.");
  }
}

void taperToDistance(double& taper, double cutoff) {
  if (taper < 1.0) taper *= cutoff;
}

}  // namespace

void cutoffs(Engine& e) {
  CutoffSettings& s = e.cutoff_settings;
  setDefaults(s, e.periodic_box.use_box);
  bool truncate = false;
  for (int i = 1; i <= e.key_lines.count; ++i) {
    applyCutoffKeyword(e, e.key_lines.lines[static_cast<std::size_t>(i)], truncate);
  }
  // The neighbour cutoff defaults to 0.0, so turning the list on without giving a larger one stops
  // the run.
  if (s.use_neighbor_list != 0 && (s.neighbor_cutoff <= s.vdw_cutoff || s.neighbor_cutoff <= s.charge_cutoff)) {
    stop(e, " CUTOFFS  --  neighborlist cutoffs must be greater than potential cutoffs");
  }
  // Must precede the conversion below: the water taper has to inherit the van der Waals fraction,
  // not its distance. With a water cutoff of 7.0, the inherited 0.9 then gives 6.3.
  if (s.water_cutoff < 0.0) s.water_cutoff = s.vdw_cutoff;
  if (s.water_taper < 0.0) s.water_taper = s.vdw_taper;
  if (e.mutation_ranges.fast_water != 0) checkWaterCutoffs(e);
  taperToDistance(s.vdw_taper, s.vdw_cutoff);
  taperToDistance(s.charge_taper, s.charge_cutoff);
  taperToDistance(s.dipole_taper, s.dipole_cutoff);
  taperToDistance(s.mpole_taper, s.mpole_cutoff);
  taperToDistance(s.water_taper, s.water_cutoff);
  // Comes last so that it overrides tapers given by key lines, wherever TRUNCATE stood among them.
  if (truncate) {
    s.vdw_taper = s.charge_taper = s.dipole_taper = s.mpole_taper = s.water_taper = kNoCutoff;
  }
}

}  // namespace vlt::engine
