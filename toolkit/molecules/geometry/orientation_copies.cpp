// Rotated copies of a point set spread over orientations: blocks of 2P
// copies (P turns about z, then the same after a half turn about x), block 0
// upright and rings of blocks tilted about x by growing angles, each ring
// spread about z.

#include <cmath>
#include <cstring>
#include <span>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/geometry/molecule_geometry.h"

namespace vlt::toolkit {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Beyond this the copies could not be counted in an int.
constexpr float kMostTurns = 1.0e6f;

// One copy of the m points: 3m floats.
class Copies {
 public:
  Copies(float* data, int m, int p) : data_(data), m3_(3 * static_cast<std::size_t>(m)), block_copies_(2 * p) {}
  std::span<float> copy(std::size_t index) const { return {data_ + index * m3_, m3_}; }
  std::span<float> block(std::size_t index) const { return {data_ + index * block_copies_ * m3_, block_copies_ * m3_}; }

 private:
  float* data_;
  std::size_t m3_;
  std::size_t block_copies_;
};

template <class Turn>
void turned(std::span<const float> from, std::span<float> to, Turn turn) {
  for (std::size_t i = 0; i < from.size(); i += 3) turn(from[i], from[i + 1], from[i + 2], &to[i]);
}

void about_z(std::span<const float> from, std::span<float> to, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  turned(from, to, [c, s](float x, float y, float z, float* p) {
    p[0] = c * x - s * y;
    p[1] = s * x + c * y;
    p[2] = z;
  });
}

void fill_block_zero(std::span<const float> points, const Copies& copies, int p) {
  const float step = static_cast<float>(6.2831854820251465 / p);
  std::copy(points.begin(), points.end(), copies.copy(0).begin());
  turned(points, copies.copy(static_cast<std::size_t>(p)), [](float x, float y, float z, float* q) {
    q[0] = x;
    q[1] = -y;
    q[2] = -z;
  });
  const std::span<const float> flipped = copies.copy(static_cast<std::size_t>(p));
  float angle = 0.0f;
  for (int i = 1; i < p; ++i) {
    angle += step;
    about_z(points, copies.copy(static_cast<std::size_t>(i)), angle);
    about_z(flipped, copies.copy(static_cast<std::size_t>(p + i)), angle);
  }
}

// Blocks first .. first + 4i - 1 of ring i.
void fill_ring(const Copies& copies, std::size_t first, int i, int k) {
  // Products in double: k (k + 1) overflows an int long before the block count does.
  const auto ii = static_cast<float>(static_cast<double>(i) * i);
  const auto kk = static_cast<float>(static_cast<double>(k) * (k + 1.0));
  const float g = 1.0f - ii / kk;
  const float h = std::sqrt(1.0f - g * g);
  const std::span<float> start = copies.block(first);
  turned(copies.block(0), start, [g, h](float x, float y, float z, float* q) {
    q[0] = x;
    q[1] = g * y - h * z;
    q[2] = g * z + h * y;
  });
  const float tau = kPi / static_cast<float>(4 * i);
  const float f = i % 2 == 0 ? 1.0f : 0.0f;
  for (int j = 1; j < i; ++j)
    about_z(start, copies.block(first + static_cast<std::size_t>(j)), tau * (f + 2.0f * static_cast<float>(j)));
  if (i % 2 == 0) about_z(start, start, tau);
  const auto quarter = [](float x, float y, float z, float* q) {
    q[0] = -y;
    q[1] = x;
    q[2] = z;
  };
  const auto half = [](float x, float y, float z, float* q) {
    q[0] = -x;
    q[1] = -y;
    q[2] = z;
  };
  const auto three_quarters = [](float x, float y, float z, float* q) {
    q[0] = y;
    q[1] = -x;
    q[2] = z;
  };
  for (int j = 0; j < i; ++j) {
    const std::span<const float> source = copies.block(first + static_cast<std::size_t>(j));
    turned(source, copies.block(first + static_cast<std::size_t>(i + j)), quarter);
    turned(source, copies.block(first + static_cast<std::size_t>(2 * i + j)), half);
    turned(source, copies.block(first + static_cast<std::size_t>(3 * i + j)), three_quarters);
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int make_orientation_copies(const float* points, int m, int k, float density, float** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  const float turns = 4.0f * static_cast<float>(k) * density;
  // Also refuses a NaN density; P = 0 would divide the full turn by zero.
  if (points == nullptr || m < 1 || k < 1 || !(turns >= 1.0f && turns <= tk::kMostTurns)) {
    push_error("make_orientation_copies: no points or fewer than one turn per ring\n");
    return 0;
  }
  const int p = static_cast<int>(turns);
  const std::size_t blocks = 1 + 2 * static_cast<std::size_t>(k) * static_cast<std::size_t>(k + 1);
  const double bytes = static_cast<double>(m) * 12.0 * p * static_cast<double>(2 * blocks);
  if (bytes > 1.0e15) {
    push_error("make_orientation_copies: too many copies\n");
    return 0;
  }
  auto* data = static_cast<float*>(vq_memory_alloc(static_cast<std::size_t>(bytes)));
  if (data == nullptr) return 0;
  const tk::Copies copies(data, m, p);
  tk::fill_block_zero({points, 3 * static_cast<std::size_t>(m)}, copies, p);
  std::size_t first = 1;
  for (int ring = 1; ring <= k; ++ring) {
    tk::fill_ring(copies, first, ring, k);
    first += 4 * static_cast<std::size_t>(ring);
  }
  *out = data;
  return 1;
}
