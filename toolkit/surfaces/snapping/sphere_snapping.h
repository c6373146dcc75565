#pragma once
// Moving mesh vertices or free points exactly onto sphere surfaces. A mesh
// made over a grid has its vertices on grid edges, only approximately on
// the atomic spheres it stands for; these routines put them on the sphere
// that the grid labels (1-based item numbers per node, 0 for none), a
// proximity grid or a reference mesh say is the right one.
//
// In the three grid-based routines the moving items are the vertices when
// vertex_count is non-zero, else the points (x, y, z floats); the targets
// are the atoms (or spheres) when their count is non-zero, else the sphere
// points (x, y, z floats). target_indices, when not null, receive per moving
// item the 0-based index of the target it was moved to. handle: the object
// whose verbosity governs the messages and whose memory table holds the
// work array (0 for none). Items outside the grid are left where they are.

#include <cstdint>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/surfaces/mesher/mesh_records.h"

// Radially onto the sphere (atom radius + probe radius, or the probe radius
// about a sphere point) that penetrates the item most, among the item's
// node label and, for interior nodes, the labels of its 26 neighbours.
// keep_node 0 lets an item on an unlabelled node use the next node up along
// the axis of its largest fraction.
void snap_points_to_atoms(int handle, plain_grid grid, mesh_vertex* vertices, int vertex_count, float* points,
                          int point_count, const pdb_atom_record* atoms, const float* radii, int atom_count,
                          const float* sphere_points, int sphere_point_count, std::int32_t* target_indices,
                          float probe_radius, int keep_node);
// Along the grid edge of the item's largest fraction onto the outermost
// crossing of the union of spheres (x, y, z, r floats; r + probe radius)
// or of the probe spheres about the sphere points.
void snap_points_to_spheres(int handle, plain_grid grid, mesh_vertex* vertices, int vertex_count, float* points,
                            int point_count, const float* spheres, int sphere_count, const float* sphere_points,
                            int sphere_point_count, float probe_radius);
// Radially onto the sphere of the given radius about the nearest reference
// vertex, found by descent over the reference mesh from the vertex the
// grid labels (1-based reference-vertex numbers) under the item.
void snap_points_by_descent(int handle, plain_grid grid, mesh_vertex* vertices, int vertex_count, float* points,
                            int point_count, const mesh_vertex* reference_vertices, int reference_count,
                            const mesh_triangle* reference_triangles, int triangle_count,
                            std::int32_t* target_indices, float radius, int keep_node);
// Every vertex radially onto the sphere of the given radius about its
// nearest point (x, y, z floats), found through a proximity grid; the
// point's 0-based index goes to point_indices. Prints
// "%d checks performed against %d points\n" on standard output.
void assign_vertices_to_atoms(mesh_vertex* vertices, int vertex_count, const float* points, int point_count,
                              float spacing, float radius, std::int32_t* point_indices);
// The clean-up: a vertex whose neighbours all belong to its own atom and
// that lies within 0.2 of that atom's sphere is put exactly on it. Prints
// "atom scaled %d vertices\n" on standard output.
void scale_vertices_to_atoms(const mesh_triangle* triangles, int triangle_count, mesh_vertex* vertices,
                             int vertex_count, const pdb_atom_record* atoms, const float* radii,
                             const std::int32_t* vertex_atoms);
