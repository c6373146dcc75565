#pragma once
// New surfaces cut out of one surface (a clique, all cliques, or the first
// rings of a flood) or put together from two. Flood rings, face normals and
// the derived adjacency tables are never carried over.

// mode "clique" (value 0 = every clique) or "flood" (rings 1 .. value).
// The new surface's handle; 0 when nothing is selected or there are no
// cliques; -1 for a handle that names no surface.
int subset_surface(int value, int handle, const char* mode);
int vq_make_surface_from_clique(int clique, int handle);
int vq_make_surface_from_flood(int ring_limit, int handle);

// *out = the new surface holding the first surface's vertices and triangles,
// then the second's; 1. A handle that names no surface counts as empty.
int vq_merge_surfaces(int first_handle, int second_handle, int* out);
