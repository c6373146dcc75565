/*
 * Sums the weighted exposed area of the spheres that active atoms can affect, and the derivatives
 * of that sum. surface grows the radii by the probe, marks the spheres in reach of an active atom,
 * and hands each marked one to arcArea, whose callback passes the sphere's circles to
 * addCircleDerivatives. Each circle adds to two atoms, so an atom's derivative is complete only
 * once the last sphere is done. Spheres out of reach keep an area of 0 and are missing from the
 * total.
 */
#include "engine/dynamics/surface_area.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/setup/arc_method.h"
#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

constexpr ArcMessages kMessages = {
    " SURFACE  --  Increase the Value of MAXARC",
    " SURFACE  --  Connectivity Error at Atom",
    " SURFACE  --  Negative Area at Atom",
};

bool active(const Engine& e, int atom) { return e.active_atoms.flag[at(atom)] != 0; }

std::vector<double> grownRadii(const Engine& e, std::span<const double> radius, double probe) {
  std::vector<double> grown(at(e.atom_coordinates.count + 1), 0.0);
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    // A radius of 0 means no sphere and must stay 0, or the probe alone would give the atom a
    // surface. With a probe of 1.4, a radius of 1.7 becomes 3.1.
    if (radius[at(i)] != 0.0) grown[at(i)] = radius[at(i)] + probe;
  }
  return grown;
}

// Only spheres that touch an active atom's sphere (the active atoms'
// own included) can change when active atoms move.
std::vector<bool> nearActiveAtoms(const Engine& e, std::span<const double> grown) {
  const AtomCoordinates& c = e.atom_coordinates;
  std::vector<bool> computed(at(c.count + 1), false);
  for (int a = 1; a <= c.count; ++a) {
    if (!active(e, a)) continue;
    // k also runs over a itself, where the distance is 0, so an active atom marks its own sphere.
    // The cost grows with active atoms times all atoms.
    for (int k = 1; k <= c.count; ++k) {
      const double dx = c.x[at(k)] - c.x[at(a)];
      const double dy = c.y[at(k)] - c.y[at(a)];
      const double dz = c.z[at(k)] - c.z[at(a)];
      // Comparing squares avoids a root for each pair; two grown radii of 3.1 reach 6.2, so a pair
      // is marked up to a squared distance of 38.44.
      const double reach = grown[at(a)] + grown[at(k)];
      if (dx * dx + dy * dy + dz * dz <= reach * reach) computed[at(k)] = true;
    }
  }
  return computed;
}

void addScaled(Vector3& to, double scale, const Vector3& v) {
  for (std::size_t axis = 0; axis < 3; ++axis) to[axis] += scale * v[axis];
}

// Moving neighbour k moves only its own circle on sphere i, and of that
// circle only the exposed arcs bound the exposed area: d area / d centre(k)
// is R / d times the integral, in angle over those arcs, of centre(k) minus
// the point on the circle; in the circle's frame (d - R g) arcsum e_z +
// r (cos_sum e_x + sin_sum e_y). The area depends on relative positions
// only, so sphere i takes the opposite.
void addCircleDerivatives(std::span<Vector3> derivative, int i, double weight, double big_r,
                          std::span<const ArcCircle> circles) {
  for (const ArcCircle& c : circles) {
    if (!c.present) continue;
    const double b = std::sqrt(c.b2);
    // A right-handed set of unit vectors with ez pointing to the neighbour. For a neighbour along
    // x, b equals d and the three become ez = (1, 0, 0), ex = (0, 0, -1) and ey = (0, 1, 0). The
    // angles behind cos_sum and sin_sum must be measured in this same frame.
    const Vector3 ez = {c.dx / c.d, c.dy / c.d, c.dz / c.d};
    const Vector3 ex = {c.dx * c.dz / (b * c.d), c.dy * c.dz / (b * c.d), -b / c.d};
    const Vector3 ey = {-c.dy / b, c.dx / b, 0.0};
    const double scale = weight * big_r / c.d;
    Vector3 shift{};
    addScaled(shift, scale * (c.d - big_r * c.g) * c.arcsum, ez);
    addScaled(shift, scale * c.r * c.cos_sum, ex);
    addScaled(shift, scale * c.r * c.sin_sum, ey);
    // The equal and opposite pair keeps the derivatives summing to zero over the two atoms, so
    // shifting the whole system leaves the area unchanged.
    addScaled(derivative[at(c.atom)], 1.0, shift);
    addScaled(derivative[at(i)], -1.0, shift);
  }
}

void listAreas(Engine& e, double total, std::span<const double> area, std::span<const Vector3> derivative,
               std::span<const double> weight, const std::vector<bool>& computed) {
  const int out = e.io_units.output;
  e.files.write(out, "");
  e.files.write(out, " Weighted Atomic Surface Areas and Derivatives :");
  e.files.write(out, "");
  e.files.write(out, Record()
                         .x(4)
                         .a("Atom")
                         .x(7)
                         .a("Area Term")
                         .x(10)
                         .a("dA/dx")
                         .x(7)
                         .a("dA/dy")
                         .x(7)
                         .a("dA/dz")
                         .x(6)
                         .a("Weight")
                         .str());
  e.files.write(out, "");
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    // Only the marked spheres are listed, so a gap in the atom numbers means an atom out of reach
    // of the active ones.
    if (!computed[at(i)]) continue;
    const Vector3& g = derivative[at(i)];
    e.files.write(out, Record()
                           .i(i, 8)
                           .x(4)
                           .f(area[at(i)], 12, 4)
                           .x(3)
                           .f(g[0], 12, 4)
                           .f(g[1], 12, 4)
                           .f(g[2], 12, 4)
                           .f(weight[at(i)], 12, 4)
                           .str());
  }
  e.files.write(out, "");
  e.files.write(out, Record().a(" Total Weighted Surface Area :").x(5).f(total, 16, 4).str());
}

}  // namespace

void surface(Engine& e, double& total, std::span<double> area, std::span<Vector3> derivative,
             std::span<const double> radius, std::span<const double> weight, double probe) {
  const int n = e.atom_coordinates.count;
  total = 0.0;
  // The extra element is the unused slot 0 of arrays counted from 1; both arrays must hold at
  // least n + 1 elements.
  std::fill(area.begin(), area.begin() + n + 1, 0.0);
  std::fill(derivative.begin(), derivative.begin() + n + 1, Vector3{});
  const std::vector<double> grown = grownRadii(e, radius, probe);
  const std::vector<bool> computed = nearActiveAtoms(e, grown);
  for (int i = 1; i <= n; ++i) {
    if (!computed[at(i)]) continue;
    const double w = weight[at(i)];
    const double big_r = grown[at(i)];
    // The callback adds into derivative for sphere i and its neighbours alike, so the array must
    // be cleared before this loop and not inside it.
    const double exposed = arcArea(e, i, grown, kMessages, [&](std::span<const ArcCircle> circles) {
      addCircleDerivatives(derivative, i, w, big_r, circles);
    });
    area[at(i)] = w * exposed;
    total += w * exposed;
  }
  // Inactive atoms collect terms as neighbours or as spheres of their own, so they can be zeroed
  // only after all spheres are done.
  for (int i = 1; i <= n; ++i) {
    if (!active(e, i)) derivative[at(i)] = Vector3{};
  }
  if (e.output_switches.debug != 0) listAreas(e, total, area, derivative, weight, computed);
}

}  // namespace vlt::engine
