#pragma once
// Operations on whole surfaces: picking the triangle under a point, the
// smallest box over random orientations, selecting the vertices of one
// surface near another, recalculating a surface at another probe radius,
// resolution or expansion, distances and a probe-sphere curvature against a
// molecule, contours of a vertex property, sphere and ellipsoid surfaces,
// per-triangle measures, and grid values onto the vertices.
// Results: 1 done; 0 refused (with the message named at the operation).
// Arrays handed back through pointer outputs are vq_memory blocks that the
// caller releases with vq_memory_free.

#include "toolkit/grids/plain/plain_grid.h"

// Transforms are a 3 x 3 matrix M in row order and a translation t.
// point: 2 floats (x, y). *triangle: the picked triangle, -1 when none.
int vq_pick_surface_triangle(int* triangle, int surface, const float* point, const float* M, const float* t);
// box: 8 corners of 3 floats.
int vq_box_to_surface_using_random(int surface, float* box);
// Marks b's vertices within the distance of a vertex of a as b's clique 1.
int vq_select_surface_points_near(float distance, int surface_a, int surface_b);

// option: "probe_radius", "resolution" or "expand"; kind: "accessible" or
// "molecular". A clique above 0 recalculates only near that clique.
int vq_recalculate_surface(int surface, int molecule, int clique, int* new_surface, float value, const char* option,
                           const char* kind);
int vq_recalculate_surface_by_type(int clique, const char* option, int surface, float value, int* new_surface);
int vq_recalculate_surface_resolution(int surface, float value, int* new_surface);
int vq_recalculate_surface_expand(int surface, float value, int* new_surface);
int vq_recalculate_surface_probe_radius(int surface, float value, int* new_surface);
int vq_recalculate_clique_resolution(int clique, int surface, float value, int* new_surface);
int vq_recalculate_clique_expand(int clique, int surface, float value, int* new_surface);
int vq_recalculate_clique_probe_radius(int clique, int surface, float value, int* new_surface);

// The surface's distance property: per vertex the distance to the nearest
// atom sphere.
int vq_surface_to_molecule_distance(int surface, int molecule);
// The surface's potential property: +100 for a probe touching no atom,
// -100 for one wholly inside. molecule 0 takes the surface's molecule.
int vq_surface_curvature(int surface, int molecule, float probe);

// Contours: *points 3 floats per point, *ends the cumulative end index of
// each contour, *count the number of contours.
int vq_surface_contours(int surface, float level, float** points, int** ends, int* count);
int vq_flood_contours(int surface, int ring, float** points, int** ends, int* count);
int vq_count_flood(int surface, int ring, float** points, int** ends, int* count);

// *surface 0 makes a new surface and writes its handle; centre and axes may
// be null (origin; the x, y and z unit vectors).
int vq_make_sphere_surface(const float* centre, float radius, int level, int* surface);
int vq_make_ellipsoid_surface(const float* centre, float a, float b, float c, const float* axis1, const float* axis2,
                              const float* axis3, int level, int* surface);

// Per triangle: areas T floats, normals and centroids 3T floats.
int vq_get_triangle_areas(float* areas, int surface);
int vq_get_triangle_normals(float* normals, int surface);
int vq_get_triangle_centroids(float* centroids, int surface);
int vq_flip_surface_triangles(int surface);

// The smaller of 0 and the least vertex pocket volume of the molecule's
// molecular surface at resolution 0.5.
float vq_molecular_surface_extreme(int molecule);
int vq_set_surface_potentials_from_grid(int surface, int grid);
// The caller sets grid->spacing first; the lists stay in the surface's
// memory table.
int make_surface_proximity_grid(int surface, float distance, plain_grid* grid);

void vq_set_surface_pick_lowest();
void vq_set_surface_pick_highest();
void vq_set_surface_transform_translate_first();
void vq_set_surface_transform_rotate_first();
void vq_set_surface_selection_margin(float value);
