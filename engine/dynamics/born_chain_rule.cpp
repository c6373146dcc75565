/*
 * Turns dE/dB of each atom into forces on atom pairs. The chosen model's function multiplies
 * born_chain_sum by dB/dS, the radius's slope in its descreening sum, and then by the slope of
 * each pair term in r. The result is booked on lanes that are merged into the solvation gradient
 * and virial at the end. The radii and chain sums must already belong to the current coordinates,
 * and the radii, offsets and volumes passed to born_terms must be the ones born() uses, or the
 * gradient no longer matches the energy.
 */
#include "engine/dynamics/born_chain_rule.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/dynamics/pair_lanes.h"
#include "engine/dynamics/born_model_terms.h"
#include "engine/dynamics/born_radii.h"
#include "engine/setup/area_index.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

// Positive, although the radius itself is -166.02691 / g: differentiating that gives +166.02691 /
// g^2, which is B^2 / 166.02691.
constexpr double kStillElectric = 166.02691;  // half the electric factor: dB/dg = B^2 / 166.02691

struct Separation {
  double dx, dy, dz, r2, r;
};

Separation separation(const AtomCoordinates& c, int i, int k) {
  const double dx = c.x[at(i)] - c.x[at(k)];
  const double dy = c.y[at(i)] - c.y[at(k)];
  const double dz = c.z[at(i)] - c.z[at(k)];
  const double r2 = dx * dx + dy * dy + dz * dz;
  return {dx, dy, dz, r2, std::sqrt(r2)};
}

// The pair's share of the gradient: dE/dr along the pair, as s = (dE/dr) / r,
// with the diagonal virial in the lane's first three sums.
void addAlong(PairLane& lane, int i, int k, const Separation& d, double s) {
  const Vector3 v{s * d.dx, s * d.dy, s * d.dz};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // Since d points from k to i, i gets the plus sign; k's equal and opposite share keeps the
    // total gradient unchanged.
    lane.gradient[at(i)][axis] += v[axis];
    lane.gradient[at(k)][axis] -= v[axis];
  }
  lane.sums[0] += v[0] * d.dx;
  lane.sums[1] += v[1] * d.dy;
  lane.sums[2] += v[2] * d.dz;
}

// The chain rule's pairs on the lanes: into the solvation gradient, the
// virial after all lanes.
template <class Row>
void chainOnLanes(Engine& e, double pairs_per_atom, const Row& row) {
  auto& virial = e.virial_tensor.component;
  const int n = e.atom_coordinates.count;
  // pairs_per_atom times n is the number of pairs the rows visit, about n^2 / 2 for STILL and n^2
  // for the ordered models.
  PairLanes lanes(e, n, pairs_per_atom * n, e.gradient_components.array[term_array::solvation], {},
                  {virial[1], virial[2], virial[3]});
  lanes.run(row);
  const std::array<double, kLaneSums> total = lanes.finish();
  // The lanes were given the current virial to start from, so the totals replace it instead of
  // being added again.
  for (std::size_t axis = 0; axis < 3; ++axis) virial[axis + 1] = total[axis];
}

// Each unordered pair once, both directions: i's radius through k's volume
// and k's through i's; bonded and 1-3 pairs descreen neither.
void stillChain(Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  const double p4 = s.still_constants[3];
  const double p5 = s.still_constants[4];
  chainOnLanes(e, 0.5 * c.count, [&](int i, PairLane& lane) {
    // Marks hold the row number instead of a flag, so a lane can go from row to row without
    // clearing them: a mark left by row 3 does not match in row 7. Atoms count from 1, so the
    // initial 0 matches no row.
    if (lane.mark.empty()) lane.mark.assign(at(c.count + 1), 0);
    for (int k : bondedNeighbours(e, i)) lane.mark[at(k)] = i;
    for (int k : partners13(e, i)) lane.mark[at(k)] = i;
    const double bi = s.born_radius[at(i)];
    // dE/dBi times dBi/dg, constant for the whole row.
    const double weight_i = s.born_chain_sum[at(i)] * bi * bi / kStillElectric;
    for (int k = i + 1; k <= c.count; ++k) {
      // Only i's neighbours are marked, which serves both directions as long as the neighbour
      // lists are symmetric.
      if (lane.mark[at(k)] == i) continue;
      const Separation d = separation(c, i, k);
      const double radius_sum = s.radius[at(i)] + s.radius[at(k)];
      const double sum2 = radius_sum * radius_sum;
      const double bk = s.born_radius[at(k)];
      const double weight_k = s.born_chain_sum[at(k)] * bk * bk / kStillElectric;
      // Each direction uses the volume of the atom that does the descreening: k's volume for i's
      // radius and i's for k's.
      const double de_dr = weight_i * born_terms::still(d.r2, sum2, p4, p5, s.volume[at(k)]).slope +
                           weight_k * born_terms::still(d.r2, sum2, p4, p5, s.volume[at(i)]).slope;
      addAlong(lane, i, k, d, de_dr / d.r);
    }
  });
}

// Every ordered pair: dE/dBi dBi/dS dS/dr, S the model's sum for atom i.
template <typename SlopeOfSum, typename TermSlope>
void orderedChain(Engine& e, SlopeOfSum slope_of_sum, TermSlope term_slope) {
  const SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  chainOnLanes(e, c.count, [&](int i, PairLane& lane) {
    // For HCT a radius held at its lower bound has slope 0, so the whole row drops out here.
    const double weight = s.born_chain_sum[at(i)] * slope_of_sum(i);
    if (weight == 0.0) return;
    // Runs over all k, not just k > i, because the term k adds to i's sum differs in general from
    // the one i adds to k's.
    for (int k = 1; k <= c.count; ++k) {
      if (k == i) continue;
      const Separation d = separation(c, i, k);
      addAlong(lane, i, k, d, weight * term_slope(i, k, d) / d.r);
    }
  });
}

void hctChain(Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
  // The same offset radius that hctRadii uses; hctSlope compares the stored radius with it to tell
  // whether the bound is in force.
  const auto offset = [&s](int atom) { return s.radius[at(atom)] + s.born_offset; };
  orderedChain(
      e, [&](int i) { return born_terms::hctSlope(s.born_radius[at(i)], offset(i)); },
      [&](int i, int k, const Separation& d) {
        return born_terms::hct(d.r, offset(i), offset(k) * s.descreen_scale[at(k)]).slope;
      });
}

void aceChain(Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
  const PerAtom<int>& cls = e.atom_identities.atom_class;
  double volume = 0.0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) volume += s.volume[at(i)];
  // mu depends on the atom volumes alone, not on the coordinates, so it adds no derivative of its
  // own.
  const double mu = born_terms::aceMu(volume);
  orderedChain(
      e, [&](int i) { return born_terms::aceSlope(s.born_radius[at(i)], mu); },
      [&](int i, int k, const Separation& d) {
        const auto ci = at(cls[at(i)]), ck = at(cls[at(k)]);
        return born_terms::ace(d.r2, s.ace_prefactor[ci][ck], s.ace_width[ci][ck], s.ace_radius[ci][ck],
                               s.volume[at(k)])
            .slope;
      });
}

}  // namespace

void bornChainRule(Engine& e) {
  switch (bornModel(e.solvation_arrays)) {
    case BornModel::still: stillChain(e); break;
    case BornModel::hct: hctChain(e); break;
    case BornModel::ace: aceChain(e); break;
    case BornModel::onion:
    case BornModel::none: break;
  }
}

}  // namespace vlt::engine
