// A probe-sphere curvature: how much of a probe sphere resting on each
// vertex lies outside the atoms' probe-swept volume.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/surfaces/generation/molecule_spheres.h"
#include "toolkit/surfaces/points/sphere_points.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace vlt::toolkit {

namespace {

constexpr float kCurvatureSpacing = 0.25F;
constexpr int kProbeDirectionLevel = 9;  // 360 directions of the "tri" set
constexpr int kProbeDirections = 360;

// The nodes within radius + probe of an atom, marked in a grid around the
// atoms; the integers live in marks.
struct AtomVolume {
  plain_grid grid;
  // grid.integers points into this vector. Moving the struct keeps that pointer good, but a copy
  // would still point at the marks of the original.
  std::vector<std::int32_t> marks;
  Vec3 low{};

  // A direction that reaches past the grid counts as unmarked: nothing is
  // read outside it.
  bool marked(const std::array<float, 3>& g) const {
    const std::array<std::int32_t, 3> n{grid.nx, grid.ny, grid.nz};
    std::array<std::int64_t, 3> node{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // Written as a negated comparison so that NaN is refused too. The range test has to come
      // before the cast, which is undefined for values that do not fit the integer.
      if (!(g[axis] >= 0.0F) || g[axis] >= static_cast<float>(n[axis])) return false;
      node[axis] = static_cast<std::int64_t>(std::trunc(g[axis]));
    }
    // x runs fastest: in a grid of 10 x 10 x 10, node (3, 2, 1) is at 3 + 10 * (2 + 10 * 1) = 123.
    return marks[static_cast<std::size_t>(node[0] + grid.nx * (node[1] + grid.ny * node[2]))] != 0;
  }
};

std::optional<AtomVolume> atom_volume(const MoleculeSpheres& atoms, float probe) {
  AtomVolume volume;
  // The largest radius plus the probe is the furthest that a marked sphere reaches from its atom;
  // 3.0 is added beyond that. At least one atom is needed here, which curvature_atoms ensures.
  const float margin = *std::max_element(atoms.radii.begin(), atoms.radii.end()) + 3.0F + probe;
  if (grid_around_points(atoms.coordinates.data(), atoms.count, margin, margin, margin, kCurvatureSpacing,
                         &volume.grid) != 1)
    return std::nullopt;
  const std::int64_t nodes = grid_node_count(volume.grid);
  if (nodes <= 0) return std::nullopt;
  volume.marks.assign(static_cast<std::size_t>(nodes), 0);
  // The marks are zeroed and attached before the mapping runs, so nodes it does not reach read as
  // unmarked.
  volume.grid.integers = volume.marks.data();
  volume.grid.values = nullptr;
  map_named_spheres_to_grid(atoms.coordinates.data(), "coordinates", atoms.radii.data(), volume.grid, probe,
                            atoms.count, 0.0F);
  for (std::size_t axis = 0; axis < 3; ++axis) volume.low[axis] = grid_low_corner(volume.grid, static_cast<int>(axis));
  return volume;
}

std::vector<float> probe_directions(float probe) {
  std::vector<float> directions(3 * kProbeDirections);
  int count = 0;
  make_sphere_points(directions.data(), &count, "tri", kProbeDirectionLevel);
  // Turns unit directions into offsets in grid steps: a probe of 1.4 at spacing 0.25 gives a
  // length of 5.6.
  for (float& component : directions) component *= probe / kCurvatureSpacing;
  return directions;
}

// The probe's centre is placed one probe radius from the vertex along its normal, so the sphere
// touches the vertex. The points on that sphere are then looked up in the marks.
float vertex_curvature(const AtomVolume& volume, const std::vector<float>& directions, const Vec3& v, const Vec3& n,
                       float probe) {
  std::array<float, 3> g{};
  // The added 0.5 makes the truncation in marked round to the nearest grid step.
  for (std::size_t axis = 0; axis < 3; ++axis)
    g[axis] = (v[axis] + probe * n[axis] - volume.low[axis]) / kCurvatureSpacing + 0.5F;
  int j = 0;
  for (std::size_t d = 0; d + 2 < directions.size(); d += 3)
    if (volume.marked({g[0] + directions[d], g[1] + directions[d + 1], g[2] + directions[d + 2]})) ++j;
  // Maps the marked directions linearly onto +100 to -100: none gives 100, 90 of 360 give 50, 180
  // give 0 and all 360 give -100.
  return static_cast<float>(kProbeDirections - 2 * j) * 100.0F / static_cast<float>(kProbeDirections);
}

// The molecule the curvature is taken against, 0 when there is none.
int curvature_molecule(int surface, int molecule) {
  if (molecule != 0) return molecule;
  std::fputs("zero molecule handle: get from surface\n", stdout);
  int from_surface = 0;
  if (vq_get_surface_molecule(&from_surface, surface) != 1 || from_surface == 0) {
    std::fputs("no molecule found for curvature calculation\n", stdout);
    return 0;
  }
  return from_surface;
}

// A molecule that loads but has no atoms is refused as well, with the coordinates warning.
std::optional<MoleculeSpheres> curvature_atoms(int molecule) {
  SphereProblem problem = SphereProblem::kNone;
  std::optional<MoleculeSpheres> atoms = molecule_spheres(molecule, false, &problem);
  if (atoms && atoms->count > 0) return atoms;
  if (problem == SphereProblem::kNoRadii)
    warning_printf("no radii!\n");
  else
    warning_printf("no coordinates!\n");
  return std::nullopt;
}

// The vertices and normals, or nothing after the warning that names what
// is missing.
std::optional<std::pair<const float*, const float*>> vertices_and_normals(int surface, int* count) {
  if (vq_get_surface_vertex_count(count, surface) != 1 || *count <= 0) {
    warning_printf("no vertices!\n");
    return std::nullopt;
  }
  const float* normals = vq_get_surface_normals_pointer(surface);
  if (normals == nullptr) {
    warning_printf("no surface normals!\n");
    return std::nullopt;
  }
  const float* vertices = vq_get_surface_vertices_pointer(surface);
  if (vertices == nullptr) {
    warning_printf("no surface coordinates!\n");
    return std::nullopt;
  }
  // Both pointers are borrowed from the surface and hold 3 floats for each of the count vertices.
  return std::pair{vertices, normals};
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The marked grid and the scaled directions are made once and shared by all vertices, so each
// vertex costs only 360 lookups. Both depend on the probe, so they must be made with the same
// value that is passed to vertex_curvature.
int vq_surface_curvature(int surface, int molecule, float probe) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  const int source = tk::curvature_molecule(surface, molecule);
  if (source == 0) return 0;
  const std::optional<tk::MoleculeSpheres> atoms = tk::curvature_atoms(source);
  if (!atoms) return 0;
  const std::optional<tk::AtomVolume> volume = tk::atom_volume(*atoms, probe);
  if (!volume) return 0;
  const std::vector<float> directions = tk::probe_directions(probe);
  int count = 0;
  const auto mesh = tk::vertices_and_normals(surface, &count);
  if (!mesh) return 0;
  std::vector<float> values(static_cast<std::size_t>(count));
  for (std::size_t v = 0; v < values.size(); ++v) {
    const float* p = mesh->first + 3 * v;
    const float* n = mesh->second + 3 * v;
    values[v] = tk::vertex_curvature(*volume, directions, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, probe);
  }
  // Stored only once every vertex has its value, so a refused call leaves the earlier potential in
  // place. vq_surface_contours picks the values up from here.
  vq_set_surface_potential(values.data(), surface);
  return 1;
}
