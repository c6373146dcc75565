/*
 * Gives tests a compact way to compare what the surface calls produce. The label readers first ask
 * for the vertex or triangle count, size a vector by it and let the accessor fill it, so a test
 * can compare whole vectors.
 */
#pragma once
// What the clique and subset tests share: labels read back as vectors, the
// last queued warning, and standard output of one call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/object/surface_accessors.h"

namespace surfaces_testing {

inline std::string last_warning() {
  const vlt::toolkit::MessageQueue& queue = vlt::toolkit::message_queues().warnings;
  return queue.count == 0 ? std::string() : std::string(queue.buffer.data() + queue.last);
}

// n stays 0 if the getter writes nothing, which gives the readers below an empty vector.
inline int count_of(int handle, bool vertices) {
  int n = 0;
  if (vertices)
    vq_get_surface_vertex_count(&n, handle);
  else
    vq_get_surface_triangle_count(&n, handle);
  return n;
}

// The accessor's result is not checked: labels it does not write remain -9.
inline std::vector<int> vertex_cliques(int h) {
  std::vector<int> out(static_cast<std::size_t>(count_of(h, true)), -9);
  vq_get_surface_vertex_clique(out.data(), h);
  return out;
}
inline std::vector<int> triangle_cliques(int h) {
  std::vector<int> out(static_cast<std::size_t>(count_of(h, false)), -9);
  vq_get_surface_triangle_clique(out.data(), h);
  return out;
}
inline std::vector<int> vertex_rings(int h) {
  std::vector<int> out(static_cast<std::size_t>(count_of(h, true)), -9);
  vq_get_surface_vertex_flood(out.data(), h);
  return out;
}
inline std::vector<int> triangle_rings(int h) {
  std::vector<int> out(static_cast<std::size_t>(count_of(h, false)), -9);
  vq_get_surface_triangle_flood(out.data(), h);
  return out;
}

// The call's return value is dropped, so callers store it from inside the lambda. Captures cannot
// be nested.
template <class Call>
std::string stdout_of(Call call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

}  // namespace surfaces_testing
