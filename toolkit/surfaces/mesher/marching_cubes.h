#pragma once
// The marching-cubes mesher: the triangle mesh of the level surface that
// separates the "set" nodes of a grid from the rest. Mode 0: a node is set
// when its value is at or below the level (NaN is unset); mode 1: when its
// mask (the grid's integer array) is non-zero. Triangles and vertex normals
// point toward the set side, so on a grid of 1 inside spheres and 0 outside,
// meshed at level 0.5, they face out of the spheres. Positions are world
// coordinates (node i at centre + (i - (n - 1) / 2) * spacing).

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/surfaces/mesher/mesh_records.h"

// *vertices and *triangles are either null, and then become new vq_memory
// blocks of exactly the needed size (the caller frees them with
// vq_memory_free), or tracked vq_memory blocks that are grown with
// vq_memory_realloc when the mesh needs more room. Mode 0 normals are the
// negated interpolated node gradients (central differences, unnormalised);
// mode 1 writes zero normals. A grid with fewer than two nodes along an axis,
// or without the array its mode reads, gives 0 vertices and 0 triangles.
void marching_cubes(float level, int mode, plain_grid grid, mesh_vertex** vertices, int* vertex_count,
                    mesh_triangle** triangles, int* triangle_count);
