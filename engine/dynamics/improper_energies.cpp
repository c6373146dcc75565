/*
 * Computes two kinds of improper dihedral energy with their gradients: a harmonic one in the
 * angle's deviation from an ideal value, and a three-fold cosine series. Each entry point hands
 * its term function to runTermBlocks, which supplies the term number, gradient slots and sums. A
 * term function skips what it cannot or need not evaluate, adds its energy, and passes the slope
 * in the angle, per radian, to the shared dihedral gradient code.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "engine/dynamics/dihedral_geometry.h"
#include "engine/dynamics/valence_blocks.h"
#include "engine/dynamics/valence_energies.h"
#include "engine/dynamics/valence_term_rules.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

bool termActive(const Engine& e, const std::array<int, 4>& atoms) {
  return anyActive(e, {atoms[0], atoms[1], atoms[2], atoms[3]});
}

// The dihedral angle in degrees, in [-180, 180], signed as the sine.
double signedAngle(const Dihedral& d) {
  // Rounding can push the cosine just past 1, where acos would give NaN, hence the clamp. acos
  // alone covers 0 to 180 degrees; the sine supplies the sign, so cosine 0 with sine -1 gives -90.
  const double phi = kDegreesPerRadian * std::acos(std::clamp(d.cosine, -1.0, 1.0));
  return d.sine < 0.0 ? -phi : phi;
}

// phi - phi0 brought into [-180, 180] by whole turns. An ideal angle many
// turns away is first reduced exactly, so the turn loops stay short.
double deviation(double phi, double phi0) {
  // For phi = 170 and phi0 = -170 the difference 340 becomes -20, the short way round.
  double dt = phi - phi0;
  if (std::fabs(dt) > 540.0) dt = std::fmod(dt, 360.0);
  while (dt > 180.0) dt -= 360.0;
  while (dt < -180.0) dt += 360.0;
  return dt;
}

TermOutcome improperTerm(const Engine& e, int term, std::span<Vector3> slots, TermSums& sums) {
  const ImproperList& list = e.improper_list;
  const auto i = static_cast<std::size_t>(term);
  const std::array<int, 4>& atoms = list.atoms[i];
  if (!termActive(e, atoms)) return TermOutcome::skipped;
  const auto d = dihedralOf(e, atoms);
  if (!d) return TermOutcome::skipped;
  // The list holds degrees, while the energy takes radians. With v = 1 and k = 10, a deviation of
  // 10 degrees is 0.1745 rad and costs about 0.305; there is no factor of one half.
  const double dt = deviation(signedAngle(*d), list.ideal_angle[i]) * kRadiansPerDegree;
  const double v = e.term_settings.improper_unit;
  const double k = list.force_constant[i];
  sums.energy += v * k * dt * dt;
  return dihedralTerm(*d, dihedralGradient(*d, 2.0 * v * k * dt), slots, sums);
}

// Fold n contributes v_n (1 + cos(n phi - phase_n)), with the multiple
// angles from the recurrence and the phase from its stored cosine and sine.
TermOutcome imptorTerm(const Engine& e, int term, std::span<Vector3> slots, TermSums& sums) {
  const ImptorList& list = e.imptor_list;
  const auto i = static_cast<std::size_t>(term);
  const std::array<int, 4>& atoms = list.atoms[i];
  if (!termActive(e, atoms)) return TermOutcome::skipped;
  const auto d = dihedralOf(e, atoms);
  if (!d) return TermOutcome::skipped;
  const double c1 = d->cosine;
  const double s1 = d->sine;
  // Double and triple angles come from the addition formulas, without trigonometric calls. At 60
  // degrees c2 = -0.5 and s2 = 0.866, which give c3 = -1 and s3 = 0.
  const double c2 = c1 * c1 - s1 * s1;
  const double s2 = 2.0 * c1 * s1;
  const double c3 = c1 * c2 - s1 * s2;
  const double s3 = c1 * s2 + s1 * c2;
  // Entry 0 is the amplitude, entries 2 and 3 the cosine and sine of the phase; entry 1 is not
  // read here.
  const auto& f1 = list.fold[0][i];
  const auto& f2 = list.fold[1][i];
  const auto& f3 = list.fold[2][i];
  const double w = e.term_settings.imptors_unit;
  const double energy = w * (f1[0] * (1.0 + c1 * f1[2] + s1 * f1[3]) + f2[0] * (1.0 + c2 * f2[2] + s2 * f2[3]) +
                             f3[0] * (1.0 + c3 * f3[2] + s3 * f3[3]));
  // Each fold's slope is -n v_n sin(n phi - phase_n), which brings in the factors 2 and 3.
  const double de_dphi = w * (f1[0] * (c1 * f1[3] - s1 * f1[2]) + 2.0 * f2[0] * (c2 * f2[3] - s2 * f2[2]) +
                              3.0 * f3[0] * (c3 * f3[3] - s3 * f3[2]));
  sums.energy += energy;
  return dihedralTerm(*d, dihedralGradient(*d, de_dphi), slots, sums);
}

}  // namespace

void eimprop1(Engine& e) {
  const ImproperList& list = e.improper_list;
  // The 4 is the number of atoms per term and must agree with the four-atom arrays of the list.
  const TermKind kind{slot::improper, term_array::improper, list.count, 4};
  runTermBlocks(e, kind, listedAtoms(list), [&e](int term, std::span<Vector3> slots, TermSums& sums) {
    return improperTerm(e, term, slots, sums);
  });
}

void eimptor1(Engine& e) {
  const ImptorList& list = e.imptor_list;
  const TermKind kind{slot::imptors, term_array::imptors, list.count, 4};
  runTermBlocks(e, kind, listedAtoms(list), [&e](int term, std::span<Vector3> slots, TermSums& sums) {
    return imptorTerm(e, term, slots, sums);
  });
}

}  // namespace vlt::engine
