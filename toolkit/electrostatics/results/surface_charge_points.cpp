// Induced surface charge at the dielectric boundary nodes, and the Coulomb
// potential of the atoms at the boundary points.
// Entries and charge nodes are checked against the grid: an entry whose
// node is not interior gets charge 0, so no neighbour is read off the grid.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/electrostatics/results/surface_charge_points.h"
#include "toolkit/electrostatics/solver/boundary_point_positions.h"
#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {
namespace {

// 3 / (2 pi), which is 6 / (4 pi): the factor of Gauss's law for the six faces around a node once
// the neighbours are written as their mean.
constexpr float kThreeOverTwoPi = 0.4774648293F;
// Added to the squared distance, so a point exactly on an atom gets a finite potential, about
// 3.2e5 times the atom's strength, instead of a division by zero.
constexpr float kSoftening = 1e-11F;

// The range is checked first, on the 64-bit index, because grid_position takes an int. An interior
// node has all six neighbours on the grid, which neighbour_mean_term relies on.
bool interior_node(std::int64_t index, const plain_grid& grid) {
  const std::int64_t nodes = grid_node_count(grid);
  if (index < 0 || index >= nodes) return false;
  const GridPosition p = grid_position(static_cast<int>(index), grid.nx, grid.ny);
  return p.x >= 1 && p.x <= grid.nx - 2 && p.y >= 1 && p.y <= grid.ny - 2 && p.z >= 1 && p.z <= grid.nz - 2;
}

// Stops at the first axis that differs, so one message is printed even when several disagree.
bool same_dimensions(const dielectric_boundary_list& boundary, const plain_grid& grid) {
  if (boundary.nx != grid.nx) {
    vq_printf(0, "x dimension of grid and surface points did not agree!\n");
    return false;
  }
  if (boundary.ny != grid.ny) {
    vq_printf(0, "y dimension of grid and surface points did not agree!\n");
    return false;
  }
  if (boundary.nz != grid.nz) {
    vq_printf(0, "z dimension of grid and surface points did not agree!\n");
    return false;
  }
  return true;
}

// The negated mean of the six neighbours; adding the node's own value later gives the difference
// from the mean. The offsets reach one plane either way, so n must be an interior node.
float neighbour_mean_term(const float* phi, std::int64_t n, const plain_grid& grid) {
  const std::int64_t row = grid.nx;
  const std::int64_t plane = static_cast<std::int64_t>(grid.nx) * grid.ny;
  return -kOneSixth * (phi[n + 1] + phi[n - 1] + phi[n + row] + phi[n - row] + phi[n + plane] + phi[n - plane]);
}

}  // namespace
}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Each charge comes out as s * (phi at the node - mean of its neighbours) less the fixed charge on
// that node. The grid struct is a copy, but its values pointer is the caller's, so changes to phi
// are seen outside.
void surface_charge_from_potential(plain_grid potential, dielectric_boundary_list boundary, float* charges_out,
                                   plain_grid /*unused*/, grid_charge_list charges, int write_back) {
  if (!tk::same_dimensions(boundary, potential)) return;
  const int count = tk::readable_entry_count(boundary.count, boundary.entries);
  float* phi = potential.values;
  if (phi == nullptr || charges_out == nullptr) return;
  const std::int64_t nodes = tk::grid_node_count(potential);

  const float s = potential.spacing * tk::kThreeOverTwoPi * boundary.inner_dielectric / tk::kCoulombFactor;
  // Fixed charges are subtracted in units of potential; the final multiplication by s turns k *
  // charge back into the charge itself.
  const float k = 1.0F / s;
  std::vector<char> inside(static_cast<std::size_t>(count));
  // The neighbour means have to be finished before any charge is taken off phi; otherwise a
  // boundary node beside a charged node would see a changed potential.
  for (int i = 0; i < count; ++i) {
    const std::int64_t n = boundary.entries[i].index;
    inside[static_cast<std::size_t>(i)] = tk::interior_node(n, potential) ? 1 : 0;
    charges_out[i] = inside[static_cast<std::size_t>(i)] != 0 ? tk::neighbour_mean_term(phi, n, potential) : 0.0F;
  }

  // Take the fixed charge off its node while the node's own value is added;
  // the original values are put back exactly afterwards.
  const int charge_count = tk::readable_entry_count(charges.count, charges.entries);
  // One saved value per list entry, not per node, so that several charges may share a node.
  std::vector<float> saved(static_cast<std::size_t>(charge_count));
  for (int c = 0; c < charge_count; ++c) {
    const std::int64_t m = charges.entries[c].index;
    if (m < 0 || m >= nodes) continue;
    saved[static_cast<std::size_t>(c)] = phi[m];
    phi[m] -= k * charges.entries[c].charge;
  }
  for (int i = 0; i < count; ++i)
    if (inside[static_cast<std::size_t>(i)] != 0) charges_out[i] += phi[boundary.entries[i].index];
  // Runs backwards because of shared nodes. If phi is 5 and two entries take off 1 and 2, the
  // saved values are 5 and 4; restoring in reverse ends at 5, while going forwards would leave 4.
  for (int c = charge_count - 1; c >= 0; --c) {
    const std::int64_t m = charges.entries[c].index;
    if (m >= 0 && m < nodes) phi[m] = saved[static_cast<std::size_t>(c)];
  }
  for (int i = 0; i < count; ++i) charges_out[i] = s * charges_out[i];

  // phi holds its original values again at this point, so without write_back the caller's
  // potential is unchanged.
  if (write_back == 0) return;
  for (std::int64_t n = 0; n < nodes; ++n) phi[n] = 0.0F;
  for (int i = 0; i < count; ++i)
    if (inside[static_cast<std::size_t>(i)] != 0) phi[boundary.entries[i].index] = charges_out[i];
}

// Adds to potentials, so the caller must set them before the first call and can gather several
// groups of atoms. points holds packed x, y, z triples, and dielectric must not be 0.
void coulomb_potential_at_points(const float* points, float* potentials, int point_count,
                                 const pdb_atom_record* atoms, const float* charges, int atom_count,
                                 float dielectric) {
  if (points == nullptr || potentials == nullptr || atoms == nullptr || charges == nullptr) return;
  for (int a = 0; a < atom_count; ++a) {
    // Atoms form the outer loop so that one without charge is skipped for all points at once.
    if (charges[a] == 0.0F) continue;
    const float strength = charges[a] * tk::kCoulombFactor / dielectric;
    for (int p = 0; p < point_count; ++p) {
      const float* point = points + 3 * static_cast<std::size_t>(p);
      const float dx = point[0] - atoms[a].x;
      const float dy = point[1] - atoms[a].y;
      const float dz = point[2] - atoms[a].z;
      const float r2 = dx * dx + dy * dy + dz * dz + tk::kSoftening;
      potentials[p] += strength / std::sqrt(r2);
    }
  }
}
