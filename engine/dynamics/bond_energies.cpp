/*
 * Adds up energy terms that depend only on the distance between two listed atoms, over the bond
 * list and the Urey list. Each public function wraps its list in a TermKind and hands
 * runTermBlocks a callback for one term. The callback skips the term or measures the separation,
 * turns its deviation from the ideal distance into energy and slope, and lets pairTerm book the
 * result. Throughout, dt is that deviation in length, not a time step.
 */
#include "engine/dynamics/valence_energies.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "engine/dynamics/valence_blocks.h"
#include "engine/dynamics/valence_term_rules.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"

namespace vlt::engine {
namespace {

// The energy of a stretched pair and its slope dE/dr.
struct Stretch {
  double energy = 0;
  double slope = 0;
};

struct PolynomialForm {
  double unit = 0;
  double cubic = 0;
  double quartic = 0;
};

// The slope is the exact derivative of the energy u k (dt^2 + cubic dt^3 + quartic dt^4), so a
// change to one expression needs the same change in the other. With unit 1, k 100, cubic -2,
// quartic 0 and dt 0.1 the energy is 0.8 and the slope 14.
Stretch polynomialStretch(const PolynomialForm& form, double force_constant, double dt) {
  const double scaled = form.unit * force_constant;
  return {scaled * dt * dt * (1.0 + form.cubic * dt + form.quartic * dt * dt),
          2.0 * scaled * dt * (1.0 + 1.5 * form.cubic * dt + 2.0 * form.quartic * dt * dt)};
}

// The well depth is a quarter of the harmonic force constant and the
// exponent is fixed at 2 per Angstrom, so the curvature at the minimum
// matches the harmonic bond's.
Stretch morseStretch(double unit, double force_constant, double dt) {
  const double x = std::exp(-2.0 * dt);
  const double depth = 0.25 * unit * force_constant;
  // With x = exp(-2 dt), dx/ddt is -2x, which gives the factor 4. Far out x goes to 0, so the
  // energy levels off at the depth and the slope fades.
  return {depth * (1.0 - x) * (1.0 - x), 4.0 * depth * (1.0 - x) * x};
}

struct Separation {
  Vector3 d{};  // first atom minus second atom
  double r = 0;
};

Separation separationOf(const Engine& e, int first, int second) {
  const AtomCoordinates& c = e.atom_coordinates;
  const auto i = static_cast<std::size_t>(first);
  const auto k = static_cast<std::size_t>(second);
  Separation s;
  s.d = {c.x[i] - c.x[k], c.y[i] - c.y[k], c.z[i] - c.z[k]};
  s.r = std::sqrt(s.d[0] * s.d[0] + s.d[1] * s.d[1] + s.d[2] * s.d[2]);
  return s;
}

// Books one pair term. Coincident atoms keep their energy but have no
// direction to push along, so they get no gradient.
TermOutcome pairTerm(const Separation& s, const Stretch& stretch, std::span<Vector3> slots, TermSums& sums) {
  sums.energy += stretch.energy;
  // Dividing by r here lets the product with the unnormalized d give the slope along the unit
  // vector.
  const double de = s.r == 0.0 ? 0.0 : stretch.slope / s.r;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double component = de * s.d[axis];
    // The slots follow the atom order given to separationOf. They are assigned, not added to, and
    // the two shares cancel, so a pair exerts no net force.
    slots[0][axis] = component;
    slots[1][axis] = -component;
    sums.virial[axis] += s.d[axis] * de * s.d[axis];
  }
  return TermOutcome::counted;
}

enum class BondForm { harmonic, morse };

BondForm bondForm(Engine& e) {
  const FixedText<8>& type = e.term_settings.bond_type;
  if (type == FixedText<8>("HARMONIC")) return BondForm::harmonic;
  if (type == FixedText<8>("MORSE")) return BondForm::morse;
  // No return follows, so this relies on fatalWith not coming back.
  fatalWith(e, " EBOND1  --  Unknown Bond Type " + type.str() + "; Use HARMONIC or MORSE");
}

}  // namespace

void ebond1(Engine& e) {
  // Read before any term runs, so an unknown type stops the run even when the bond list is empty.
  const BondForm form = bondForm(e);
  const TermSettings& t = e.term_settings;
  const PolynomialForm harmonic{t.bond_unit, t.bond_cubic, t.bond_quartic};
  const BondList& bonds = e.bond_list;
  const TermKind kind{slot::bond, term_array::bond, bonds.count, 2};
  runTermBlocks(e, kind, listedAtoms(bonds), [&](int i, std::span<Vector3> slots, TermSums& sums) {
    const auto slot = static_cast<std::size_t>(i);
    const int a = bonds.atoms[slot][0];
    const int b = bonds.atoms[slot][1];
    if (!anyActive(e, {a, b})) return TermOutcome::skipped;
    const Separation s = separationOf(e, a, b);
    const double dt = s.r - bonds.ideal_length[slot];
    const double k = bonds.force_constant[slot];
    // The Morse form takes only the unit; the cubic and quartic coefficients have no part in it.
    const Stretch stretch = form == BondForm::harmonic ? polynomialStretch(harmonic, k, dt)
                                                       : morseStretch(t.bond_unit, k, dt);
    return pairTerm(s, stretch, slots, sums);
  });
}

void eurey1(Engine& e) {
  const TermSettings& t = e.term_settings;
  const PolynomialForm form{t.urey_unit, t.urey_cubic, t.urey_quartic};
  const UreyList& terms = e.urey_list;
  const TermKind kind{slot::urey, term_array::urey, terms.count, 2};
  runTermBlocks(e, kind, listedAtoms(terms), [&](int i, std::span<Vector3> slots, TermSums& sums) {
    const auto slot = static_cast<std::size_t>(i);
    const int a = terms.atoms[slot][0];
    const int c = terms.atoms[slot][1];
    // Unlike ebond1, this also drops pairs for which joinsMutatedRegions holds.
    if (!anyActive(e, {a, c}) || joinsMutatedRegions(e, {a, c})) return TermOutcome::skipped;
    const Separation s = separationOf(e, a, c);
    const double dt = s.r - terms.ideal_distance[slot];
    return pairTerm(s, polynomialStretch(form, terms.force_constant[slot], dt), slots, sums);
  });
}

}  // namespace vlt::engine
