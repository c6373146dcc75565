// The lattice Coulomb energy of a grid charge list on its own nodes: every
// pair takes the octant table at its node offset, or 560.737/|d| beyond the
// table's reach; each entry's extra[0] collects its potential.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {
namespace {

// Sums directly over all pairs, so the cost grows with the square of the list length. Linear grid
// indices are first decoded into a scratch array of node triples; each pair is then visited once
// and feeds both entries' potentials and the energy. Sums stay in table units until the final
// scaling by spacing and dielectric.
constexpr long long kOctantReachSquared = 1024;


float pair_weight(const std::int32_t* a, const std::int32_t* b, const std::vector<float>& octant, int& beyond) {
  const long long dx = std::llabs(static_cast<long long>(b[0]) - a[0]);
  const long long dy = std::llabs(static_cast<long long>(b[1]) - a[1]);
  const long long dz = std::llabs(static_cast<long long>(b[2]) - a[2]);
  const long long d2 = dx * dx + dy * dy + dz * dz;
  // Below 1024 each offset is at most 31, inside the table's 0..32 side. An offset of (32, 0, 0)
  // already takes the formula, 560.737 / 32 = 17.52.
  if (d2 >= kOctantReachSquared) {
    ++beyond;
    return kCoulombFactor / std::sqrt(static_cast<float>(d2));
  }
  return octant[static_cast<std::size_t>(dx + kLookupSide * dy + kLookupSide * kLookupSide * dz)];
}

}  // namespace
}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int grid_charge_lookup_energy(int handle, grid_charge_list list, float* energy, float spacing, float dielectric) {
  std::fputs("unpack\n", stdout);
  // Must run before octant[0] is read, as the table is filled only by unpacking.
  tk::ensure_lookup_unpacked(handle);
  const int n = (list.entries == nullptr || list.count < 0) ? 0 : list.count;
  std::int32_t* qgp = n == 0 ? nullptr : static_cast<std::int32_t*>(malloc_Z_array(handle, 3 * n, 4, "qgp", nullptr));
  for (int i = 0; i < n; ++i) {
    std::int32_t* xyz = qgp + 3 * static_cast<std::size_t>(i);
    grid_index_to_xyz(list.entries[i].index, list.nx, list.ny, &xyz[0], &xyz[1], &xyz[2], 0);
    list.entries[i].extra[0] = 0.0F;
  }
  vq_printf(handle, "number of grid charges= %d\n", n);

  const std::vector<float>& octant = tk::electrostatics_state().lookup_tables.octant;
  const float self = octant[0];
  int beyond = 0;
  float total = 0.0F;
  for (int i = 0; i < n; ++i) {
    grid_charge_entry& a = list.entries[i];
    // The potential takes the whole self term but the energy half, so the energy is half the sum
    // of charge times potential. Charges 2 and 3 with pair weight w give 6.5 self + 6 w.
    a.extra[0] += self * a.charge;
    float t = a.charge * self / 2.0F;
    for (int j = i + 1; j < n; ++j) {
      grid_charge_entry& b = list.entries[j];
      const float w = tk::pair_weight(qgp + 3 * static_cast<std::size_t>(i), qgp + 3 * static_cast<std::size_t>(j),
                                      octant, beyond);
      a.extra[0] += w * b.charge;
      b.extra[0] += w * a.charge;
      t += w * b.charge;
    }
    total += t * a.charge;
  }

  const float c = 1.0F / (spacing * dielectric);
  *energy = total * c;
  for (int i = 0; i < n; ++i) list.entries[i].extra[0] *= c;
  // Widened before multiplying: 100000 charges make 4999950000 pairs, beyond 32 bits.
  const long long pairs = (static_cast<long long>(n) * n - n) / 2;
  vq_printf(handle, "%lld pairs,%d beyond lookup\n", pairs, beyond);
  if (qgp != nullptr) free_Z_array(handle, qgp);
  return 1;
}
