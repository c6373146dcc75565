/*
 * Turns node densities into dielectrics, for the face between two neighbouring nodes and, on
 * request, for the nodes themselves in place. Sharp and harmonic faces are computed directly from
 * the two densities. Smoothed faces and node values go through one exponential lookup table, which
 * is kept in the shared electrostatics state and rebuilt when inner, outer or A changes. Faces are
 * made before nodes, since the node step overwrites the densities the faces are computed from.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/electrostatics/solver/dielectric_face_maps.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/numerics/number_rounding.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

namespace tk = vlt::toolkit;

constexpr int kTableSteps = 10000;
constexpr float kLowDensity = 0.001F;

// The table for (inner, outer, A), kept while they stay the same. False when
// its cut-off would not be a positive finite density (A == 0, for one);
// the table is then left as it was.
bool ensure_table(float inner, float outer, float a) {
  tk::DielectricExponentialTable& table = tk::electrostatics_state().exponential_table;
  if (table.built != 0 && table.inner == inner && table.outer == outer && table.a_parameter == a) return true;
  const float steepness = std::fabs(a);
  // The density at which the remaining exponential term has shrunk to 0.001 of inner. With inner
  // 2, outer 80 and A = 3 this is -ln(0.002 / 78) / 3 = 3.524.
  const float cutoff = -std::log(std::fabs(inner) * 0.001F / std::fabs(outer - inner)) / steepness;
  // Besides A == 0, this rejects an inner of 0 and two dielectrics so close that the term starts
  // below the limit: inner 80 with outer 80.05 gives a negative cut-off.
  if (!std::isfinite(cutoff) || !(cutoff > 0.0F)) return false;
  const float scale = static_cast<float>(kTableSteps) / cutoff;
  // The decay over one table step. Multiplying it up in long double keeps the rounding error of
  // 10000 products small.
  const long double ratio = exp_float(-steepness / scale);
  // Slot 0 stands for density 0 and keeps outer; the loop fills the rest. In the example above the
  // last slot holds about 2.002, so the jump to inner at the cut-off is slight.
  table.values.assign(kTableSteps + 1, outer);
  long double power = 1.0L;
  for (int k = 1; k <= kTableSteps; ++k) {
    power *= ratio;
    table.values[static_cast<std::size_t>(k)] =
        static_cast<float>(static_cast<long double>(inner) + static_cast<long double>(outer - inner) * power);
  }
  table.cutoff = cutoff;
  table.scale = scale;
  table.inner = inner;
  table.outer = outer;
  table.a_parameter = a;
  table.built = 1;
  vq_printf(0, "exponentiating lookup table constructed\n");
  return true;
}

// Takes the slot below without interpolating: with a cut-off of 3.524, density 1 falls in slot
// 2837 and gives about 5.89 for inner 2, outer 80 and A = 3. Both callers have already dealt with
// densities outside 0.001 to the cut-off, so the cast stays in range.
float table_entry(const tk::DielectricExponentialTable& table, float density) {
  const int slot = static_cast<int>(density * table.scale);
  return table.values[static_cast<std::size_t>(std::clamp(slot, 0, kTableSteps))];
}

// A face density below 0.001 (or not a number) is solvent.
float face_lookup(const tk::DielectricExponentialTable& table, float t) {
  if (!(t >= kLowDensity)) return table.outer;
  if (t >= table.cutoff) return table.inner;
  return table_entry(table, t);
}

// A node density at or below 0.001 (or not a number) is solvent.
float node_lookup(const tk::DielectricExponentialTable& table, float v) {
  if (!(v > kLowDensity)) return table.outer;
  if (v >= table.cutoff) return table.inner;
  return table_entry(table, v);
}

// Both forms lower the mean as the two densities differ more; b = 0 gives the plain mean and b = 1
// the smaller density. For 1 and 0.2, b = 0.5 gives 0.4 and b = -0.5 gives 0.6 - 0.5 * 0.64 =
// 0.28. A negative b can push the result below 0, which face_lookup treats as solvent.
float smoothed_density(float vp, float vq, float b) {
  if (b < 0.0F) {
    const float difference = vp - vq;
    return (vp + vq) / 2.0F + b * difference * difference;
  }
  const float low_weight = 1.0F + b;
  const float high_weight = 1.0F - b;
  return (low_weight * std::min(vp, vq) + high_weight * std::max(vp, vq)) / 2.0F;
}

// Compares the mean density with a. On an exact tie the first node decides: with a = 0.5, the pair
// 0.75, 0.25 gives inner and the reverse gives outer.
float sharp_face(float vp, float vq, float a, float inner, float outer) {
  const float sum = vp + vq;
  if (sum > 2.0F * a) return inner;
  if (sum < 2.0F * a) return outer;
  return vp > a ? inner : outer;
}

float harmonic_face(float vp, float vq, float a, float inner, float outer) {
  const float mean = (inner + outer) / 2.0F;
  if (vp <= a) {
    if (!(vq > a)) return outer;
    // f is where the density passes a, measured from the first node; vq > a >= vp keeps the
    // divisor positive. With inner 2, outer 80, a = 0.5 and densities 0 and 1, f = 0.5 and the
    // face is 160 / 41 = 3.90.
    const float f = (a - vp) / (vq - vp);
    return inner * outer / (mean + (inner - outer) * (f - 0.5F));
  }
  if (!(vq < a)) return inner;
  const float f = (a - vp) / (vq - vp);
  return inner * outer / (mean + (inner - outer) * (0.5F - f));
}

// Visits every face whose two nodes both have i <= nx-2, j <= ny-2,
// k <= nz-2 at p: rule(v[p], v[q]) goes to that axis's map at p.
template <typename Rule>
void for_each_face(const plain_grid& density, const level_face_maps& maps, Rule rule) {
  const std::int64_t nx = density.nx;
  const std::int64_t plane = nx * density.ny;
  const std::int64_t steps[3] = {1, nx, plane};
  float* targets[3] = {maps.x, maps.y, maps.z};
  const float* v = density.values;
  // Stopping one short of each end keeps v[p + step] inside the grid; map values on the last
  // planes are not written.
  for (std::int64_t k = 0; k <= density.nz - 2; ++k)
    for (std::int64_t j = 0; j <= density.ny - 2; ++j)
      for (std::int64_t i = 0; i <= nx - 2; ++i) {
        const std::int64_t p = i + nx * j + plane * k;
        for (int axis = 0; axis < 3; ++axis) targets[axis][p] = rule(v[p], v[p + steps[axis]]);
      }
}

void fill(float* values, std::int64_t count, float value) {
  if (values != nullptr) std::fill(values, values + count, value);
}

}  // namespace

void make_dielectric_map(plain_grid density, level_face_maps maps, float inner, float outer, float a, int node_flag,
                         int mode, float b) {
  vq_printf(0, "Making dielectric map with A= %f, B=%f\n", static_cast<double>(a), static_cast<double>(b));
  const std::int64_t nodes = tk::grid_node_count(density);
  // Handled first because the table's cut-off divides by outer - inner. Unlike the general path,
  // this one also fills the maps' last planes and accepts any nonzero node_flag or mode.
  if (outer - inner == 0.0F) {
    if (node_flag != 0) fill(density.values, nodes, inner);
    if (mode != 0) {
      fill(maps.x, nodes, inner);
      fill(maps.y, nodes, inner);
      fill(maps.z, nodes, inner);
    }
    return;
  }
  if (density.values == nullptr) return;
  const bool faces = maps.x != nullptr && maps.y != nullptr && maps.z != nullptr;
  if (faces && mode == 3)
    for_each_face(density, maps, [&](float vp, float vq) { return sharp_face(vp, vq, a, inner, outer); });
  if (faces && mode == 4)
    for_each_face(density, maps, [&](float vp, float vq) { return harmonic_face(vp, vq, a, inner, outer); });

  const bool smoothed = mode == 1 || mode == 2;
  if (node_flag != 1 && !smoothed) return;
  if (!ensure_table(inner, outer, a)) return;
  const tk::DielectricExponentialTable& table = tk::electrostatics_state().exponential_table;
  if (faces && smoothed)
    for_each_face(density, maps, [&](float vp, float vq) { return face_lookup(table, smoothed_density(vp, vq, b)); });
  // Must stay last: the densities are replaced in place, and a face computed afterwards would read
  // dielectrics as densities.
  if (node_flag == 1)
    for (std::int64_t p = 0; p < nodes; ++p) density.values[p] = node_lookup(table, density.values[p]);
}
