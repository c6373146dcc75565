/*
 * Fills an array with unit directions by recursive splitting of the icosahedron's faces. The entry
 * function checks the depth, allocates the whole result and then starts the recursion once for
 * each face. Those runs share one cursor, so their directions land back to back in face order.
 */
#include "toolkit/surfaces/points/icosahedral_normals.h"

#include <cmath>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/points/icosahedron.h"

namespace vlt::toolkit {

namespace {

constexpr int kMaxDepth = 5;

void normalise(double* v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int axis = 0; axis < 3; ++axis) v[axis] /= length;
}

Vector3 unit_sum(const double* a, const double* b) {
  Vector3 sum = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  normalise(sum.data());
  return sum;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Each level makes four calls with depth one lower, so depth 2 writes 16 directions. The corners
// are scaled to unit length before the midpoints are taken, because a sum of unequal vectors would
// lean towards the longer one.
void subdivide_sphere_triangle(double* a, double* b, double* c, int depth, std::span<double> result, int* cursor) {
  if (depth == 0) {
    double sum[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
    tk::normalise(sum);
    const auto at = static_cast<std::size_t>(*cursor) * 3;
    for (std::size_t axis = 0; axis < 3; ++axis) result[at + axis] = sum[axis];
    ++*cursor;
    return;
  }
  tk::normalise(a);
  tk::normalise(b);
  tk::normalise(c);
  tk::Vector3 ab = tk::unit_sum(a, b);
  tk::Vector3 bc = tk::unit_sum(b, c);
  tk::Vector3 ca = tk::unit_sum(c, a);
  // The children may normalise their corners in place; the midpoints are
  // already unit vectors, so each child may share them.
  subdivide_sphere_triangle(ab.data(), bc.data(), ca.data(), depth - 1, result, cursor);
  subdivide_sphere_triangle(a, ab.data(), ca.data(), depth - 1, result, cursor);
  subdivide_sphere_triangle(ab.data(), b, bc.data(), depth - 1, result, cursor);
  subdivide_sphere_triangle(ca.data(), bc.data(), c, depth - 1, result, cursor);
}

int make_icosahedral_normals(int depth, int* count, double** normals, int handle) {
  if (count != nullptr) *count = 0;
  if (normals != nullptr) *normals = nullptr;
  if (depth < 0 || depth > tk::kMaxDepth) {
    error_printf("make_icosahedral_normals: depth %d is outside 0 to %d\n", depth, tk::kMaxDepth);
    return 0;
  }
  // The shift multiplies by 4^depth: depth 2 gives 20 << 4 = 320, and the limit of 5 gives 20480.
  const int made = 20 << (2 * depth);
  auto* array = static_cast<double*>(malloc_Z_array(handle, 3 * made, sizeof(double), "normals", nullptr));
  if (array == nullptr) return 0;
  // A copy, because the recursion normalises corners in place and the table is constant. At depth
  // 0 they stay unscaled, which does not tilt the sums as all twelve have practically the same
  // length.
  auto vertices = tk::kIcosahedronVertices;
  const std::span<double> result(array, static_cast<std::size_t>(3 * made));
  int cursor = 0;
  for (const auto& face : tk::kIcosahedronFaces)
    subdivide_sphere_triangle(vertices[static_cast<std::size_t>(face[0])].data(),
                              vertices[static_cast<std::size_t>(face[1])].data(),
                              vertices[static_cast<std::size_t>(face[2])].data(), depth, result, &cursor);
  if (count != nullptr) *count = made;
  if (normals != nullptr) *normals = array;
  return 0;
}
