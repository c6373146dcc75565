// scale_vertices_to_atoms: the clean-up after snapping. A vertex inside its
// own atom's patch of surface that is already close to that atom's sphere
// is put exactly on it.

#include <cmath>
#include <cstdio>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/mesher/mesh_adjacency.h"
#include "toolkit/surfaces/snapping/snapping_items.h"
#include "toolkit/surfaces/snapping/sphere_snapping.h"

namespace vlt::toolkit {

namespace {

constexpr float kScaleTolerance = 0.2F;

// A neighbour index outside the mesh counts as a foreign atom. A vertex with no neighbours passes.
bool neighbours_share_atom(int v, std::int32_t atom, const std::int32_t* neighbours, const std::int32_t* starts,
                           int vertex_count, const std::int32_t* vertex_atoms) {
  for (std::int32_t e = starts[v]; e < starts[v + 1]; ++e) {
    const std::int32_t n = neighbours[e];
    if (n < 0 || n >= vertex_count || vertex_atoms[n] != atom) return false;
  }
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

void scale_vertices_to_atoms(const mesh_triangle* triangles, int triangle_count, mesh_vertex* vertices,
                             int vertex_count, const pdb_atom_record* atoms, const float* radii,
                             const std::int32_t* vertex_atoms) {
  namespace tk = vlt::toolkit;
  std::int32_t* neighbours = nullptr;
  std::int32_t* starts = nullptr;
  int count = 0;
  // Tested first so that the && below skips the adjacency build when an array is missing; count
  // then stays 0 and is still printed.
  const bool usable = vertices != nullptr && atoms != nullptr && radii != nullptr && vertex_atoms != nullptr;
  if (usable && mesh_vertex_neighbours(0, vertex_count, triangles, triangle_count, &neighbours, &starts) == 1) {
    for (int v = 0; v < vertex_count; ++v) {
      const std::int32_t a = vertex_atoms[v];
      // a indexes atoms and radii directly and neither length is passed in, so vertex_atoms must
      // hold 0-based numbers within both; negative ones are skipped.
      if (a < 0 || !tk::neighbours_share_atom(v, a, neighbours, starts, vertex_count, vertex_atoms)) continue;
      const tk::Point3 vertex{vertices[v].x, vertices[v].y, vertices[v].z};
      const tk::Point3 centre{atoms[a].x, atoms[a].y, atoms[a].z};
      const float d = std::sqrt(tk::squared_distance(vertex, centre));
      // With radius 1.5 a vertex at distance 1.6 is moved in and one at 1.75 stays. The negated
      // comparison also skips a distance that is NaN.
      if (d == 0.0F || !(std::fabs(d - radii[a]) < tk::kScaleTolerance)) continue;
      const tk::Point3 moved = tk::onto_sphere(centre, vertex, radii[a], d);
      // Moving vertices in place cannot affect later ones: the neighbour test reads atom numbers,
      // not positions.
      vertices[v].x = moved[0];
      vertices[v].y = moved[1];
      vertices[v].z = moved[2];
      ++count;
    }
  }
  vq_memory_free(neighbours);
  vq_memory_free(starts);
  std::printf("atom scaled %d vertices\n", count);
}
