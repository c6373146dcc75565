// The "atoms" and "bonds" Gaussian descriptions: one Gaussian per atom with
// the volume of its sphere, and per bond the subtracted overlap of its two
// atom Gaussians.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shape_atoms.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"

namespace {

using vlt::toolkit::ShapeAtoms;

// Builds a flat list of Gaussians for a molecule: one per qualifying atom, then one negative
// Gaussian per bond whose two atoms both qualified. Bond records are computed from finished atom
// records, so the atom pass must come first. The list grows in a local vector and is copied to a
// molecule-owned array at the end.
constexpr float kShapePrefactor = 2.7F;
constexpr float kShapePi = 3.1415927F;

// The exponent of an atom Gaussian is this factor over the radius squared.
float exponent_factor() { return std::exp(0.6666667F * std::log(1.3293405F * kShapePrefactor)); }

// The exponent makes the Gaussian's integral, 2.7 (pi / exponent)^1.5, equal the sphere volume.
// The factor e is about 2.344, so radius 2 gives 0.586. A radius of 0 would divide by zero.
gaussian_sphere atom_record(const ShapeAtoms& atoms, int i, float e) {
  const auto at = static_cast<std::size_t>(i);
  const float r = atoms.radii[at];
  gaussian_sphere g;
  for (int axis = 0; axis < 3; ++axis) g.centre[axis] = atoms.coordinates[3 * at + static_cast<std::size_t>(axis)];
  g.radius = r;
  g.prefactor = kShapePrefactor;
  g.order = 0;
  g.volume = static_cast<float>(4.0F * r * kShapePi * r * r * 0.3333333333333333);
  g.exponent = e / (r * r);
  return g;
}

// The product of two Gaussians is again a Gaussian: exponents add and the centre is their
// exponent-weighted mean. Exponents 0.6 and 0.6 at distance 1.5 give exponent 1.2, the midpoint,
// and prefactor -(exp(-0.675) * 7.29), about -3.71.
gaussian_sphere bond_record(const gaussian_sphere& gi, const gaussian_sphere& gj) {
  const float a1 = gi.exponent;
  const float a2 = gj.exponent;
  const float sum = a1 + a2;
  const auto inverse = static_cast<float>(1.0 / sum);
  float d2 = 0.0F;
  gaussian_sphere g;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = gi.centre[axis] - gj.centre[axis];
    d2 += d * d;
    g.centre[axis] = (a1 * gi.centre[axis] + a2 * gj.centre[axis]) * inverse;
  }
  g.exponent = sum;
  g.prefactor = -(std::exp(-a1 * a2 / sum * d2) * kShapePrefactor * kShapePrefactor);
  g.order = 1;
  // The prefactor is negative, so the sign flip stores a positive volume; order 1 and the
  // prefactor mark it as subtracted.
  g.volume = -g.prefactor * kPiThreeHalves / std::pow(sum, 1.5F);
  // Radius of the sphere with this volume.
  g.radius = g.volume == 0.0F ? 0.0F : std::pow(3.0F * g.volume / (4.0F * kShapePi), 0.33333F);
  return g;
}

}  // namespace

int make_atom_gaussians(int molecule, int bonds, int drop_hydrogens, gaussian_sphere** records, int* count) {
  ShapeAtoms atoms;
  const bool drop = drop_hydrogens != 0;
  if (records == nullptr || count == nullptr || read_shape_atoms(molecule, drop, bonds != 0, atoms) != 1) return 0;
  std::vector<gaussian_sphere> made;
  // Maps atom index to record index; -1 marks an atom left out, so its bonds are skipped below.
  std::vector<int> index_of(static_cast<std::size_t>(atoms.count), -1);
  const float e = exponent_factor();
  for (int i = 0; i < atoms.count; ++i) {
    if (!shape_atom_qualifies(atoms, i, drop)) continue;
    index_of[static_cast<std::size_t>(i)] = static_cast<int>(made.size());
    made.push_back(atom_record(atoms, i, e));
  }
  // Bonds are a flat list of atom index pairs, hence the step of 2.
  for (std::size_t b = 0; b < atoms.bonds.size(); b += 2) {
    const int i = index_of[static_cast<std::size_t>(atoms.bonds[b])];
    const int j = index_of[static_cast<std::size_t>(atoms.bonds[b + 1])];
    if (i < 0 || j < 0) continue;
    // The bond record is complete as a temporary before push_back can reallocate the vector its
    // inputs live in.
    made.push_back(bond_record(made[static_cast<std::size_t>(i)], made[static_cast<std::size_t>(j)]));
    const gaussian_sphere& g = made.back();
    std::printf("in here\n");
    std::printf("%f %f %f\n", static_cast<double>(g.prefactor), static_cast<double>(g.volume),
                static_cast<double>(g.exponent));
  }
  std::fflush(stdout);
  if (made.empty()) return 0;
  auto* out = static_cast<gaussian_sphere*>(malloc_Z_array(molecule, static_cast<int>(made.size()),
                                                           static_cast<int>(sizeof(gaussian_sphere)),
                                                           "atomic_gaussians", *records));
  if (out == nullptr) return 0;
  // The caller's pointer and count are set only once the array is filled.
  std::copy(made.begin(), made.end(), out);
  *records = out;
  *count = static_cast<int>(made.size());
  return 1;
}
