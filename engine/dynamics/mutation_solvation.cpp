/*
 * Computes the implicit solvation energy and gradient from Born radii, a non-polar term and a
 * polarization sum over charged sites. The entry clears the outputs, obtains the radii if they are
 * switched on, adds the non-polar part, then the site pairs, and last the chain rule. The pair
 * loop leaves each atom's energy derivative by its Born radius in the shared chain sums, which is
 * why the chain rule runs after it. Every part adds to the same solvation slot and gradient array.
 */
#include "engine/dynamics/mutation_solvation.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/dynamics/born_chain_rule.h"
#include "engine/dynamics/born_pair_booking.h"
#include "engine/dynamics/born_radii.h"
#include "engine/dynamics/charge_taper.h"
#include "engine/dynamics/generalized_born.h"
#include "engine/dynamics/nonpolar_solvation.h"
#include "engine/dynamics/surface_area.h"
#include "engine/dynamics/tapers.h"
#include "engine/setup/area_index.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

// Needed at each evaluation because everything later accumulates with +=; a chain sum left from
// the previous step would enter this step's gradient.
void clearOutputs(Engine& e) {
  e.energy_components.slot[slot::solvation] = 0.0;
  PerAtom<Vector3>& g = e.gradient_components.array[term_array::solvation];
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    g[at(i)] = Vector3{};
    e.solvation_arrays.born_chain_sum[at(i)] = 0.0;
  }
}

// The exact accessible-surface term: coefficient x exposed area of every
// atom, the solvation radii grown by the water probe.
void surfaceTerm(Engine& e) {
  const int n = e.atom_coordinates.count;
  const SolvationArrays& s = e.solvation_arrays;
  // One element more than the atom count, since atoms are numbered from 1 and slot 0 is unused.
  std::vector<double> area(at(n + 1), 0.0);
  std::vector<Vector3> derivative(at(n + 1), Vector3{});
  double total = 0.0;
  surface(e, total, area, derivative, std::span(s.radius).first(at(n + 1)),
          std::span(s.surface_coefficient).first(at(n + 1)), kWaterProbe);
  e.energy_components.slot[slot::solvation] += total;
  PerAtom<Vector3>& g = e.gradient_components.array[term_array::solvation];
  for (int i = 1; i <= n; ++i) {
    for (std::size_t axis = 0; axis < 3; ++axis) g[at(i)][axis] += derivative[at(i)][axis];
  }
}

// Tells whether the atom is free to move; the pair loop drops a pair only when neither of its
// atoms is active.
bool active(const Engine& e, int atom) { return e.active_atoms.flag[at(atom)] != 0; }

// A pair of distinct sites: its energy, gradient, virial and chain sums.
void bookPair(Engine& e, int a, int b, const Vector3& d, const BornPair& pair) {
  e.energy_components.slot[slot::solvation] += pair.energy;
  addPairGradient(e, e.gradient_components.array[term_array::solvation], a, b, d, pair.de_r);
  addChainSums(e, a, b, pair.de_dp);
  const PerAtom<int>& molecule = e.molecule_lists.molecule_of;
  if (molecule[at(a)] != molecule[at(b)]) e.intermolecular_energy.value += pair.energy;
}

// A site with itself has no separation, so there is no pair gradient and nothing intermolecular.
// Its energy still depends on the Born radius, hence the chain sum.
void bookSelf(Engine& e, int a, const BornSelf& self) {
  e.energy_components.slot[slot::solvation] += self.energy;
  e.solvation_arrays.born_chain_sum[at(a)] += self.de_db;
}

}  // namespace

void esolv_old(Engine& e) {
  clearOutputs(e);
  const bool radii = e.potential_switches.born != 0;
  // The radii come first because the pair loop reads them. With the switch off, only the non-polar
  // term is evaluated.
  if (radii) born(e);
  if (bornModel(e.solvation_arrays) == BornModel::onion) {
    surfaceTerm(e);
  } else {
    nonpolarBornTerm(e);
  }
  if (!radii) return;
  esolv_old_pairs(e);
  esolv_old_polar(e);
}

void esolv_old_pairs(Engine& e) {
  const ChargeList& sites = e.charge_list;
  if (sites.count == 0) return;
  // Selects the charge cutoff before the reach is taken from the taper coefficients; in the other
  // order the reach would belong to whichever term set them last.
  switch_(e, "CHARGE");
  const ChargeReach reach = chargeReach(e.taper_coefficients);
  const AtomCoordinates& c = e.atom_coordinates;
  const SolvationArrays& s = e.solvation_arrays;
  for (int i = 1; i <= sites.count; ++i) {
    const int a = sites.atom[at(i)];
    // Starting at i visits each unordered pair once and includes the site with itself: three sites
    // give six passes, three of them self terms.
    for (int k = i; k <= sites.count; ++k) {
      const int b = sites.atom[at(k)];
      if (!active(e, a) && !active(e, b)) continue;
      const double qg = kBornFactor * sites.charge[at(i)] * sites.charge[at(k)];
      if (qg == 0.0) continue;
      // Plain coordinate differences, with no periodic image applied.
      const Vector3 d{c.x[at(a)] - c.x[at(b)], c.y[at(a)] - c.y[at(b)], c.z[at(a)] - c.z[at(b)]};
      const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (r2 > reach.off2) continue;
      // Taken before the square root and the pair formula, as the separation is zero here. The
      // self term gets one Born radius, the pair term the product of two.
      if (k == i) {
        bookSelf(e, a, bornSelf(reach.rm, qg, s.born_radius[at(a)]));
        continue;
      }
      const double r = std::sqrt(r2);
      bookPair(e, a, b, d,
               bornPair(reach.taperAt(r, r2), reach.rm, qg, r, s.born_radius[at(a)] * s.born_radius[at(b)]));
    }
  }
}

void esolv_old_polar(Engine& e) { bornChainRule(e); }

}  // namespace vlt::engine
