/*
 * Reads results back from the surface library as vectors, so that tests can compare them whole.
 * The array helpers ask for the count first, size the vector from it and skip the fetch when it is
 * zero.
 */
#pragma once
// What the surface-algorithm tests share: the last queued warning, a
// surface's arrays copied out, and output capture.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/surfaces/object/surface_accessors.h"

namespace surfaces_testing {

// Test files alias this fixture under their own names, which gives each its own suite name with
// the same set-up.
class SurfaceAlgorithms : public SurfacesTest {
 protected:
  // Reading does not remove the warning, so an earlier one is returned again if the call under
  // test queues none.
  static std::string last_warning() {
    const vlt::toolkit::MessageQueue& queue = vlt::toolkit::message_queues().warnings;
    return queue.count == 0 ? std::string() : std::string(queue.buffer.data() + queue.last);
  }
};

inline int vertex_count_of(int surface) {
  int count = 0;
  vq_get_surface_vertex_count(&count, surface);
  return count;
}

inline int triangle_count_of(int surface) {
  int count = 0;
  vq_get_surface_triangle_count(&count, surface);
  return count;
}

inline std::vector<float> vertices_of(int surface) {
  std::vector<float> out(3 * static_cast<std::size_t>(vertex_count_of(surface)));
  if (!out.empty()) vq_get_surface_vertices(out.data(), surface);
  return out;
}

inline std::vector<float> normals_of(int surface) {
  std::vector<float> out(3 * static_cast<std::size_t>(vertex_count_of(surface)));
  if (!out.empty()) vq_get_surface_normals(out.data(), surface);
  return out;
}

inline std::vector<int> triangles_of(int surface) {
  std::vector<int> out(3 * static_cast<std::size_t>(triangle_count_of(surface)));
  if (!out.empty()) vq_get_surface_triangles(out.data(), surface);
  return out;
}

inline std::vector<float> potentials_of(int surface) {
  std::vector<float> out(static_cast<std::size_t>(vertex_count_of(surface)));
  if (!out.empty()) vq_get_surface_potential(out.data(), surface);
  return out;
}

// Contours handed out as vq_memory blocks, copied and released.
struct ContourResult {
  int result = 0;
  std::vector<float> points;
  // Running totals in points: ends of {4, 9} mean points 0 to 3, then 4 to 8, with 27 floats in
  // all.
  std::vector<int> ends;
};

template <typename Call>
ContourResult contours_from(Call call) {
  ContourResult out;
  float* points = nullptr;
  int* ends = nullptr;
  int count = 0;
  out.result = call(&points, &ends, &count);
  if (out.result == 1) {
    out.ends.assign(ends, ends + count);
    // With no contours there is no last end to read, so the total is 0.
    const int total = count > 0 ? ends[count - 1] : 0;
    out.points.assign(points, points + 3 * total);
    vq_memory_free(points);
    vq_memory_free(ends);
  }
  return out;
}

}  // namespace surfaces_testing
