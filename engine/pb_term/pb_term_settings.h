#pragma once
// The settings of the Poisson-Boltzmann and surface-area term, read afresh
// from the key lines at every evaluation. Values the term passes to the
// toolkit only when a key gave them are kept as optionals.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct PbTermSettings {
  std::optional<double> grid_spacing;         // Angstrom
  // The key that gave grid_spacing ("QEL_GRIDSPACING" or "QEL_GRIDSCALE")
  // and the value read from it, for the messages about the grid.
  std::string_view grid_keyword;
  double grid_key_value = 0.0;
  std::optional<double> inner_dielectric;
  std::optional<double> outer_dielectric;
  std::optional<std::string> boundary;        // "full coulombic" or "dipolar"
  bool standard_status = false;               // solver verbosity "standard", else "silent"
  bool area_tension_given = false;
  double area_tension = 0.025;                // kcal/mol per square Angstrom
  double convergence = 0.05;                  // kT
  int tessellation = 1;
  int lookup = 0;
};

// warnings receives the lines the term writes to the log about its keys:
// a grid given both as spacing and as scale, and values ignored because
// they are unreadable or not above 0 (a grid or a dielectric of 0 would
// divide by zero in the solver).
PbTermSettings readPbTermSettings(const KeyLines& keys, std::vector<std::string>& warnings);

}  // namespace vlt::engine
