#pragma once
// Cliques, floods and patches of a surface. A clique is a numbered group of
// vertices and triangles (0 = none); vertex and triangle numbers come from two
// counters, vertex_clique_total and triangle_clique_total, which also say
// whether the clique arrays are set. A flood labels rings around seed
// triangles (1 for the seeds, 2 for what touches them, ...; 0 outside every
// flood). A patch is the part of a clique within R rings of its seed triangle;
// it can be moved across the surface while the surface holds "Touched".
// The handle is always the last argument. Results: 1 done; 0 refused; -1 for
// a handle that names no surface (after "illegitimate handle!: %d\n").

// Clique 0 derives every clique; c != 0 only clique c.
int vertex_cliques_from_triangle_cliques(int clique, int handle);
int triangle_cliques_from_vertex_cliques(int clique, int handle);

// Flood kinds of flood_surface_clique.
inline constexpr int kFloodFromTriangle = 0;
inline constexpr int kFloodFromClique = 1;
inline constexpr int kFloodConnectedParts = 2;

// The new triangle_clique_total; 0 when the start is not admitted.
int flood_surface_clique(int start, int kind, int handle);
int vq_grow_surface_clique(int seed_triangle, int handle);
int vq_regrow_surface_clique(int clique, int handle);
// The number of connected parts, each its own clique.
int vq_find_connected_surfaces(int handle);
// Zeroes the labels and totals; the arrays stay attached.
int vq_clear_surface_cliques(int handle);

// The new vertex clique number.
int vq_make_clique_from_flood(int ring_limit, int handle);
int vq_renumber_surface_clique(int old_number, int new_number, int handle);
// property: "distance", "potential", "curvature" or "color";
// condition: "greater", "less" or "equal". The new vertex clique number.
int vq_make_surface_clique_by_property(const char* property, const char* condition, float threshold, int handle);

// Patches: mobile from vq_free_clique_patch_to_migrate until
// vq_settle_clique_patch. The clique argument of the first is not used.
int vq_free_clique_patch_to_migrate(int clique, int handle);
int vq_migrate_clique_patch(const float* direction, int clique, const int* patch_radius, int handle);
int vq_settle_clique_patch(int clique, int handle);
