// Edge dielectric values from a 0..1 grid and at single surface points.
#include <cstdint>

#include "toolkit/surfaces/dielectric/dielectric_crossings.h"

namespace vlt::toolkit {

namespace {

// Added before truncation so a point a rounding error below a node still
// takes that node; taken off again for the fraction.
constexpr float kNodeNudge = 0.000001F;

// Where a surface point falls on the grid: its node, the axis of the edge
// it lies on and the fraction t along that edge.
struct edge_position {
  // Flat index with x running fastest: node (2, 3, 1) of a 10 by 10 by 10 grid is 2 + 10 * (3 + 10
  // * 1) = 132.
  std::int64_t node = 0;
  int axis = 0;
  // Removing the nudge can leave this a hair below zero for a point right on a node.
  float t = 0.0F;
};

// A surface point is expected to lie on a grid edge, so two of its fractions are near zero and the
// largest one names the axis. Grid coordinates (2.0, 3.4, 1.0) give node (2, 3, 1), axis 1 and t
// of about 0.4. On failure out is left untouched.
bool locate_point(const plain_grid& grid, const float* p, edge_position* out) {
  const std::int32_t counts[3] = {grid.nx, grid.ny, grid.nz};
  std::int64_t index[3] = {0, 0, 0};
  float fraction[3] = {0.0F, 0.0F, 0.0F};
  for (int a = 0; a < 3; ++a) {
    const float u = (p[a] - grid_low_corner(grid, a)) * grid.inverse_spacing + kNodeNudge;
    // A point off the grid (or not a number) has no edge to write.
    if (!(u >= 0.0F) || u >= static_cast<float>(counts[a])) return false;
    // Truncation acts as a floor here, because negative values were turned away above.
    index[a] = static_cast<std::int64_t>(u);
    fraction[a] = u - kNodeNudge - static_cast<float>(index[a]);
  }
  out->node = index[0] + grid.nx * (index[1] + static_cast<std::int64_t>(grid.ny) * index[2]);
  // The comparisons are strict, so a tie goes to the lower axis: equal y and z fractions choose y,
  // and three equal ones choose x.
  if (fraction[2] > fraction[0] && fraction[2] > fraction[1]) {
    out->axis = 2;
  } else if (fraction[1] > fraction[0]) {
    out->axis = 1;
  } else {
    out->axis = 0;
  }
  out->t = fraction[out->axis];
  return true;
}

float* axis_map(const face_dielectric_maps& maps, int axis) {
  return axis == 0 ? maps.x : axis == 1 ? maps.y : maps.z;
}

const float* point_at(const mesh_vertex* vertices, int vertex_count, const float* points, int i) {
  // Reading a vertex as three floats from x onward relies on mesh_vertex keeping its coordinates
  // next to each other in x, y, z order.
  return vertex_count > 0 ? &vertices[i].x : points + 3 * static_cast<std::int64_t>(i);
}

// Treats the edge as two layers in series, t of its length in the near dielectric and the rest in
// the far one. With inner 2, outer 80, the node inside and t = 0.25, this gives 160 / (0.75 * 2 +
// 0.25 * 80), about 7.44. At t = 1 the result is the near value, at t = 0 the far one.
float harmonic_value(bool inside, float t, float inner, float outer) {
  const float near = inside ? inner : outer;
  const float far = inside ? outer : inner;
  return inner * outer / ((1.0F - t) * near + t * far);
}

// The edge takes the dielectric found at its midpoint. With the node inside and the cut at 0.7 the
// midpoint is still inside, giving inner; a cut at exactly 0.5 gives outer from either side.
float sharp_value(bool inside, float t, float inner, float outer) {
  if (inside) return t > 0.5F ? inner : outer;
  return t >= 0.5F ? outer : inner;
}

// Both ends of the edge and the four side neighbours of each across the
// other two axes, in the order they are tried.
void examined_offsets(const plain_grid& grid, int axis, std::int64_t offsets[10]) {
  // Index steps: d moves one node along y, a moves one along z.
  const std::int64_t d = grid.nx;
  const std::int64_t a = d * grid.ny;
  // For nx = ny = 10 the x row is 0, 1, 10, -10, 100, -100, 11, -9, 101, -99: the two ends, four
  // neighbours of the near end, then four of the far end.
  const std::int64_t x[10] = {0, 1, d, -d, a, -a, d + 1, 1 - d, a + 1, 1 - a};
  const std::int64_t y[10] = {0, d, 1, -1, a, -a, d + 1, d - 1, d + a, d - a};
  const std::int64_t z[10] = {0, a, 1, -1, d, -d, a + 1, a - 1, d + a, a - d};
  const std::int64_t* chosen = axis == 0 ? x : axis == 1 ? y : z;
  for (int i = 0; i < 10; ++i) offsets[i] = chosen[i];
}

float squared_distance(const float* p, const float* q) {
  const float dx = p[0] - q[0];
  const float dy = p[1] - q[1];
  const float dz = p[2] - q[2];
  return dx * dx + dy * dy + dz * dz;
}

// Borrows the caller's arrays for the length of one call. A positive sphere_count selects the
// four-float records; otherwise the three-float points are used.
struct sphere_set {
  const float* spheres;
  int sphere_count;
  const float* sphere_points;
  int sphere_point_count;
  float probe_radius;
};

// Whether item label (1-based) holds the point; a label that names no item
// holds nothing.
bool sphere_holds(const sphere_set& set, std::int32_t label, const float* p) {
  if (set.sphere_count > 0) {
    if (label > set.sphere_count || set.spheres == nullptr) return false;
    // Labels start at 1, so label 3 begins at float 8. The caller passes positive labels only,
    // which keeps this offset from going negative.
    const float* s = set.spheres + 4 * static_cast<std::int64_t>(label - 1);
    const float r = s[3] + set.probe_radius;
    // Strict comparison: a point exactly on the inflated sphere is not held by it.
    return squared_distance(p, s) < r * r;
  }
  if (label > set.sphere_point_count || set.sphere_points == nullptr) return false;
  const float* s = set.sphere_points + 3 * static_cast<std::int64_t>(label - 1);
  return squared_distance(p, s) < set.probe_radius * set.probe_radius;
}

// One holding sphere is enough, so the order of the offsets affects only how soon the search ends,
// not its answer.
bool inside_labelled_sphere(const plain_grid& grid, const sphere_set& set, const edge_position& at, const float* p) {
  std::int64_t offsets[10];
  examined_offsets(grid, at.axis, offsets);
  const std::int64_t n = grid_node_count(grid);
  for (const std::int64_t offset : offsets) {
    const std::int64_t m = at.node + offset;
    // Neighbours can fall before the first node or past the last, as offset -1 does from node 0,
    // and must be skipped before the label is read.
    if (m < 0 || m >= n) continue;
    const std::int32_t label = grid.integers[m];
    if (label > 0 && sphere_holds(set, label, p)) return true;
  }
  return false;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void fill_dielectric_maps(plain_grid grid, face_dielectric_maps maps, float inner, float outer) {
  const std::int64_t n = tk::grid_node_count(grid);
  if (grid.values == nullptr) return;
  for (std::int64_t i = 0; i < n; ++i) {
    // With inner 2 and outer 80, a grid value of 0.25 gives 80 - 78 * 0.25 = 60.5.
    const float value = outer + (inner - outer) * grid.values[i];
    maps.x[i] = value;
    maps.y[i] = value;
    maps.z[i] = value;
  }
}

void set_face_dielectric_at_points(face_dielectric_maps maps, plain_grid grid, float inner, float outer,
                                   const mesh_vertex* vertices, int vertex_count, const float* points,
                                   int point_count, int mode) {
  if (mode != 0 && mode != 1) return;
  if (grid.integers == nullptr) return;
  const int count = vertex_count > 0 ? vertex_count : point_count;
  if (count <= 0 || (vertex_count > 0 ? vertices == nullptr : points == nullptr)) return;
  for (int i = 0; i < count; ++i) {
    tk::edge_position at;
    if (!tk::locate_point(grid, tk::point_at(vertices, vertex_count, points, i), &at)) continue;
    // The label of the edge's lower node alone decides which side the edge starts on; any non-zero
    // label counts as inside.
    const bool inside = grid.integers[at.node] != 0;
    const float value =
        mode == 0 ? tk::harmonic_value(inside, at.t, inner, outer) : tk::sharp_value(inside, at.t, inner, outer);
    // When several points fall on one edge, the last of them sets its value.
    tk::axis_map(maps, at.axis)[at.node] = value;
  }
}

int set_face_dielectric_near_spheres(face_dielectric_maps maps, plain_grid grid, float inner, float outer,
                                     float probe_radius, const float* spheres, int sphere_count,
                                     const float* sphere_points, int sphere_point_count, const mesh_vertex* vertices,
                                     int vertex_count, const float* points, int point_count) {
  const int count = vertex_count > 0 ? vertex_count : point_count;
  if (count <= 0 || grid.integers == nullptr || (vertex_count > 0 ? vertices == nullptr : points == nullptr))
    return grid.nz - 1;
  const tk::sphere_set set{spheres, sphere_count, sphere_points, sphere_point_count, probe_radius};
  for (int i = 0; i < count; ++i) {
    const float* p = tk::point_at(vertices, vertex_count, points, i);
    tk::edge_position at;
    // A point off the grid writes nothing but is still part of the returned count.
    if (!tk::locate_point(grid, p, &at)) continue;
    tk::axis_map(maps, at.axis)[at.node] = tk::inside_labelled_sphere(grid, set, at, p) ? inner : outer;
  }
  return count;
}
