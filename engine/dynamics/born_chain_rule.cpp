#include "engine/dynamics/born_chain_rule.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/dynamics/born_model_terms.h"
#include "engine/dynamics/born_radii.h"
#include "engine/setup/area_index.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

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

// The pair's share of the gradient: dE/dr along the pair, as s = (dE/dr) / r.
void addAlong(Engine& e, int i, int k, const Separation& d, double s) {
  PerAtom<Vector3>& g = e.gradient_components.array[term_array::solvation];
  const Vector3 v{s * d.dx, s * d.dy, s * d.dz};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    g[at(i)][axis] += v[axis];
    g[at(k)][axis] -= v[axis];
  }
  auto& virial = e.virial_tensor.component;
  virial[1] += v[0] * d.dx;
  virial[2] += v[1] * d.dy;
  virial[3] += v[2] * d.dz;
}

// Each unordered pair once, both directions: i's radius through k's volume
// and k's through i's; bonded and 1-3 pairs descreen neither.
void stillChain(Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  const double p4 = s.still_constants[3];
  const double p5 = s.still_constants[4];
  std::vector<int> mark(at(c.count + 1), 0);
  for (int i = 1; i <= c.count; ++i) {
    for (int k : bondedNeighbours(e, i)) mark[at(k)] = i;
    for (int k : partners13(e, i)) mark[at(k)] = i;
    const double bi = s.born_radius[at(i)];
    const double weight_i = s.born_chain_sum[at(i)] * bi * bi / kStillElectric;
    for (int k = i + 1; k <= c.count; ++k) {
      if (mark[at(k)] == i) continue;
      const Separation d = separation(c, i, k);
      const double radius_sum = s.radius[at(i)] + s.radius[at(k)];
      const double sum2 = radius_sum * radius_sum;
      const double bk = s.born_radius[at(k)];
      const double weight_k = s.born_chain_sum[at(k)] * bk * bk / kStillElectric;
      const double de_dr = weight_i * born_terms::still(d.r2, sum2, p4, p5, s.volume[at(k)]).slope +
                           weight_k * born_terms::still(d.r2, sum2, p4, p5, s.volume[at(i)]).slope;
      addAlong(e, i, k, d, de_dr / d.r);
    }
  }
}

// Every ordered pair: dE/dBi dBi/dS dS/dr, S the model's sum for atom i.
template <typename SlopeOfSum, typename TermSlope>
void orderedChain(Engine& e, SlopeOfSum slope_of_sum, TermSlope term_slope) {
  const SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  for (int i = 1; i <= c.count; ++i) {
    const double weight = s.born_chain_sum[at(i)] * slope_of_sum(i);
    if (weight == 0.0) continue;
    for (int k = 1; k <= c.count; ++k) {
      if (k == i) continue;
      const Separation d = separation(c, i, k);
      addAlong(e, i, k, d, weight * term_slope(i, k, d) / d.r);
    }
  }
}

void hctChain(Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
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
