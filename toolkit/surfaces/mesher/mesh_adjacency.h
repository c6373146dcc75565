#pragma once
// Adjacency tables of a triangle mesh given as plain arrays of
// mesh_triangle records (three 0-based vertex indices and one int that is
// not read). Both tables come back as one index array and V + 1 starts:
// starts[v] .. starts[v + 1] - 1 index the entries of vertex v. The arrays
// are vq_memory blocks that the caller releases with vq_memory_free.

#include <cstdint>

#include "toolkit/surfaces/mesher/mesh_records.h"

// The neighbouring vertices of every vertex. Only the directed edges whose
// first vertex has the higher index are entered, so each undirected edge of
// a consistently wound mesh is listed once at each end. ignored is not read.
// 1; 0 (outputs null) for a negative count or a missing array.
int mesh_vertex_neighbours(int ignored, int vertex_count, const mesh_triangle* triangles, int triangle_count,
                           std::int32_t** neighbours, std::int32_t** starts);
// The triangles that use every vertex. ignored is not read. 1; 0 (outputs
// null) for a negative count, a missing array or a vertex index outside the
// mesh.
int vertex_triangle_lists(int ignored, int vertex_count, const mesh_triangle* triangles, int triangle_count,
                          std::int32_t** triangle_lists, std::int32_t** starts);
