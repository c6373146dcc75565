// The closed triangulation of the "tri2" ring set: the cap around point 0,
// strips between consecutive rings of the upper half, the band across the
// equator, then the upper half mirrored onto the lower one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/points/sphere_points.h"

namespace vlt::toolkit {

namespace {

using Triangle = std::array<int, 3>;

// Three ints a triangle; the list must fit a table array of 32-bit size.
constexpr std::int64_t kMaxTriangles = 0x7FFFFFFF / 12;

int ring_start(int ring) { return 2 * ring * (ring - 1) + 1; }

// The strip between ring j - 1 and ring j, which has j points a quadrant.
void add_strip(std::vector<Triangle>& triangles, int j) {
  const int inner = ring_start(j - 1);
  const int inner_size = 4 * (j - 1);
  const int outer = ring_start(j);
  const int outer_size = 4 * j;
  const auto next_inner = [&](int m) { return m + 1 == inner + inner_size ? inner : m + 1; };
  const auto next_outer = [&](int k) { return k + 1 == outer + outer_size ? outer : k + 1; };
  const std::size_t first = triangles.size();
  int m = inner;
  for (int l = 1; l <= outer_size; ++l) {
    const int k = outer + l - 1;
    triangles.push_back({k, m, next_outer(k)});
    if (l % j != 0) {
      triangles.push_back({m, next_outer(k), next_inner(m)});
      m = next_inner(m);
    }
  }
  // On a ring with an odd count a quadrant the azimuths start half a step
  // on, so the outer side of the strip turns by one point.
  if (j % 2 == 1) {
    for (std::size_t t = first; t < triangles.size(); ++t)
      for (int& index : triangles[t])
        if (index >= outer) index = next_outer(index);
  }
}

void add_equator_band(std::vector<Triangle>& triangles, int n) {
  const int s = ring_start(n);
  const int size = 4 * n;
  for (int t = 0; t < size; ++t) {
    const int next = (t + 1) % size;
    triangles.push_back({s + size + t, s + t, s + size + next});
    triangles.push_back({s + t, s + size + next, s + next});
  }
}

std::vector<Triangle> ring_triangles(int n) {
  std::vector<Triangle> upper = {{1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 1}};
  for (int j = 2; j <= n; ++j) add_strip(upper, j);
  std::vector<Triangle> all = upper;
  add_equator_band(all, n);
  const int mirror = 4 * n * (n + 1) + 1;
  for (auto t = upper.rbegin(); t != upper.rend(); ++t)
    all.push_back({mirror - (*t)[0], mirror - (*t)[1], mirror - (*t)[2]});
  return all;
}

}  // namespace

}  // namespace vlt::toolkit

void triangulate_rings(int* triangles, int* count, int n) {
  if (n < 1 || 8 * static_cast<std::int64_t>(n) * (n + 1) > vlt::toolkit::kMaxTriangles) {
    error_printf("triangulate_rings: level %d is outside the sets that can be made\n", n);
    if (count != nullptr) *count = 0;
    return;
  }
  const auto made = vlt::toolkit::ring_triangles(n);
  if (triangles != nullptr)
    for (std::size_t t = 0; t < made.size(); ++t) std::copy(made[t].begin(), made[t].end(), triangles + 3 * t);
  if (count != nullptr) *count = static_cast<int>(made.size());
}
