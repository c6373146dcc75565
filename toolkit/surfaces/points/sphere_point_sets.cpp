// The ring point sets: "tri" places one quadrant of each ring's points and
// writes each eight times by the symmetries of the set; "tri2" walks its
// rings from pole to pole.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/points/sphere_points.h"

namespace vlt::toolkit {

namespace {

constexpr float kPi = 3.1415927F;
// Three floats a point: a set must fit a table array of 32-bit size.
constexpr std::int64_t kMaxPoints = 0x7FFFFFFF / 12;

struct Point {
  float x, y, z;
};

// The ring at height x: radius from the angle to the pole, azimuths
// l * pi / (4e) with l = ((ring + 1) mod 2) + 2k, so that rings alternate
// by half a step.
struct Ring {
  float x;
  float rho;
  int ring;
  int per_quadrant;

  Point at(int k) const {
    const int l = ((ring + 1) % 2) + 2 * k;
    const float phi = static_cast<float>(l) * kPi / static_cast<float>(4 * per_quadrant);
    return {x, rho * std::cos(phi), rho * std::sin(phi)};
  }
};

Ring make_ring(int ring, int per_quadrant, int b, bool lower) {
  float x = 1.0F - static_cast<float>(per_quadrant * per_quadrant) / static_cast<float>(b);
  if (lower) x = -x;
  const float rho = std::sin(std::atan2(std::sqrt(1.0F - x * x), x));
  return {x, rho, ring, per_quadrant};
}

void put(std::vector<Point>& points, std::int64_t at, float x, float y, float z) {
  points[static_cast<std::size_t>(at)] = {x, y, z};
}

std::vector<Point> tri_points(int n) {
  const std::int64_t b = static_cast<std::int64_t>(n) * (n + 1);
  const std::int64_t half = b / 2;
  std::vector<Point> points(static_cast<std::size_t>(4 * b));
  std::int64_t m = 0;
  for (int i = 1; i <= n; ++i) {
    const Ring ring = make_ring(i, i, static_cast<int>(b), false);
    for (int k = 0; k < i; ++k, ++m) {
      const auto [x, y, z] = ring.at(k);
      put(points, m, x, y, z);
      put(points, b + m, -x, -y, z);
      put(points, 2 * b + m, x, -y, -z);
      put(points, 3 * b + m, -x, y, -z);
      put(points, half + m, x, -z, y);
      put(points, b + half + m, -x, z, y);
      put(points, 2 * b + half + m, x, z, -y);
      put(points, 3 * b + half + m, -x, -z, -y);
    }
  }
  return points;
}

std::vector<Point> tri2_points(int n) {
  const int b = n * (n + 1);
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(4 * b + 2));
  points.push_back({1.0F, 0.0F, 0.0F});
  for (int i = 1; i <= 2 * n; ++i) {
    const bool lower = i > n;
    const int e = lower ? 2 * n + 1 - i : i;
    const Ring ring = make_ring(i, e, b, lower);
    for (int k = 0; k < 4 * e; ++k) points.push_back(ring.at(k));
  }
  points.push_back({-1.0F, 0.0F, 0.0F});
  return points;
}

bool level_fits(int n) {
  if (n < 0) return false;
  return 4 * static_cast<std::int64_t>(n) * (n + 1) + 2 <= kMaxPoints;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int make_sphere_points(float* points, int* count, const char* kind, int n) {
  if (kind == nullptr) return 1;
  const bool tri = std::strcmp(kind, "tri") == 0 || std::strcmp(kind, "triangle") == 0;
  const bool tri2 = std::strcmp(kind, "tri2") == 0 || std::strcmp(kind, "triangle2") == 0;
  if (!tri && !tri2) return 1;
  if (!tk::level_fits(n)) {
    error_printf("make_sphere_points: level %d is outside the sets that can be made\n", n);
    if (count != nullptr) *count = 0;
    return 1;
  }
  const std::vector<tk::Point> made = tri ? tk::tri_points(n) : tk::tri2_points(n);
  if (points != nullptr) {
    for (std::size_t i = 0; i < made.size(); ++i) {
      points[3 * i] = made[i].x;
      points[3 * i + 1] = made[i].y;
      points[3 * i + 2] = made[i].z;
    }
  }
  if (count != nullptr) *count = static_cast<int>(made.size());
  return 1;
}
