// Writes one seed for surface_stream_fuzz into the directory named on the
// command line: a tetrahedron with normals, potentials, colours, cliques and
// its adjacency tables, as the surface stream writer stores it.

#include <cstdio>
#include <filesystem>
#include <string>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/topology/surface_topology.h"
#include "toolkit/surfaces/state/surfaces_state.h"

// Returns 2 for wrong usage, 1 when the seed cannot be opened or written, and 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory(argv[1]);
  std::filesystem::create_directories(directory);
  vlt::toolkit::reset_surfaces_state();

  const float vertices[12] = {1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, -1};
  // Each normal is its vertex scaled to about unit length, since 0.577 is close to 1 / sqrt(3).
  const float normals[12] = {0.577F, 0.577F, 0.577F, -0.577F, -0.577F, 0.577F,
                             -0.577F, 0.577F, -0.577F, 0.577F, -0.577F, -0.577F};
  // The faces close the solid: each of the six edges is used by two triangles in opposite
  // directions, for example 0 to 1 in the first and 1 to 0 in the second.
  const int triangles[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
  const float potential[4] = {0.5F, -1.0F, 2.0F, 0.0F};
  const int colors[4] = {1, 2, 3, 4};
  const int cliques[4] = {1, 1, 2, 2};
  const int surface = vq_make_surface();
  vq_set_surface_name("seed", surface);
  vq_set_surface_resolution(0.5F, surface);
  // The counts go in before the arrays because the array setters are given no length.
  vq_set_surface_vertex_count(4, surface);
  vq_set_surface_triangle_count(4, surface);
  vq_set_surface_vertices(vertices, surface);
  vq_set_surface_normals(normals, surface);
  vq_set_surface_triangles(triangles, surface);
  vq_set_surface_potential(potential, surface);
  vq_set_surface_color(colors, surface);
  vq_set_surface_vertex_clique(cliques, surface);
  // The adjacency tables are derived from the triangles, so they are built once those are set and
  // before writing.
  make_edge_list(surface);
  make_vertex_vertices(surface);
  make_triangle_triangles(surface);

  const std::string path = (directory / "seed-1.dat").string();
  const vlt::toolkit::OwnedFile file(std::fopen(path.c_str(), "wb"));
  if (!file || vq_write_surface(file.get(), surface) != 1) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
