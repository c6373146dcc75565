// The uniform-dielectric reference energies: pairs inside the look-up radius
// take the lattice value of their placed charges, pairs beyond it 1/r. The
// radius is 10 spacings where forces are wanted and 14 elsewhere; both keep
// a pair's node offsets, stencil included, within the centred table.

#include <cmath>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup_pairs.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {
namespace {

constexpr float kForceRadiusSteps = 10.0F;
// At most 14 spacings apart means at most 14 nodes on an axis, and two quadratic stencils reaching
// -1 to 1 add 2 more: 16, the last offset of the centred table. A larger radius would read outside
// it.
constexpr float kEnergyRadiusSteps = 14.0F;
// The square of kEnergyRadiusSteps; lattice_sum_of_atom tests this one and lookup_cross_energy the
// other, so both must change together.
constexpr float kEnergyRadiusSquaredSteps = 196.0F;

int checked_count(const pdb_atom_record* atoms, const float* charges, int n) {
  return (atoms == nullptr || charges == nullptr || n < 0) ? 0 : n;
}

float squared_distance(const pdb_atom_record& a, const pdb_atom_record& b, float d[3]) {
  d[0] = b.x - a.x;
  d[1] = b.y - a.y;
  d[2] = b.z - a.z;
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The placement arrays of one call, freed when the call ends.
class PlacedAtoms {
 public:
  PlacedAtoms(int handle, const pdb_atom_record* atoms, int n, const float* charges, plain_grid grid, int kind)
      : handle_(handle) {
    interpolate_at_atoms(handle, atoms, n, charges, grid, kind, &weights_, &nodes_);
    placement_.weights = weights_;
    placement_.nodes = nodes_;
    placement_.quadratic = placement_is_quadratic(kind);
    // block() strides by this size, so it must equal the number of weights per atom that the kind
    // produces.
    placement_.stencil_size = placement_.quadratic ? 27 : 8;
    placement_.atom_count = n;
  }
  ~PlacedAtoms() {
    free_Z_array(handle_, weights_);
    free_Z_array(handle_, nodes_);
  }
  // A copy would free the same two arrays again.
  PlacedAtoms(const PlacedAtoms&) = delete;
  PlacedAtoms& operator=(const PlacedAtoms&) = delete;

  const AtomPlacement& placement() const { return placement_; }
  bool ready() const { return weights_ != nullptr && nodes_ != nullptr; }

 private:
  int handle_;
  float* weights_ = nullptr;
  std::int32_t* nodes_ = nullptr;
  AtomPlacement placement_;
};

struct PotentialAndGradient {
  float potential = 0.0F;
  float gradient[3] = {0.0F, 0.0F, 0.0F};
};

// Sums over every charged j, i itself included, so each pair is met from both ends and the caller
// halves the energy. The sums leave out charges[i], the Coulomb factor and the dielectric.
PotentialAndGradient lattice_terms_of_atom(const AtomPlacement& placed, const pdb_atom_record* atoms,
                                           const float* charges, int n, int i, float h) {
  PotentialAndGradient sum;
  const float radius = kForceRadiusSteps * h;
  const float cutoff = radius * radius;
  const float lattice = kCoulombFactor * h;
  // Derivative weights are per grid step, so their sum needs one more division by h to be per unit
  // length.
  const float lattice_slope = kCoulombFactor * h * h;
  for (int j = 0; j < n; ++j) {
    const float qj = charges[j];
    if (qj == 0.0F) continue;
    float d[3];
    const float r2 = squared_distance(atoms[i], atoms[j], d);
    if (r2 > cutoff) {
      // The index is r2 rounded to the nearest integer, 130.7 giving 131. Converting a float
      // beyond the int range is undefined, so huge values take the count itself, which selects the
      // exact root.
      const int m = r2 + 0.5F > 1.0e9F ? kInverseSqrtCount : static_cast<int>(r2 + 0.5F);
      const float w = m >= kInverseSqrtCount ? 1.0F / std::sqrt(r2) : newton_inverse_distance(r2, m);
      sum.potential += qj * w;
      // With w = 1/r this adds qj d / r^3, the gradient of qj / r as atom i moves.
      for (int axis = 0; axis < 3; ++axis) sum.gradient[axis] += qj * w * w * w * d[axis];
      continue;
    }
    const float* wj = placed.block(0, j);
    sum.potential += qj * stencil_pair_sum(placed, placed.block(0, i), i, wj, j) / lattice;
    // Blocks 1 to 3 are atom i's derivatives along x, y and z; atom j keeps its plain weights
    // because only i moves.
    for (int axis = 0; axis < 3; ++axis)
      sum.gradient[axis] += qj * stencil_pair_sum(placed, placed.block(axis + 1, i), i, wj, j) / lattice_slope;
  }
  return sum;
}

// s_i of the 14-spacing sum, in 1/grid steps: pairs j >= i, the self term halved.
float lattice_sum_of_atom(const AtomPlacement& placed, const pdb_atom_record* atoms, const float* charges, int n,
                          int i, float h) {
  float s = 0.0F;
  // Starting at i takes each pair once, so the caller does not halve its total.
  for (int j = i; j < n; ++j) {
    const float qj = charges[j];
    if (qj == 0.0F) continue;
    float d[3];
    // Distances are in grid steps here: at h = 0.5 a distance of 7.5 is 15 steps, so f = 225
    // exceeds 196 and qj / 15 is added. The caller's division by h makes that qj / 7.5.
    const float f = squared_distance(atoms[i], atoms[j], d) / (h * h);
    if (f > kEnergyRadiusSquaredSteps) {
      const int m = f + 0.5F > 1.0e9F ? kInverseSqrtCount : static_cast<int>(f + 0.5F);
      s += qj * (m >= kInverseSqrtCount ? 1.0F / std::sqrt(f) : newton_inverse_distance(f, m));
      continue;
    }
    const float value = qj * stencil_pair_sum(placed, placed.block(0, i), i, placed.block(0, j), j) / kCoulombFactor;
    s += j == i ? value / 2.0F : value;
  }
  return s;
}

}  // namespace
}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The result is 1 on every path; a call that stops early has still replaced *forces and set the
// energy to 0.
int lookup_energy_and_forces(int handle, const pdb_atom_record* atoms, int n, const float* charges, float dielectric,
                             plain_grid grid, int kind, float** forces, float* energy) {
  const int count = tk::checked_count(atoms, charges, n);
  auto* force = static_cast<float*>(calloc_Z_array(handle, 3 * count, 4, "force", *forces));
  *forces = force;
  *energy = 0.0F;
  const float h = grid.spacing;
  // The negated test turns away a NaN spacing as well as zero and negative ones.
  if (force == nullptr || count == 0 || !(h > 0.0F)) return 1;
  const int placement_kind =
      tk::placement_is_quadratic(kind) ? kPlacementQuadraticDerivatives : kPlacementLinearDerivatives;
  const tk::PlacedAtoms placed(handle, atoms, count, charges, grid, placement_kind);
  tk::ensure_lookup_unpacked(handle);
  if (!placed.ready()) return 1;

  const float factor = tk::kCoulombFactor / dielectric;
  float total = 0.0F;
  for (int i = 0; i < count; ++i) {
    if (charges[i] == 0.0F) continue;
    const tk::PotentialAndGradient terms =
        tk::lattice_terms_of_atom(placed.placement(), atoms, charges, count, i, h);
    for (int axis = 0; axis < 3; ++axis)
      force[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(axis)] =
          factor * charges[i] * terms.gradient[axis];
    // The pair (0, 1) enters at i = 0 and again at i = 1, but a self term only once. Halving the
    // total leaves whole pairs and half self terms, as in lookup_uniform_energy.
    total += factor * charges[i] * terms.potential;
  }
  *energy = total / 2.0F;
  return 1;
}

// A pair between 10 and 14 spacings apart takes its lattice value here but 1/r in
// lookup_energy_and_forces, so the two energies can differ slightly.
int lookup_uniform_energy(int handle, const pdb_atom_record* atoms, int n, const float* charges, float dielectric,
                          plain_grid grid, int kind, float* energy) {
  const int count = tk::checked_count(atoms, charges, n);
  *energy = 0.0F;
  const float h = grid.spacing;
  if (count == 0 || !(h > 0.0F)) return 1;
  const int placement_kind = tk::placement_is_quadratic(kind) ? kPlacementQuadratic : kPlacementLinear;
  const tk::PlacedAtoms placed(handle, atoms, count, charges, grid, placement_kind);
  tk::ensure_lookup_unpacked(handle);
  if (!placed.ready()) return 1;

  float total = 0.0F;
  for (int i = 0; i < count; ++i) {
    if (charges[i] == 0.0F) continue;
    total += tk::lattice_sum_of_atom(placed.placement(), atoms, charges, count, i, h) * charges[i] / h;
  }
  *energy = tk::kCoulombFactor * total / dielectric;
  return 1;
}

// Subtracts each charged atom's own lattice potential from the caller's array in place; an early
// return leaves the array unchanged.
int lookup_self_potential_correction(int handle, const pdb_atom_record* atoms, int n, const float* charges,
                                     float dielectric, plain_grid grid, int kind, float* potentials) {
  const int count = tk::checked_count(atoms, charges, n);
  const float h = grid.spacing;
  if (count == 0 || potentials == nullptr || !(h > 0.0F)) return 1;
  const int placement_kind = tk::placement_is_quadratic(kind) ? kPlacementQuadratic : kPlacementLinear;
  const tk::PlacedAtoms placed(handle, atoms, count, charges, grid, placement_kind);
  tk::ensure_lookup_unpacked(handle);
  if (!placed.ready()) return 1;
  const tk::AtomPlacement& p = placed.placement();
  for (int i = 0; i < count; ++i) {
    if (charges[i] == 0.0F) continue;
    // The stencil sum already contains the Coulomb factor, so only h and the dielectric divide it.
    // The self term goes out whole, though the energies count half of it.
    potentials[i] -= charges[i] * tk::stencil_pair_sum(p, p.block(0, i), i, p.block(0, i), i) / (h * dielectric);
  }
  return 1;
}

// Halves the full double sum over both sets, so two unit charges r apart give kCoulombFactor / (2
// r dielectric). An atom present in both sets also meets itself.
int lookup_cross_energy(int handle, const pdb_atom_record* atoms_a, int count_a, const float* charges_a,
                        const pdb_atom_record* atoms_b, int count_b, const float* charges_b, float dielectric,
                        plain_grid grid, int kind, float* energy) {
  const int na = tk::checked_count(atoms_a, charges_a, count_a);
  const int nb = tk::checked_count(atoms_b, charges_b, count_b);
  *energy = 0.0F;
  const float h = grid.spacing;
  if (na == 0 || nb == 0 || !(h > 0.0F)) return 1;
  const int placement_kind = tk::placement_is_quadratic(kind) ? kPlacementQuadratic : kPlacementLinear;
  const tk::PlacedAtoms placed_a(handle, atoms_a, na, charges_a, grid, placement_kind);
  const tk::PlacedAtoms placed_b(handle, atoms_b, nb, charges_b, grid, placement_kind);
  tk::ensure_lookup_unpacked(handle);
  if (!placed_a.ready() || !placed_b.ready()) return 1;

  const tk::AtomPlacement& a = placed_a.placement();
  const tk::AtomPlacement& b = placed_b.placement();
  const float radius = tk::kEnergyRadiusSteps * h;
  const float cutoff = radius * radius;
  const float lattice = tk::kCoulombFactor * h;
  const std::vector<float>& inverse_sqrt = tk::electrostatics_state().lookup_tables.inverse_sqrt;
  float total = 0.0F;
  for (int i = 0; i < na; ++i) {
    if (charges_a[i] == 0.0F) continue;
    float s = 0.0F;
    for (int j = 0; j < nb; ++j) {
      const float qj = charges_b[j];
      if (qj == 0.0F) continue;
      float d[3];
      const float r2 = tk::squared_distance(atoms_a[i], atoms_b[j], d);
      if (r2 <= cutoff) {
        s += qj * tk::stencil_cross_sum(a, a.block(0, i), i, b, b.block(0, j), j) / lattice;
        continue;
      }
      // The table entry at the truncated r2, without a Newton step.
      const int m = r2 > 1.0e9F ? tk::kInverseSqrtCount : static_cast<int>(r2);
      // For r2 = 40.9 this reads entry 40, about 0.1581 against an exact 0.1564. An r2 below 1
      // truncates to 0, where 1/sqrt has no finite value, so the root is taken directly.
      s += (m < 1 || m >= tk::kInverseSqrtCount) ? qj / std::sqrt(r2) : qj * inverse_sqrt[static_cast<std::size_t>(m)];
    }
    total += charges_a[i] * s;
  }
  *energy = 0.5F * tk::kCoulombFactor * total / dielectric;
  return 1;
}
