// The sphere points of one area calculation, by the object's tessellation.

#include <algorithm>
#include <cstdint>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/standard_output.h"
#include "toolkit/surfaces/area/area_run.h"
#include "toolkit/surfaces/area/area_work_arrays.h"
#include "toolkit/surfaces/points/builtin_sphere.h"
#include "toolkit/surfaces/points/icosahedral_normals.h"
#include "toolkit/surfaces/points/sphere_points.h"

namespace vlt::toolkit {

namespace {

// Turns the tessellation choice into one flat span of x, y, z doubles, held in the memory table of
// the area object. area_point_set picks the source: built-in points when nothing is set,
// icosahedral points for levels from 0 up, ring points for negative ones. An empty span means
// failure, and the caller then stops the calculation.
constexpr int kMaxIcosahedralLevel = 5;
// Far beyond any set a table array can hold; keeps 4 m (m + 1) in range.
constexpr std::int64_t kMaxRingLevel = 100000;

// Looks the name up again after each free, since several arrays may carry it. If the same pointer
// comes back, the free did nothing, and returning avoids an endless loop.
void free_all_named(int handle, const char* name) {
  for (void* old = get_named_array(name, handle); old != nullptr; old = get_named_array(name, handle)) {
    free_Z_array(handle, old);
    if (get_named_array(name, handle) == old) return;
  }
}

std::span<const double> icosahedral_points(int handle, int level) {
  free_all_named(handle, kAreaNormals);
  int count = 0;
  // Starts as null so that a failed call can be told from a finished one.
  double* normals = nullptr;
  make_icosahedral_normals(level, &count, &normals, handle);
  if (normals == nullptr) return {};
  print_standard_output("number of points = %d\n", count);
  return {normals, 3 * static_cast<std::size_t>(count)};
}

std::span<const double> ring_points(int handle, std::int64_t level) {
  // Level 1 gives 8 points, level 2 gives 24 and level 3 gives 48. The -1 sends a level above the
  // limit into the refusal below before the product is formed.
  const std::int64_t points = level > kMaxRingLevel ? -1 : 4 * level * (level + 1);
  // The doubles of "Vertices" are the larger of the two arrays.
  if (points < 0 || !area_array_count(3 * points, static_cast<int>(sizeof(double)))) {
    // The level is negated again so that the message shows the value as the caller set it, such as
    // -3 for level 3.
    print_standard_output("a tessellation level of %lld gives too many points\n", static_cast<long long>(-level));
    return {};
  }
  const std::span<float> floats = area_work_array<float>(handle, kAreaFloatVertices, 3 * points);
  int count = 0;
  make_sphere_points(floats.data(), &count, "tri", static_cast<int>(level));
  // Sized by the count reported back, not by the formula, so just the points really made are
  // copied.
  const std::span<double> doubles = area_work_array<double>(handle, kAreaVertices, 3 * std::int64_t{count});
  if (floats.size() < doubles.size()) return {};
  std::copy(floats.begin(), floats.begin() + static_cast<std::ptrdiff_t>(doubles.size()), doubles.begin());
  print_standard_output("number of points = %d\n", count);
  return doubles;
}

// Uses the same named array as ring_points, and prints no point count.
std::span<const double> builtin_points(int handle) {
  const auto points = builtin_sphere_points();
  const std::span<double> doubles = area_work_array<double>(handle, kAreaVertices, std::int64_t{points.size()});
  if (doubles.size() != points.size()) return {};
  std::copy(points.begin(), points.end(), doubles.begin());
  return doubles;
}

}  // namespace

std::span<const double> area_point_set(int handle, bool tessellation_set, area_module_settings& settings) {
  if (!tessellation_set) return builtin_points(handle);
  // The cap is written back to the process-wide setting: 7 becomes 5 there.
  if (settings.tessellation > kMaxIcosahedralLevel) settings.tessellation = kMaxIcosahedralLevel;
  if (settings.tessellation >= 0) return icosahedral_points(handle, settings.tessellation);
  const std::int64_t level = -static_cast<std::int64_t>(settings.tessellation);
  // True only for the lowest int, whose negation, 2147483648, does not fit an int. The 64-bit type
  // makes that negation possible.
  if (level > INT32_MAX) {
    print_standard_output("a tessellation level of %d gives too many points\n", settings.tessellation);
    return {};
  }
  // The setting now holds the positive level, 3 for -3. The next object with a tessellation set
  // copies its own value in first, so this 3 is not taken for an icosahedral level.
  settings.tessellation = static_cast<int>(level);
  return ring_points(handle, level);
}

}  // namespace vlt::toolkit
