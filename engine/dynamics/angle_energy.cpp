/*
 * Computes the angle-bending energy, its gradient and the diagonal of its virial for the engine's
 * angle list. Each term goes from the three atom positions to an angle in degrees, then to an
 * energy and slope by its functional form, and last to Cartesian gradients on the three atoms. The
 * terms run through a shared block runner that hands each one its gradient slots and running sums.
 * A term whose form cannot be evaluated is reported back as failed, and the run is stopped after
 * the runner returns.
 */
#include "engine/dynamics/valence_energies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine/dynamics/valence_blocks.h"
#include "engine/dynamics/valence_term_rules.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The energy of a bent angle and its slope dE/dtheta per radian.
struct Bend {
  double energy = 0;
  double slope = 0;
};

// dt is the deviation in degrees, and so are the units of the force constant and the correction
// terms. The slope is the derivative per degree times 57.3, which makes it per radian. With scaled
// = 1, no corrections and dt = 2, the energy is 4 and the slope 4 * 57.3 = 229.2.
Bend harmonicBend(const TermSettings& t, double force_constant, double dt) {
  const double dt2 = dt * dt;
  const double dt3 = dt2 * dt;
  const double dt4 = dt3 * dt;
  const double scaled = t.angle_unit * force_constant;
  return {scaled * dt2 *
              (1.0 + t.angle_cubic * dt + t.angle_quartic * dt2 + t.angle_pentic * dt3 + t.angle_sextic * dt4),
          scaled * dt *
              (2.0 + 3.0 * t.angle_cubic * dt + 4.0 * t.angle_quartic * dt2 + 5.0 * t.angle_pentic * dt3 +
               6.0 * t.angle_sextic * dt4) *
              kDegreesPerRadian};
}

// The prefactor makes the curvature at the minimum that of a harmonic
// angle with the same force constant.
Bend fourierBend(double unit, double force_constant, double fold, double shift, double theta) {
  // For positive f the minimum is at phi = 180 degrees, where the energy is 0 and the curvature f
  // * fold^2. Dividing by fold squared here cancels that factor. With fold 2 and shift 60 the
  // minimum falls at theta = 120.
  const double per_fold = kDegreesPerRadian / fold;
  const double f = 2.0 * unit * force_constant * per_fold * per_fold;
  const double phi = (fold * theta - shift) * kRadiansPerDegree;
  return {f * (1.0 + std::cos(phi)), -f * fold * std::sin(phi)};
}

// A Fourier angle of fold 0 has no finite energy, so it stops the run like
// an unknown form does.
enum class AngleForm { harmonic, fourier, fold_zero, unknown };

// The fold is examined for FOURIER angles alone, so a zero in that column does no harm to a
// harmonic one.
AngleForm angleForm(const AngleList& angles, std::size_t slot) {
  const FixedText<8>& type = angles.type[slot];
  if (type == FixedText<8>("HARMONIC")) return AngleForm::harmonic;
  if (type != FixedText<8>("FOURIER")) return AngleForm::unknown;
  return angles.fourier_fold[slot] == 0.0 ? AngleForm::fold_zero : AngleForm::fourier;
}

std::string atomsText(const std::array<int, 3>& atoms) {
  return std::to_string(atoms[0]) + " " + std::to_string(atoms[1]) + " " + std::to_string(atoms[2]);
}

[[noreturn]] void stopAtForm(Engine& e, int angle) {
  const auto slot = static_cast<std::size_t>(angle);
  const auto& list = e.angle_list;
  const std::array<int, 3> atoms = {list.atoms[slot][0], list.atoms[slot][1], list.atoms[slot][2]};
  // The runner passes back just the index of the failed term, so its form is worked out again to
  // choose the message.
  if (angleForm(list, slot) == AngleForm::fold_zero) {
    fatalWith(e, " EANGLE1  --  Fourier Angle of Fold 0 at Atoms " + atomsText(atoms));
  }
  fatalWith(e, " EANGLE1  --  Unknown Angle Type " + list.type[slot].str() + " at Atoms " + atomsText(atoms) +
                   "; Use HARMONIC or FOURIER");
}

// The two arms from the central atom and their normal p = cb x ab.
struct AngleGeometry {
  Vector3 ab{}, cb{}, p{};
  double rab2 = 0, rcb2 = 0, rp = 0;
  double theta = 0;  // degrees
};

// Empty when the three atoms lie on one line (or two coincide).
std::optional<AngleGeometry> angleGeometry(const Engine& e, const std::array<int, 3>& atoms) {
  const Vector3 b = position(e, atoms[1]);
  AngleGeometry g;
  g.ab = minus(position(e, atoms[0]), b);
  g.cb = minus(position(e, atoms[2]), b);
  g.rab2 = dot(g.ab, g.ab);
  g.rcb2 = dot(g.cb, g.cb);
  g.p = cross(g.cb, g.ab);
  g.rp = std::sqrt(dot(g.p, g.p));
  // angleTerm divides by rp and by both squared arm lengths. A zero in any of them makes rp zero
  // as well, so this one test guards all the divisions.
  if (g.rp == 0.0) return std::nullopt;
  // Rounding can push the cosine of a nearly straight angle just beyond 1 in size, where acos
  // would return NaN.
  const double cosine = std::clamp(dot(g.ab, g.cb) / std::sqrt(g.rab2 * g.rcb2), -1.0, 1.0);
  g.theta = kDegreesPerRadian * std::acos(cosine);
  return g;
}

// Turns the slope into gradients, not forces. Crossing an arm with p gives a vector in the plane,
// at right angles to the arm and rab * rp long, so the end atom's gradient has size slope / rab.
// With unit arms ab along x and cb along y, atom a gets -slope along y: moving it towards c closes
// the angle.
TermOutcome angleTerm(const AngleGeometry& g, const Bend& bend, std::span<Vector3> slots, TermSums& sums) {
  sums.energy += bend.energy;
  const double terma = -bend.slope / (g.rab2 * g.rp);
  const double termc = bend.slope / (g.rcb2 * g.rp);
  const Vector3 arm_a = cross(g.ab, g.p);
  const Vector3 arm_c = cross(g.cb, g.p);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double dedxa = terma * arm_a[axis];
    const double dedxc = termc * arm_c[axis];
    slots[0][axis] = dedxa;
    // The central atom takes the negative sum, so the three gradients cancel and the term exerts
    // no net force.
    slots[1][axis] = -(dedxa + dedxc);
    slots[2][axis] = dedxc;
    // Positions are taken relative to the central atom, whose own contribution is therefore zero.
    sums.virial[axis] += g.ab[axis] * dedxa + g.cb[axis] * dedxc;
  }
  return TermOutcome::counted;
}

}  // namespace

void eangle1(Engine& e) {
  const AngleList& angles = e.angle_list;
  const TermKind kind{slot::angle, term_array::angle, angles.count, 3};
  const std::optional<int> failed = runTermBlocks(e, kind, listedAtoms(angles), [&](int i, std::span<Vector3> slots, TermSums& sums) {
    const auto slot = static_cast<std::size_t>(i);
    const std::array<int, 3> atoms = {angles.atoms[slot][0], angles.atoms[slot][1], angles.atoms[slot][2]};
    const auto [a, b, c] = atoms;
    // This filter comes before the form check, so an angle without active atoms, or one joining
    // mutated regions, does not stop the run even if its form is unknown.
    if (!anyActive(e, {a, b, c}) || joinsMutatedRegions(e, {a, b, c})) return TermOutcome::skipped;
    const AngleForm form = angleForm(angles, slot);
    if (form == AngleForm::unknown || form == AngleForm::fold_zero) return TermOutcome::failed;
    const std::optional<AngleGeometry> g = angleGeometry(e, atoms);
    // A straight angle has no defined bending plane and adds neither energy nor gradient.
    if (!g) return TermOutcome::skipped;
    const double k = angles.force_constant[slot];
    const double ideal = angles.ideal_angle[slot];
    // The ideal-angle column has two meanings: the equilibrium angle for a harmonic term, but the
    // phase shift for a Fourier one, which therefore gets theta itself and not a deviation.
    const Bend bend = form == AngleForm::harmonic
                          ? harmonicBend(e.term_settings, k, g->theta - ideal)
                          : fourierBend(e.term_settings.angle_unit, k, angles.fourier_fold[slot], ideal, g->theta);
    return angleTerm(*g, bend, slots, sums);
  });
  // The first term of an unknown form stops the run, as the serial loop would.
  if (failed) stopAtForm(e, *failed);
}

}  // namespace vlt::engine
