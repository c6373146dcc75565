/*
 * Adds the energy, gradient and virial of the restraints on position, distance and dihedral angle,
 * of a Gaussian basin between atom pairs, of a spherical wall, and of a spring between two groups
 * of atoms. egeom1 clears its term, lets each restraint add to one running energy and stores the
 * sum at the end. mspring1 stands apart: it adds to its energy slot and gradient array without
 * clearing them, so they must hold valid values beforehand. For the radial terms g is the slope of
 * the energy divided by the distance, so that g times the separation vector is the gradient.
 */
#include "engine/dynamics/restraint_energies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/dynamics/dihedral_geometry.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/valence_term_rules.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// 2 k delta per degree, turned into per radian.
constexpr double kTwiceDegreesPerRadian = 114.59155902616465;
// Below this exponent the basin is flat: its Gaussian has no force left.
constexpr double kBasinFloor = -50.0;
constexpr double kWallMargin = 2.5;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

bool isActive(const Engine& e, int atom) { return e.active_atoms.flag[at(atom)] != 0; }

int moleculeOf(const Engine& e, int atom) { return e.molecule_lists.molecule_of[at(atom)]; }

// gradient(atom) += scale d in term array `array`.
void addGradient(Engine& e, int array, int atom, double scale, const Vector3& d) {
  Vector3& g = e.gradient_components.array[at(array)][at(atom)];
  for (std::size_t k = 0; k < 3; ++k) g[k] += scale * d[k];
}

// Virial components 1..3 += g d_k^2.
void addRadialVirial(Engine& e, double g, const Vector3& d) {
  for (std::size_t k = 0; k < 3; ++k) e.virial_tensor.component[k + 1] += g * d[k] * d[k];
}

// A length used as a divisor: 1.0 stands in for 0, where the numerator
// vanishes anyway.
double divisor(double r) { return r == 0.0 ? 1.0 : r; }

// Flat inside position_radius and harmonic beyond it. With radius 1, force 10 and distance 3,
// delta is 2, the energy 40 and g = 40 / 3, so the gradient has length 40. The offset from the
// target is not mapped to a nearest image.
void restrainPosition(Engine& e, double& energy) {
  const RestraintLists& r = e.restraint_lists;
  if (r.position_count < 1 || !isActive(e, r.position_atom)) return;
  const Vector3 x = position(e, r.position_atom);
  const Vector3 d{x[0] - r.position_target[0], x[1] - r.position_target[1], x[2] - r.position_target[2]};
  const double distance = std::sqrt(dot(d, d));
  const double delta = std::max(distance - r.position_radius, 0.0);
  energy += r.position_force * delta * delta;
  const double g = 2.0 * r.position_force * delta / divisor(distance);
  addGradient(e, term_array::restraint, r.position_atom, g, d);
  addRadialVirial(e, g, d);
}

// Harmonic outside the range from distance_lower to distance_upper and zero within it. One active
// atom is enough to apply the term, and then both atoms receive gradient.
void restrainDistance(Engine& e, double& energy) {
  const RestraintLists& r = e.restraint_lists;
  if (r.distance_count < 1) return;
  const auto [a, b] = r.distance_atoms;
  if (!isActive(e, a) && !isActive(e, b)) return;
  // Only atoms of different molecules are mapped to the nearest image; within a molecule the plain
  // separation is used, which relies on molecules being kept whole. The same test decides whether
  // the energy also counts as intermolecular.
  const bool between_molecules = moleculeOf(e, a) != moleculeOf(e, b);
  const Vector3 xa = position(e, a);
  const Vector3 xb = position(e, b);
  Vector3 d{xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
  if (between_molecules && e.periodic_box.use_box != 0) image(e, d[0], d[1], d[2], 0);
  const double distance = std::sqrt(dot(d, d));
  // Inside the range the target is the distance itself, so delta and everything derived from it
  // are zero. With bounds 2 and 4, a distance of 5 gets target 4 and delta 1.
  double target = distance;
  if (distance < r.distance_lower) target = r.distance_lower;
  if (distance > r.distance_upper) target = r.distance_upper;
  const double delta = distance - target;
  const double term = r.distance_force * delta * delta;
  energy += term;
  const double g = 2.0 * r.distance_force * delta / divisor(distance);
  addGradient(e, term_array::restraint, a, g, d);
  addGradient(e, term_array::restraint, b, -g, d);
  addRadialVirial(e, g, d);
  if (between_molecules) e.intermolecular_energy.value += term;
}

// Once into [-180, 180]: a difference of two angles in [-180, 180] needs no more.
double toHalfTurn(double degrees) {
  if (degrees > 180.0) return degrees - 360.0;
  if (degrees < -180.0) return degrees + 360.0;
  return degrees;
}

// A lower bound above the upper one is a valid range: 150 to -150 allows 170 and -170 but not 0.
bool withinBounds(double phi, double lower, double upper) {
  if (lower <= upper) return lower <= phi && phi <= upper;
  return phi >= lower || phi <= upper;  // the allowed range runs across 180
}

// Degrees beyond the nearer bound; at equal distance the upper bound counts.
double beyondBounds(double phi, double lower, double upper) {
  // The sign tells which way the angle has strayed. With bounds -170 to -150 and phi = 170, the
  // differences are -20 and -40 after wrapping, so the result is -20: phi has to rise by 20,
  // across 180, to reach the lower bound.
  if (withinBounds(phi, lower, upper)) return 0.0;
  const double from_lower = toHalfTurn(phi - lower);
  const double from_upper = toHalfTurn(phi - upper);
  return std::fabs(from_lower) < std::fabs(from_upper) ? from_lower : from_upper;
}

bool inOneMolecule(const Engine& e, const std::array<int, 4>& atoms) {
  return std::all_of(atoms.begin(), atoms.end(),
                     [&](int atom) { return moleculeOf(e, atom) == moleculeOf(e, atoms[0]); });
}

// Harmonic in the degrees by which the angle lies outside its bounds. When dihedralOf yields no
// geometry the term is left out altogether, energy included.
void restrainDihedral(Engine& e, double& energy) {
  const RestraintLists& r = e.restraint_lists;
  if (r.dihedral_count < 1) return;
  const std::array<int, 4>& atoms = r.dihedral_atoms;
  if (!anyActive(e, {atoms[0], atoms[1], atoms[2], atoms[3]})) return;
  const auto geometry = dihedralOf(e, atoms);
  if (!geometry) return;
  // Rounding can push the cosine just past 1 in size, where acos would return NaN.
  const double cosine = std::clamp(geometry->cosine, -1.0, 1.0);
  double phi = std::acos(cosine) * kDegreesPerRadian;
  // acos gives only 0 to 180 degrees; the side on which ba lies relative to u supplies the sign.
  if (dot(geometry->ba, geometry->u) < 0.0) phi = -phi;
  const double delta = beyondBounds(phi, r.dihedral_lower, r.dihedral_upper);
  const double term = r.dihedral_force * delta * delta;
  energy += term;
  // The energy uses degrees while the gradient needs the slope per radian. With force 0.01 and
  // delta 20 the energy is 4 and the slope 0.4 per degree, or 22.9 per radian.
  const auto gradient = dihedralGradient(*geometry, kTwiceDegreesPerRadian * r.dihedral_force * delta);
  for (std::size_t k = 0; k < 4; ++k) addGradient(e, term_array::restraint, atoms[k], 1.0, gradient[k]);
  addDihedralVirial(e, *geometry, gradient);
  if (!inOneMolecule(e, atoms)) e.intermolecular_energy.value += term;
}

// The energy is 0 when the atoms coincide and tends to -basin_depth far apart. A positive depth
// therefore pushes the pair apart and a negative one draws it together. The separation is the
// plain one, without a nearest image.
void basinPair(Engine& e, int i, int j, double& energy) {
  const RestraintLists& r = e.restraint_lists;
  const Vector3 xi = position(e, i);
  const Vector3 xj = position(e, j);
  const Vector3 d{xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  const double exponent = -r.basin_width * dot(d, d);
  double term = -r.basin_depth;
  double g = 0.0;
  // At the floor the Gaussian is about 2e-22, so the pair keeps the constant -basin_depth and the
  // exponential is spared.
  if (exponent > kBasinFloor) {
    const double gauss = std::exp(exponent);
    term = r.basin_depth * gauss - r.basin_depth;
    g = -2.0 * r.basin_width * r.basin_depth * gauss;
  }
  energy += term;
  addGradient(e, term_array::restraint, i, g, d);
  addGradient(e, term_array::restraint, j, -g, d);
  addRadialVirial(e, g, d);
}

// Visits each pair once, without a cutoff, so the cost grows with the square of the atom count.
void basin(Engine& e, double& energy) {
  if (e.restraint_lists.use_basin == 0) return;
  const int n = e.atom_coordinates.count;
  for (int i = 1; i < n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      if (isActive(e, i) || isActive(e, j)) basinPair(e, i, j, energy);
    }
  }
}

// A 12-6 potential in s, the gap between the atom and a sphere of radius wall_radius + kWallMargin
// about the origin. It is lowest at s = 2, with 2048 / 4096 - 64 / 64 = -0.5, and rises steeply as
// the atom nears the sphere.
void wallOn(Engine& e, int atom, double& energy) {
  const Vector3 x = position(e, atom);
  const double distance = std::sqrt(dot(x, x));
  const double s = e.restraint_lists.wall_radius + kWallMargin - distance;
  const double s2 = s * s;
  const double s6 = s2 * s2 * s2;
  const double s12 = s6 * s6;
  energy += 2048.0 / s12 - 64.0 / s6;
  const double r = divisor(distance);
  // The distance grows as s shrinks, which turns the sign of the slope in s. At s = 2 the two
  // terms are both 6 and cancel.
  const double g = (24576.0 / s12 - 384.0 / s6) / (s * r);
  addGradient(e, term_array::restraint, atom, g, x);
  for (std::size_t k = 0; k < 3; ++k) e.virial_tensor.component[k + 1] += g * x[k] * x[k] * s / r;
}

void wall(Engine& e, double& energy) {
  if (e.restraint_lists.use_wall == 0) return;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (isActive(e, i)) wallOn(e, i, energy);
  }
}

struct RegionCentre {
  int count = 0;
  Vector3 mean{};           // of the positions
  Vector3 mass_weighted{};  // the plain mean when the atoms carry no mass
};

// Numbers below 1 are skipped, so a region given as 0 to 0 holds no atoms and returns count 0 with
// both centres at the origin.
RegionCentre centreOf(const Engine& e, int first, int last) {
  RegionCentre centre;
  double mass = 0.0;
  Vector3 sum{};
  Vector3 weighted{};
  for (int atom = std::max(first, 1); atom <= last; ++atom) {
    const Vector3 x = position(e, atom);
    const double m = e.atom_identities.mass[at(atom)];
    ++centre.count;
    mass += m;
    for (std::size_t k = 0; k < 3; ++k) {
      sum[k] += x[k];
      weighted[k] += m * x[k];
    }
  }
  if (centre.count == 0) return centre;
  for (std::size_t k = 0; k < 3; ++k) {
    centre.mean[k] = sum[k] / centre.count;
    centre.mass_weighted[k] = mass == 0.0 ? centre.mean[k] : weighted[k] / mass;
  }
  return centre;
}

// Starts from the same first atom as centreOf, so the atoms pulled are exactly those counted in
// the divisor of scale.
void pullRegion(Engine& e, int first, int last, double scale, const Vector3& u) {
  for (int atom = std::max(first, 1); atom <= last; ++atom) addGradient(e, term_array::extra, atom, scale, u);
}

}  // namespace

void egeom1(Engine& e) {
  // The helpers only add to the gradient, so what the last evaluation left has to go first.
  clearTerm(e, slot::restraint, term_array::restraint);
  double energy = 0.0;
  restrainPosition(e, energy);
  restrainDistance(e, energy);
  restrainDihedral(e, energy);
  basin(e, energy);
  wall(e, energy);
  e.energy_components.slot[at(slot::restraint)] = energy;
}

// A harmonic spring between the plain means of the two regions. u sets the energy and the
// gradient, while v, between the mass-weighted centres, enters only the virial.
void mspring1(Engine& e) {
  const MutationRanges& m = e.mutation_ranges;
  const double k = e.free_energy_state.spring;
  const RegionCentre in = centreOf(e, m.first_atom[0], m.last_atom[0]);
  const RegionCentre out = centreOf(e, m.first_atom[1], m.last_atom[1]);
  Vector3 u{};
  Vector3 v{};
  for (std::size_t c = 0; c < 3; ++c) {
    u[c] = in.mean[c] - out.mean[c];
    v[c] = in.mass_weighted[c] - out.mass_weighted[c];
  }
  if (e.periodic_box.use_image != 0) {
    image(e, u[0], u[1], u[2], 0);
    image(e, v[0], v[1], v[2], 0);
  }
  e.energy_components.slot[at(slot::extra)] += k * dot(u, u) / 2.0;
  // Each atom moves the mean by 1 / count, hence the division. With k = 2, u = (3, 0, 0) and 4
  // atoms, the energy is 9 and each atom gets 1.5, together k * u = 6. The test on count keeps an
  // empty region from dividing by zero.
  if (in.count > 0) pullRegion(e, m.first_atom[0], m.last_atom[0], k / in.count, u);
  if (out.count > 0) pullRegion(e, m.first_atom[1], m.last_atom[1], -k / out.count, u);
  for (std::size_t c = 0; c < 3; ++c) {
    e.virial_tensor.component[c + 1] += k * u[c] * v[c];
    e.virial_tensor.component[c + 4] += k * u[c] * v[c];
  }
}

}  // namespace vlt::engine
