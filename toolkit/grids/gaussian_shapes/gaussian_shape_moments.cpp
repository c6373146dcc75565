/*
 * Reduces weighted Gaussian spheres to descriptors of position, extent and asymmetry. The main
 * path sums raw moments, shifts them to the centroid, diagonalises the second moments, fixes the
 * axis signs by the third moments and then expresses those in the resulting frame. That order
 * matters, because the third moments written out depend on the final axis signs. Three smaller
 * reductions make their own sums without the third moments. The one piece of shared state is the
 * process-wide octupole flag, read at each call of gaussian_shape_moments.
 */
#include "toolkit/grids/gaussian_shapes/gaussian_shape_moments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "toolkit/foundation/eigen/jacobi_eigen.h"
#include "toolkit/foundation/eigen/symmetric_eigen3.h"
#include "toolkit/grids/gaussian_shapes/grids_state.h"

namespace {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<Vec3, 3>;
using Tensor3 = std::array<Mat3, 3>;

// Null or non-positive input becomes an empty span, so the loops below run zero times and the
// total weight stays 0.
std::span<const gaussian_sphere> sphere_span(int n, const gaussian_sphere* spheres) {
  if (spheres == nullptr || n < 1) return {};
  return {spheres, static_cast<std::size_t>(n)};
}

// Plain sums of the signed densities: weight, first, second and third moments.
struct MomentSums {
  float s = 0.0F;
  Vec3 first{};
  Mat3 second{};
  Tensor3 third{};
};

// Each sphere adds the raw moments of a Gaussian about the origin, scaled by its weight. For
// weight 1, exponent 0.5 and centre (2, 0, 0) the variance a is 1, so the xx entry is 4 + 1 = 5
// and the xxx entry is 8 + 3 * 2 = 14.
MomentSums accumulate(std::span<const gaussian_sphere> spheres) {
  MomentSums sums;
  for (const gaussian_sphere& g : spheres) {
    const float w = ((g.order & 1) != 0 ? -1.0F : 1.0F) * std::fabs(g.volume);
    const float a = 0.5F / g.exponent;  // variance along each axis
    const float* c = g.centre;
    sums.s += w;
    for (int i = 0; i < 3; ++i) {
      sums.first[i] += w * c[i];
      for (int j = 0; j < 3; ++j) {
        sums.second[i][j] += w * (c[i] * c[j] + (i == j ? a : 0.0F));
        for (int k = 0; k < 3; ++k) {
          // E[x_i x_j x_k] of a Gaussian: the product of the means plus a
          // times the mean of the index left over by each equal pair.
          float t = c[i] * c[j] * c[k];
          if (i == j) t += a * c[k];
          if (i == k) t += a * c[j];
          if (j == k) t += a * c[i];
          sums.third[i][j][k] += w * t;
        }
      }
    }
  }
  return sums;
}

struct CentralMoments {
  Vec3 centroid{};
  Mat3 second{};
  Tensor3 third{};
};

// Turns raw sums into moments about the centroid; s must not be 0, which gaussian_shape_moments
// checks first. The third-moment formula needs the raw second moments, hence the separate local
// array. Continuing the sphere at x = 2 with raw values 5 and 14: the second moment is 5 - 4 = 1
// and the third is 14 - 3 * 2 * 5 + 2 * 8 = 0, as expected of one symmetric Gaussian.
CentralMoments central_moments(const MomentSums& sums) {
  CentralMoments m;
  const float s = sums.s;
  Vec3 mean{};
  Mat3 second{};
  for (int i = 0; i < 3; ++i) mean[i] = sums.first[i] / s;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) second[i][j] = sums.second[i][j] / s;
  m.centroid = mean;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.second[i][j] = second[i][j] - mean[i] * mean[j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        m.third[i][j][k] = sums.third[i][j][k] / s - mean[i] * second[j][k] - mean[j] * second[i][k] -
                           mean[k] * second[i][j] + 2.0F * mean[i] * mean[j] * mean[k];
  return m;
}

// Projects the tensor onto three directions. Passing the same axis three times gives the third
// moment along it, which changes sign when the axis is reversed.
float contract(const Tensor3& t, const Vec3& p, const Vec3& q, const Vec3& r) {
  float sum = 0.0F;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) sum += p[i] * q[j] * r[k] * t[i][j][k];
  return sum;
}

// Eigen-solution by the Jacobi solver, values decreasing so that the record
// does not depend on the molecule's orientation; the axes come back as rows.
void principal_frame(const Mat3& m, Vec3& values, Mat3& axes) {
  // The solver takes writable rows, so it works on a copy and m stays as it was.
  Mat3 a = m;
  Mat3 v{};
  float* a_rows[3] = {a[0].data(), a[1].data(), a[2].data()};
  float* v_rows[3] = {v[0].data(), v[1].data(), v[2].data()};
  jacobi_symmetric(a_rows, 3, values.data(), v_rows);
  sort_eigen_desc(values.data(), v_rows, 3);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) axes[k][i] = v[i][k];
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Each axis points where the third moment along it is positive, as far as a
// right-handed frame allows: the frame may be used as a rotation.
void orient_axes(const Tensor3& t, Mat3& axes) {
  // The solver may return a left-handed set, so the third axis is first turned to agree with the
  // cross product of the other two.
  const Vec3 c = cross(axes[0], axes[1]);
  if (c[0] * axes[2][0] + c[1] * axes[2][1] + c[2] * axes[2][2] < 0.0F)
    for (float& x : axes[2]) x = -x;
  std::array<float, 3> sign{};
  for (int k = 0; k < 3; ++k) sign[k] = contract(t, axes[k], axes[k], axes[k]) > 0.0F ? 1.0F : -1.0F;
  // Only an even number of flips keeps the frame right-handed, so the third axis gives way when
  // the product is negative. With no asymmetry at all, the signs -1, -1, -1 become -1, -1, +1.
  if (sign[0] * sign[1] * sign[2] < 0.0F) sign[2] = -sign[2];
  for (int k = 0; k < 3; ++k)
    for (float& x : axes[k]) x *= sign[k];
}

void write_third_moments(const Tensor3& t, const Mat3& u, float* out) {
  // 111, 222, 333, 112, 113, 221, 223, 331, 332, 123 (axes from 1).
  static constexpr int kTriples[10][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 1}, {0, 0, 2},
                                          {1, 1, 0}, {1, 1, 2}, {2, 2, 0}, {2, 2, 1}, {0, 1, 2}};
  for (int n = 0; n < 10; ++n) out[n] = contract(t, u[kTriples[n][0]], u[kTriples[n][1]], u[kTriples[n][2]]);
}

// Works in place, so all ten inputs are copied out before the first write. Entries 0 to 2 are the
// traces along each axis, for example t111 + t221 + t331. The other seven are weighted like the
// real solid harmonics of degree 3: entry 3 amounts to t333 - 1.5 * (t113 + t223), up to the
// rounding of 0.6666.
void combine_octupoles(float* m) {
  const float t111 = m[0], t222 = m[1], t333 = m[2], t112 = m[3], t113 = m[4];
  const float t221 = m[5], t223 = m[6], t331 = m[7], t332 = m[8], t123 = m[9];
  m[0] = t111 + t221 + t331;
  m[1] = t112 + t222 + t332;
  m[2] = t113 + t223 + t333;
  m[3] = (0.6666F * t333 - t113 - t223) * 1.5F;
  m[4] = (4.0F * t331 - t111 - t221) * 0.61237246F;
  m[5] = (4.0F * t332 - t222 - t112) * 0.61237246F;
  m[6] = (t113 - t223) * 0.5F * 3.8729832F;
  m[7] = t123 * 3.8729832F;
  m[8] = (t111 - 3.0F * t221) * 0.7905649F;
  m[9] = (3.0F * t112 - t222) * 0.7905649F;
}

void write_empty_result(float* shape_moments, float* centroid, float* axes) {
  std::fill(shape_moments, shape_moments + kShapeMomentCount, 0.0F);
  std::fill(centroid, centroid + 3, 0.0F);
  for (int k = 0; k < 9; ++k) axes[k] = k % 4 == 0 ? 1.0F : 0.0F;
}

// An even-order volume keeps its stored sign here, whereas accumulate takes its magnitude.
float signed_weight(const gaussian_sphere& g) { return (g.order & 1) != 0 ? -std::fabs(g.volume) : g.volume; }

}  // namespace

int gaussian_shape_moments(int n, const gaussian_sphere* spheres, float* shape_moments, float* centroid,
                           float* axes) {
  const MomentSums sums = accumulate(sphere_span(n, spheres));
  // Testing before central_moments avoids dividing by zero.
  if (sums.s == 0.0F) {
    write_empty_result(shape_moments, centroid, axes);
    return 0;
  }
  const CentralMoments m = central_moments(sums);
  Vec3 values{};
  Mat3 u{};
  principal_frame(m.second, values, u);
  orient_axes(m.third, u);
  shape_moments[0] = sums.s;
  std::copy(values.begin(), values.end(), shape_moments + 1);
  write_third_moments(m.third, u, shape_moments + 4);
  if (vlt::toolkit::grids_state().octupole_combinations == 1) combine_octupoles(shape_moments + 4);
  std::copy(m.centroid.begin(), m.centroid.end(), centroid);
  for (int k = 0; k < 3; ++k) std::copy(u[k].begin(), u[k].end(), axes + 3 * k);
  return 1;
}

int gaussian_centroid_and_axes(int n, const gaussian_sphere* spheres, float* axes, float* centroid) {
  float w_total = 0.0F;
  Vec3 first{};
  Mat3 second{};
  for (const gaussian_sphere& g : sphere_span(n, spheres)) {
    const float w = signed_weight(g);
    const float a = 0.5F / g.exponent;
    w_total += w;
    for (int i = 0; i < 3; ++i) {
      first[i] += w * g.centre[i];
      for (int j = 0; j < 3; ++j) second[i][j] += w * (g.centre[i] * g.centre[j] + (i == j ? a : 0.0F));
    }
  }
  // Written before the weight test so that the failing return still hands back the raw sums; on
  // success they are overwritten by the divided values.
  std::copy(first.begin(), first.end(), centroid);
  if (w_total == 0.0F) {
    for (int i = 0; i < 3; ++i) std::copy(second[i].begin(), second[i].end(), axes + 3 * i);
    return 0;
  }
  for (int i = 0; i < 3; ++i) centroid[i] = first[i] / w_total;
  float m[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = second[i][j] / w_total - centroid[i] * centroid[j];
  const float diagonal = std::fabs(m[0]) + std::fabs(m[4]) + std::fabs(m[8]);
  const float off_diagonal = 1000.0F * (std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[5]));
  // A matrix this close to diagonal keeps the coordinate axes in their given order, unsorted. With
  // a diagonal sum of 30, an off-diagonal sum of 0.02 gives 30 > 20 and takes this path, while
  // 0.04 gives 40 and goes to the solver. orient_axes is not applied on either path.
  if (diagonal > off_diagonal) {
    for (int k = 0; k < 9; ++k) axes[k] = k % 4 == 0 ? 1.0F : 0.0F;
    return 1;
  }
  float values[3];
  eigen_sym3_inplace_f(m, values);
  // The solver leaves the vectors as columns: the axes are its rows.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[3 * i + j] = m[3 * j + i];
  return 1;
}

// Positions replace the sphere centres and must hold n triples in the same order as the spheres.
// The term 2.5 / alpha is five times the axis variance 0.5 / alpha: averaging |x|^2 x over a
// Gaussian at p gives (|p|^2 + 5 * variance) p.
int gaussian_r2_first_moment(int n, const float* positions, const gaussian_sphere* spheres, float* vector) {
  float w_total = 0.0F;
  Vec3 sum{};
  int i = 0;
  for (const gaussian_sphere& g : sphere_span(n, spheres)) {
    const float* p = positions + 3 * i++;
    const float w = signed_weight(g) * (2.5F / g.exponent + p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    w_total += signed_weight(g);
    for (int k = 0; k < 3; ++k) sum[k] += w * p[k];
  }
  for (int k = 0; k < 3; ++k) vector[k] = w_total == 0.0F ? 0.0F : sum[k] / w_total;
  return w_total == 0.0F ? 0 : 1;
}

int gaussian_axis_second_moments(int n, const float* positions, const gaussian_sphere* spheres, float* vector) {
  float w_total = 0.0F;
  Vec3 sum{};
  int i = 0;
  for (const gaussian_sphere& g : sphere_span(n, spheres)) {
    // i advances once per sphere, keeping positions and spheres in step.
    const float* p = positions + 3 * i++;
    const float w = signed_weight(g);
    w_total += w;
    for (int k = 0; k < 3; ++k) sum[k] += w * (0.5F / g.exponent + p[k] * p[k]);
  }
  for (int k = 0; k < 3; ++k) vector[k] = w_total == 0.0F ? 0.0F : sum[k] / w_total;
  return w_total == 0.0F ? 0 : 1;
}

// The flag changes what entries 4 to 13 mean for all later calls in the process, so whoever reads
// a record must know which setting was in force.
void set_octupole_combinations() { vlt::toolkit::grids_state().octupole_combinations = 1; }
void clear_octupole_combinations() { vlt::toolkit::grids_state().octupole_combinations = 0; }
