#pragma once
// Two further ways of making or completing a surface clique: a band along a
// shortest vertex path between two triangles, found by flooding from both
// triangles at once, and the filling of a clique's holes, which gives the
// clique every region of the rest of the surface that touches it except the
// largest one.
// The handle is always the last argument; -1 for a handle that names no
// surface, after "illegitimate handle!: %d\n".

// The new triangle_clique_total; 0 for a triangle out of range, fronts that
// never meet or a path that cannot be traced back (the same triangle twice
// among them). Triangles that share a corner get a path through it.
int vq_make_path_clique(int first_triangle, int second_triangle, int handle);
// 1; prints one "new seed %d, %d, number touched= %d\n" line per region found.
// 0, with a warning, when the surface has no clique arrays or clique < 1.
int vq_fill_clique_holes(int clique, int handle);
// vq_make_clique_from_flood, then vq_fill_clique_holes on the number it
// returned; that number.
int vq_make_clique_from_flood_filled(int ring_limit, int handle);
