#include "engine/dynamics/valence_energies.h"

#include <cmath>
#include <string>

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
void addPairTerm(Engine& e, int energy_slot, int gradient_array, int first, int second, const Separation& s,
                 const Stretch& stretch) {
  e.energy_components.slot[static_cast<std::size_t>(energy_slot)] += stretch.energy;
  const double de = s.r == 0.0 ? 0.0 : stretch.slope / s.r;
  auto& gradient = e.gradient_components.array[static_cast<std::size_t>(gradient_array)];
  Vector3& g1 = gradient[static_cast<std::size_t>(first)];
  Vector3& g2 = gradient[static_cast<std::size_t>(second)];
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double component = de * s.d[axis];
    g1[axis] += component;
    g2[axis] -= component;
    e.virial_tensor.component[axis + 1] += s.d[axis] * de * s.d[axis];
  }
}

enum class BondForm { harmonic, morse };

BondForm bondForm(Engine& e) {
  const FixedText<8>& type = e.term_settings.bond_type;
  if (type == FixedText<8>("HARMONIC")) return BondForm::harmonic;
  if (type == FixedText<8>("MORSE")) return BondForm::morse;
  fatalWith(e, " EBOND1  --  Unknown Bond Type " + type.str() + "; Use HARMONIC or MORSE");
}

}  // namespace

void ebond1(Engine& e) {
  clearTerm(e, slot::bond, term_array::bond);
  const BondForm form = bondForm(e);
  const TermSettings& t = e.term_settings;
  const PolynomialForm harmonic{t.bond_unit, t.bond_cubic, t.bond_quartic};
  const BondList& bonds = e.bond_list;
  for (int i = 1; i <= bonds.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const int a = bonds.atoms[slot][0];
    const int b = bonds.atoms[slot][1];
    if (!anyActive(e, {a, b})) continue;
    const Separation s = separationOf(e, a, b);
    const double dt = s.r - bonds.ideal_length[slot];
    const double k = bonds.force_constant[slot];
    const Stretch stretch = form == BondForm::harmonic ? polynomialStretch(harmonic, k, dt)
                                                       : morseStretch(t.bond_unit, k, dt);
    addPairTerm(e, slot::bond, term_array::bond, a, b, s, stretch);
  }
}

void eurey1(Engine& e) {
  clearTerm(e, slot::urey, term_array::urey);
  const TermSettings& t = e.term_settings;
  const PolynomialForm form{t.urey_unit, t.urey_cubic, t.urey_quartic};
  const UreyList& terms = e.urey_list;
  for (int i = 1; i <= terms.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const int a = terms.atoms[slot][0];
    const int c = terms.atoms[slot][1];
    if (!anyActive(e, {a, c}) || joinsMutatedRegions(e, {a, c})) continue;
    const Separation s = separationOf(e, a, c);
    const double dt = s.r - terms.ideal_distance[slot];
    addPairTerm(e, slot::urey, term_array::urey, a, c, s, polynomialStretch(form, terms.force_constant[slot], dt));
  }
}

}  // namespace vlt::engine
