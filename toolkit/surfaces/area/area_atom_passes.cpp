// The passes over the atoms. For each atom: its close neighbours (the atoms
// most likely to bury its points) from the list of its centre's node; a
// first stage that tests every sphere point against them only; a second
// stage that tests the kept points against the atoms of each point's own
// node list and sums the area weight of the exposed ones, with the area
// forces in the Gaussian kind.

#include <algorithm>

#include "toolkit/foundation/objects/standard_output.h"
#include "toolkit/grids/proximity/proximity_grid.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/surfaces/area/area_object.h"
#include "toolkit/surfaces/area/area_run.h"

namespace vlt::toolkit {

namespace {

// The sphere's share per point: 4 pi R^2 / M, with pi and 4 pi as these
// rounded constants. The Gaussian share is divided by S, which the table
// entries carry.
constexpr float kFourPi = 12.56636F;
constexpr float kPi = 3.14159F;

struct Point3 {
  float x, y, z;
};

Point3 position(const AreaRun& run, int atom) {
  const std::size_t at = 3 * static_cast<std::size_t>(atom);
  return {run.positions[at], run.positions[at + 1], run.positions[at + 2]};
}

Point3 difference(const Point3& p, const Point3& c) { return {p.x - c.x, p.y - c.y, p.z - c.z}; }

float squared_length(const Point3& d) { return d.x * d.x + d.y * d.y + d.z * d.z; }

std::size_t at(int atom) { return static_cast<std::size_t>(atom); }

// Visits the atoms of the node list starting at head, in list order, until
// visit returns true (then true). Numbers that name no atom are skipped.
template <class Visit>
bool walk_list(const AreaRun& run, std::int32_t head, Visit visit) {
  if (head <= 0) return false;
  for (auto entry = static_cast<std::size_t>(head); entry < run.list.size() && run.list[entry] != 0; ++entry) {
    const int atom = run.list[entry] - 1;
    if (atom < 0 || atom >= run.n) continue;
    if (visit(atom)) return true;
  }
  return false;
}

// An atom without an exponent (zero radius) carries no density: the table
// value at 0 would otherwise make it bury everything its lists reach.
float density(const AreaRun& run, int atom, float squared_distance) {
  const float alpha = run.exponents[at(atom)];
  if (alpha == 0.0F) return 0.0F;
  return area_table_value(*run.table, run.step.q * (alpha * squared_distance));
}

void gather_close_neighbours(AreaRun& run, int i) {
  run.close.clear();
  const Point3 centre = position(run, i);
  walk_list(run, run.atom_heads[at(i)], [&](int m) {
    if (m != i && squared_length(difference(centre, position(run, m))) < run.cutoff2) {
      run.close.push_back({m, run.squared_radii[at(m)]});
      run.squared_radii[at(m)] = 0.0F;
      run.marks[at(m)] = i;
    }
    return false;
  });
}

bool buried_by_close_neighbours(const AreaRun& run, const Point3& p, float& g) {
  g = 0.0F;
  for (const CloseNeighbour& neighbour : run.close) {
    const float d2 = squared_length(difference(p, position(run, neighbour.atom)));
    if (run.gaussian) {
      g += density(run, neighbour.atom, d2);
      if (g > run.threshold) return true;
    } else if (d2 < neighbour.squared_radius) {
      return true;
    }
  }
  return false;
}

// The first stage; the number of kept points.
int keep_unburied_points(AreaRun& run, int i, float radius) {
  const Point3 centre = position(run, i);
  const std::size_t points = run.directions.size() / 3;
  int kept = 0;
  for (std::size_t k = 0; k < points; ++k) {
    const double* u = run.directions.data() + 3 * k;
    const Point3 p{static_cast<float>(centre.x + radius * u[0]), static_cast<float>(centre.y + radius * u[1]),
                   static_cast<float>(centre.z + radius * u[2])};
    float g = 0.0F;
    if (buried_by_close_neighbours(run, p, g)) continue;
    const std::size_t v = at(kept);
    run.kept_points[3 * v] = p.x;
    run.kept_points[3 * v + 1] = p.y;
    run.kept_points[3 * v + 2] = p.z;
    run.point_index[v] = static_cast<int>(k);
    if (run.gaussian) run.kept_densities[v] = g;
    ++kept;
  }
  return kept;
}

void look_up_point_heads(AreaRun& run, int kept) {
  if (run.list.empty() || kept == 0) {
    std::fill(run.point_heads.begin(), run.point_heads.begin() + kept, 0);
    return;
  }
  if (proximity_lookup(run.kept_points.data(), kept, &run.grid, kSphereKindCoordinates, run.point_heads.data()) != 1)
    std::fill(run.point_heads.begin(), run.point_heads.begin() + kept, 0);
}

void save_dot(AreaRun& run, int i, const Point3& p, float strength) {
  const auto dot = static_cast<std::size_t>(run.dots_used);
  if (3 * dot + 3 > run.dots.size()) return;
  run.dots[3 * dot] = p.x;
  run.dots[3 * dot + 1] = p.y;
  run.dots[3 * dot + 2] = p.z;
  if (dot < run.strengths.size()) run.strengths[dot] = strength;
  ++run.saved_index[at(i)];
  ++run.dots_used;
}

Point3 kept_point(const AreaRun& run, int v) {
  const std::size_t k = 3 * at(v);
  return {run.kept_points[k], run.kept_points[k + 1], run.kept_points[k + 2]};
}

void discrete_second_stage(AreaRun& run, int i, int kept, float share) {
  for (int v = 0; v < kept; ++v) {
    const Point3 p = kept_point(run, v);
    const bool buried = walk_list(run, run.point_heads[at(v)], [&](int b) {
      if (run.marks[at(b)] == i) return false;
      return squared_length(difference(p, position(run, b))) < run.squared_radii[at(b)];
    });
    if (buried) continue;
    run.total += share;
    if (run.save) save_dot(run, i, p, 0.0F);
  }
}

// With forces on the density is summed again over the whole list (the atom
// itself left out), keeping each atom's gradient; without, it starts from
// the close neighbours' density and adds the atoms not yet counted.
bool gaussian_point_buried(AreaRun& run, int i, int v, const Point3& p, const double* u, float& g) {
  const std::size_t n = at(run.n);
  g = run.forces ? 0.0F : run.kept_densities[at(v)];
  return walk_list(run, run.point_heads[at(v)], [&](int b) {
    if (run.forces ? b == i : run.marks[at(b)] == i) return false;
    const Point3 d = difference(p, position(run, b));
    const float d2 = squared_length(d);
    const float e = density(run, b, d2);
    g += e;
    if (run.forces) {
      const float f = 2.0F * run.exponents[at(b)] * e;
      float* w = run.forces_work.data() + 3 * n + 3 * at(b);
      w[0] = f * d.x;
      w[1] = f * d.y;
      w[2] = f * d.z;
      if (run.radial) {
        const float enlarged = run.radii[at(b)] + run.probe;
        const float along = static_cast<float>(d.x * u[0] + d.y * u[1] + d.z * u[2]);
        run.radial_work[n + at(b)] = (enlarged != 0.0F ? -d2 * f / enlarged : 0.0F) + f * along;
      }
    }
    return g > run.threshold;
  });
}

// Minus the derivative of the point's strength s = A * S exp(-lambda g)
// moves each burier b by lambda * s * dg/dc_b, and the atom i, which
// carries the point, by the opposite.
void add_point_forces(AreaRun& run, int i, int v, float strength) {
  const std::size_t n = at(run.n);
  const auto scaled = static_cast<float>(run.lookup_scale * strength);
  float* force_i = run.forces_work.data() + 3 * at(i);
  walk_list(run, run.point_heads[at(v)], [&](int b) {
    if (b == i) return false;
    const float* w = run.forces_work.data() + 3 * n + 3 * at(b);
    float* force_b = run.forces_work.data() + 3 * at(b);
    for (int axis = 0; axis < 3; ++axis) {
      force_b[axis] += scaled * w[axis];
      force_i[axis] -= scaled * w[axis];
    }
    if (run.radial) run.radial_work[at(b)] += scaled * run.radial_work[n + at(b)];
    return false;
  });
}

void gaussian_second_stage(AreaRun& run, int i, int kept, float share, float radius) {
  for (int v = 0; v < kept; ++v) {
    const Point3 p = kept_point(run, v);
    const double* u = run.directions.data() + 3 * at(run.point_index[at(v)]);
    float g = 0.0F;
    if (gaussian_point_buried(run, i, v, p, u, g)) continue;
    const float entry =
        area_table_value(*run.table, static_cast<float>(run.lookup_scale * run.step.q * static_cast<double>(g)));
    const float strength = share * entry;
    run.total += strength;
    if (run.save && strength > 0.0F) save_dot(run, i, p, static_cast<float>(entry / run.gaussian_scale));
    if (run.radial && radius != 0.0F) run.radial_work[at(i)] += 2.0F * strength / radius;
    if (run.forces) add_point_forces(run, i, v, strength);
  }
}

void atom_pass(AreaRun& run, int i) {
  if (run.atom_heads[at(i)] == 0) {
    const Point3 c = position(run, i);
    print_standard_output("FLAGGING ERROR %f %f %f\n", static_cast<double>(c.x), static_cast<double>(c.y),
                static_cast<double>(c.z));
  }
  gather_close_neighbours(run, i);
  const float own = run.squared_radii[at(i)];
  run.squared_radii[at(i)] = 0.0F;
  run.marks[at(i)] = i;
  const float radius = run.radii[at(i)] + run.probe;

  const int kept = keep_unburied_points(run, i, radius);
  look_up_point_heads(run, kept);
  const auto points = static_cast<float>(run.directions.size() / 3);
  const double before = run.total;
  if (run.gaussian) {
    const float share = radius * radius * static_cast<float>(1.0 / run.gaussian_scale) * kFourPi / points;
    gaussian_second_stage(run, i, kept, share, radius);
  } else {
    const float share = radius * radius * 4.0F * kPi / points;
    discrete_second_stage(run, i, kept, share);
  }
  vq_set_area_atom_area_element(static_cast<float>(run.total - before), i, run.handle);

  run.squared_radii[at(i)] = own;
  for (const CloseNeighbour& neighbour : run.close) run.squared_radii[at(neighbour.atom)] = neighbour.squared_radius;
}

}  // namespace

void area_atom_passes(AreaRun& run) {
  for (int i = 0; i < run.n; ++i)
    if (!left_out(run, i)) atom_pass(run, i);
}

}  // namespace vlt::toolkit
