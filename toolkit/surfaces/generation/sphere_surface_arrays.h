#pragma once
// The result of one surface build from spheres, held in plain vectors until
// it is handed out as tracked blocks or stored in a surface object.

#include <cstdint>
#include <vector>

namespace vlt::toolkit {

struct SphereSurfaceArrays {
  std::vector<float> positions;          // 3 per vertex
  std::vector<float> normals;            // 3 per vertex, unit length
  std::vector<std::int32_t> triangles;   // 3 per triangle, 0-based
  std::vector<std::int32_t> atoms;       // per vertex, 0-based sphere index
  int vertex_count() const { return static_cast<int>(atoms.size()); }
  int triangle_count() const { return static_cast<int>(triangles.size() / 3); }
};

// kind "accessible" the surface of the probe centres, any other kind the
// molecular surface. false, with a queued error naming the routine, for no
// spheres, missing arrays or a resolution that is not positive.
bool build_sphere_surface(const char* kind, const float* centres, const float* radii, int n, float resolution,
                          SphereSurfaceArrays& out, const char* routine);

// Hands the arrays out as vq_memory blocks (never of 0 bytes) the caller
// frees with vq_memory_free.
void hand_out_sphere_surface(const SphereSurfaceArrays& arrays, int* vertex_count, float** positions,
                             float** normals, int* triangle_count, std::int32_t** triangles,
                             std::int32_t** vertex_atoms);

}  // namespace vlt::toolkit
