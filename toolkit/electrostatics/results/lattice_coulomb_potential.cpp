// The uniform-medium potential of a grid charge list at one node, the part
// of the grid solution that the linear reaction-field gradient removes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/results/grid_forces.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"

namespace tk = vlt::toolkit;

namespace {

// Offsets with |d|^2 below this lie inside the octant table (each |d| <= 31).
constexpr long double kTableReach = 1024.0L;

}  // namespace

double lattice_coulomb_potential_at_node(int i, int j, int k, grid_charge_list list) {
  if (list.count <= 0 || list.entries == nullptr || list.nx <= 0 || list.ny <= 0) return 0.0;
  tk::ElectrostaticsState& state = tk::electrostatics_state();
  if (state.lookup_tables.unpacked == 0) tk::ensure_lookup_unpacked(0);
  const std::vector<float>& octant = state.lookup_tables.octant;
  const std::int64_t plane = static_cast<std::int64_t>(list.nx) * list.ny;
  long double sum = 0.0L;
  for (const grid_charge_entry& entry : std::span(list.entries, static_cast<std::size_t>(list.count))) {
    // Any index gives offsets; only those inside the table's reach read it.
    const std::int64_t index = entry.index;
    const std::int64_t ke = index / plane;
    const std::int64_t je = (index - ke * plane) / list.nx;
    const std::int64_t ie = index - ke * plane - je * list.nx;
    const std::int64_t dx = std::abs(i - ie);
    const std::int64_t dy = std::abs(j - je);
    const std::int64_t dz = std::abs(k - ke);
    // In floating point, so no offset can overflow; exact for the table's reach.
    const long double d2 = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy +
                           static_cast<long double>(dz) * dz;
    if (d2 >= kTableReach) {
      sum += static_cast<long double>(entry.charge) * tk::kCoulombFactor / std::sqrt(d2);
    } else {
      sum += static_cast<long double>(entry.charge) *
             octant[static_cast<std::size_t>(dx + tk::kLookupSide * dy + tk::kLookupSide * tk::kLookupSide * dz)];
    }
  }
  return static_cast<double>(sum);
}
