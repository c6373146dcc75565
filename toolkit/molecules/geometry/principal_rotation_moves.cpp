/*
 * Turns a molecule rigidly about its own principal axes and draws random angles suited to its
 * size. The draw reads the heavy-atom extents and writes three angles. The rotation takes three
 * angles from its caller, multiplies them by a scale kept in the shared molecules state, and
 * rewrites the coordinates in place. Neither calls the other, so the caller passes drawn angles on
 * itself.
 */
#include "toolkit/molecules/geometry/principal_rotation_moves.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/eigen/symmetric_eigen3.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/geometry/molecule_geometry.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace vlt::toolkit {

namespace {

using Axis = std::array<float, 3>;

float dot(const Axis& a, const float* p) { return a[0] * p[0] + a[1] * p[1] + a[2] * p[2]; }

void negate(Axis& a) {
  for (float& c : a) c = -c;
}

// Uniform in [0, 1).
double uniform_draw() {
  for (;;) {
    const double u = std::rand() * 0x1p-31;
    if (u >= 0.0 && u != 1.0) return u;
  }
}

float extent_angle(float across_a, float across_b) {
  // Drawn before the extent test, so an axis without extent still uses up a number from rand.
  const double u = uniform_draw();
  const double inertia = static_cast<double>(across_a) * across_a + static_cast<double>(across_b) * across_b;
  // No extent across the axis: a turn about it moves nothing, and the
  // quotient would be infinite.
  if (!(inertia > 0.0)) return 0.0f;
  // With u below 1 the logarithm stays finite and the root's argument is never negative. Extents 2
  // and 0 with u = 0.5 give sqrt(0.693 / 4), about 0.42 radians.
  return static_cast<float>(std::sqrt(-std::log(1.0 - u) / inertia));
}

struct Frame {
  Axis u, v, w;
};

// The principal axes of the centred atoms, signed so that the first atom
// lies on the non-negative side of u and v; two axes always change sign
// together, so the frame keeps its handedness.
Frame signed_frame(const float* xyz, int n) {
  double s[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, xz, yy, yz, zz
  for (int i = 0; i < n; ++i) {
    const float* p = xyz + 3 * static_cast<std::ptrdiff_t>(i);
    s[0] += p[0] * p[0];
    s[1] += p[0] * p[1];
    s[2] += p[0] * p[2];
    s[3] += p[1] * p[1];
    s[4] += p[1] * p[2];
    s[5] += p[2] * p[2];
  }
  const float matrix[9] = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]),
                           static_cast<float>(s[1]), static_cast<float>(s[3]), static_cast<float>(s[4]),
                           static_cast<float>(s[2]), static_cast<float>(s[4]), static_cast<float>(s[5])};
  float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  eigen_sym3(matrix, rows, 0);
  Frame f{{rows[0], rows[1], rows[2]}, {rows[3], rows[4], rows[5]}, {rows[6], rows[7], rows[8]}};
  // An eigenvector's sign is arbitrary, and a flipped axis would reverse the turn for the same
  // angle, so the first atom settles it. With pu = -1 and pv = 2, u and w flip while v stays.
  const float pu = dot(f.u, xyz), pv = dot(f.v, xyz);
  if (pu < 0.0f) {
    negate(f.u);
    negate(pv < 0.0f ? f.v : f.w);
  } else if (pv < 0.0f) {
    negate(f.v);
    negate(f.w);
  }
  return f;
}

// (a, b) -> (c a + s b, c b - s a) for the turn by `angle`.
void turn_pair(float& a, float& b, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float pa = a, pb = b;
  a = c * pa + s * pb;
  b = c * pb - s * pa;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int random_extent_scales(int handle, float* out) {
  if (tk::checked_molecule(handle) == nullptr) return -1;
  float e[3] = {0, 0, 0};
  if (out == nullptr || molecule_principal_extents_heavy(handle, e) != 1) return 0;
  // The state of rand is process-wide, so this restarts the sequence for its other callers too.
  std::srand(static_cast<unsigned>(clock_microseconds()));
  out[0] = tk::extent_angle(e[1], e[2]);
  out[1] = tk::extent_angle(e[2], e[0]);
  out[2] = tk::extent_angle(e[0], e[1]);
  return 1;
}

int rotate_about_principal_axes(int handle, const float* angles) {
  if (tk::checked_molecule(handle) == nullptr) return -1;
  int n = 0;
  vq_get_molecule_atom_number(&n, handle);
  float* xyz = vq_molecule_coordinates_pointer(handle);
  if (angles == nullptr || n < 1 || xyz == nullptr) return 0;
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < 3 * n; ++i) sum[i % 3] += xyz[i];
  const float centre[3] = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                           static_cast<float>(sum[2] / n)};
  // signed_frame needs centred coordinates; the centroid is added back when each atom is written
  // below.
  for (int i = 0; i < 3 * n; ++i) xyz[i] -= centre[i % 3];

  const tk::Frame f = tk::signed_frame(xyz, n);
  const float scale = tk::molecules_state().rotation_angle_scale;
  for (int i = 0; i < n; ++i) {
    float* p = xyz + 3 * static_cast<std::ptrdiff_t>(i);
    float x = tk::dot(f.u, p), y = tk::dot(f.v, p), z = tk::dot(f.w, p);
    // Turns about different axes do not commute: each one works on the previous result, so
    // reordering these calls changes the final pose.
    tk::turn_pair(x, y, scale * angles[2]);
    tk::turn_pair(y, z, scale * angles[0]);
    tk::turn_pair(z, x, scale * angles[1]);
    for (int axis = 0; axis < 3; ++axis) p[axis] = x * f.u[axis] + y * f.v[axis] + z * f.w[axis] + centre[axis];
  }
  return 1;
}

void set_rotation_angle_scale(float scale) {
  // A NaN fails the comparison as well, so the previous scale stays in force.
  if (scale > 0.0f) tk::molecules_state().rotation_angle_scale = scale;
}
