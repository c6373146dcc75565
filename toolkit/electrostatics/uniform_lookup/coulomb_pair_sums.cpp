// Plain Coulomb sums over atom pairs, in kT with 560.737 q q' / (eps r).
// Coincident charges have no finite interaction: they are left out and
// counted, and the count is reported once per call.

#include <cmath>
#include <cstddef>
#include <vector>

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {
namespace {

struct PointCharges {
  const float* xyz;  // 3 per atom
  const float* charges;
  int n;
};

void warn_coincident(int coincident) {
  if (coincident != 0)
    vq_printf(0, "WARNING: %d charges were coincident. these interactions were ignored\n", coincident);
}

// Walks the pairs i < j with both charges non-zero and a positive distance;
// visit(i, j, r2, d) with d = r_i - r_j. Returns the coincident count.
template <class Visit>
int for_each_charged_pair(const PointCharges& atoms, Visit&& visit) {
  int coincident = 0;
  for (int i = 0; i < atoms.n; ++i) {
    if (atoms.charges[i] == 0.0F) continue;
    const float* a = atoms.xyz + 3 * static_cast<std::size_t>(i);
    for (int j = i + 1; j < atoms.n; ++j) {
      if (atoms.charges[j] == 0.0F) continue;
      const float* b = atoms.xyz + 3 * static_cast<std::size_t>(j);
      const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
      const float r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (r2 == 0.0F) {
        ++coincident;
        continue;
      }
      visit(i, j, r2, d);
    }
  }
  return coincident;
}

// Coordinates of a record array as a flat copy, so one pair walk serves
// records and molecule arrays alike.
std::vector<float> record_coordinates(const pdb_atom_record* atoms, int n) {
  std::vector<float> xyz(3 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    xyz[3 * static_cast<std::size_t>(i)] = atoms[i].x;
    xyz[3 * static_cast<std::size_t>(i) + 1] = atoms[i].y;
    xyz[3 * static_cast<std::size_t>(i) + 2] = atoms[i].z;
  }
  return xyz;
}

int checked_count(const pdb_atom_record* atoms, const float* charges, int n) {
  return (atoms == nullptr || charges == nullptr || n < 0) ? 0 : n;
}

// The sum over i of q_i times its inner sum over j > i, each inner sum
// rounded to single precision as it grows.
float pair_energy(const PointCharges& atoms, float* forces) {
  float total = 0.0F;
  float inner = 0.0F;
  int current = -1;
  const int coincident = for_each_charged_pair(atoms, [&](int i, int j, float r2, const float* d) {
    if (i != current) {
      if (current >= 0) total += atoms.charges[current] * inner;
      current = i;
      inner = 0.0F;
    }
    const float r = std::sqrt(r2);
    inner += atoms.charges[j] / r;
    if (forces == nullptr) return;
    const float c = atoms.charges[i] * atoms.charges[j] / (r2 * r);
    for (int axis = 0; axis < 3; ++axis) {
      forces[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(axis)] += c * d[axis];
      forces[3 * static_cast<std::size_t>(j) + static_cast<std::size_t>(axis)] -= c * d[axis];
    }
  });
  if (current >= 0) total += atoms.charges[current] * inner;
  warn_coincident(coincident);
  return total;
}

// The molecule's coordinates and charges when it has atoms and charges whose
// arrays cover them.
bool molecule_point_charges(int molecule, PointCharges& out) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, molecule) != 1 || n <= 0) return false;
  if (vq_has_molecule_charges(molecule) != 1) return false;
  const float* xyz = vq_molecule_coordinates_pointer(molecule);
  const float* charges = vq_molecule_charges_pointer(molecule);
  if (xyz == nullptr || charges == nullptr) return false;
  if (vq_get_molecule_coordinates_length(molecule) < 3 * n || vq_get_molecule_charges_length(molecule) < n)
    return false;
  out = {xyz, charges, n};
  return true;
}

}  // namespace
}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

float coulomb_energy_of_atoms(const pdb_atom_record* atoms, const float* charges, int n, float dielectric) {
  const int count = tk::checked_count(atoms, charges, n);
  const std::vector<float> xyz = tk::record_coordinates(atoms, count);
  return tk::kCoulombFactor / dielectric * tk::pair_energy({xyz.data(), charges, count}, nullptr);
}

float coulomb_energy_and_forces(const pdb_atom_record* atoms, const float* charges, int n, float dielectric,
                                float* forces) {
  const int count = tk::checked_count(atoms, charges, n);
  const std::vector<float> xyz = tk::record_coordinates(atoms, count);
  const float factor = tk::kCoulombFactor / dielectric;
  const float energy = factor * tk::pair_energy({xyz.data(), charges, count}, forces);
  if (forces != nullptr)
    for (std::size_t k = 0; k < 3 * static_cast<std::size_t>(count); ++k) forces[k] *= factor;
  return energy;
}

int molecule_coulomb_per_atom(int molecule, float dielectric, float* out) {
  tk::PointCharges atoms{};
  if (out == nullptr || !tk::molecule_point_charges(molecule, atoms)) return 0;
  for (int i = 0; i < atoms.n; ++i) out[i] = 0.0F;
  const int coincident = tk::for_each_charged_pair(atoms, [&](int i, int j, float r2, const float*) {
    const float term = atoms.charges[i] * atoms.charges[j] / std::sqrt(r2);
    out[i] += term;
    out[j] += term;
  });
  tk::warn_coincident(coincident);
  const float factor = tk::kCoulombFactor / dielectric;
  for (int i = 0; i < atoms.n; ++i) out[i] *= factor;
  return 1;
}

int molecule_self_coulomb_energy(int molecule, float dielectric, float* out) {
  tk::PointCharges atoms{};
  if (out == nullptr || !tk::molecule_point_charges(molecule, atoms)) return 0;
  float total = 0.0F;
  const int coincident = tk::for_each_charged_pair(atoms, [&](int i, int j, float r2, const float*) {
    total += atoms.charges[i] * atoms.charges[j] / std::sqrt(r2);
  });
  tk::warn_coincident(coincident);
  *out = tk::kCoulombFactor / dielectric * total;
  return 1;
}
