/*
 * Smooth curves are built from selected points as uniform cubic B-splines, and a signed torsion
 * angle is computed from four points. The entry points differ in how they select: by a caller's
 * array, by atom names, or by the molecule's mask, which has to be set before the coordinates and
 * mask are read back. The selected points keep their input order and become the control points; at
 * least four are required. The curve starts and ends on the outer control points but is only drawn
 * towards the inner ones.
 */
#include "toolkit/molecules/geometry/atom_splines.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/atoms/atom_masks.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

using Point = std::array<float, 3>;

constexpr float kSixth = 0.16666667f;

// A null selection takes every point; otherwise any nonzero entry selects its point.
std::vector<Point> chosen_points(const float* points, const int* selection, int count) {
  std::vector<Point> chosen;
  for (int i = 0; i < count; ++i)
    if (selection == nullptr || selection[i] != 0)
      chosen.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2]});
  return chosen;
}

Point combine(const std::array<float, 4>& b, const Point& q0, const Point& q1, const Point& q2, const Point& q3) {
  Point p{};
  for (int a = 0; a < 3; ++a) p[a] = b[0] * q0[a] + b[1] * q1[a] + b[2] * q2[a] + b[3] * q3[a];
  return p;
}

// The cubic B-spline weights for t from 0 to 1. They add up to 1: t = 0 gives 1/6, 4/6, 1/6, 0 and
// t = 1 gives 0, 1/6, 4/6, 1/6, so neighbouring segments meet without a gap.
std::array<float, 4> weights(float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return {(-t3 + 3 * t2 - 3 * t + 1) * kSixth, (3 * t3 - 6 * t2 + 4) * kSixth, (-3 * t3 + 3 * t2 + 3 * t + 1) * kSixth,
          t3 * kSixth};
}

// Reflects next through end. With this phantom Q = 2 * end - next, the curve at the end is (Q + 4
// * end + next) / 6 = end, which pins it to the outer control point.
Point mirrored(const Point& end, const Point& next) {
  return {2 * end[0] - next[0], 2 * end[1] - next[1], 2 * end[2] - next[2]};
}

// control has at least four points and steps * (k - 1) + 1 fits the curve.
float* build_curve(const std::vector<Point>& control, int steps) {
  const int k = static_cast<int>(control.size());
  std::vector<Point> q;  // q[g + 1] is Q_g; the phantoms sit at both ends
  q.push_back(mirrored(control[0], control[1]));
  q.insert(q.end(), control.begin(), control.end());
  q.push_back(mirrored(control[static_cast<std::size_t>(k - 1)], control[static_cast<std::size_t>(k - 2)]));
  // Each of the k - 1 segments adds steps points, and the closing point makes one more: 4 control
  // points at 10 steps give 31 points, or 93 floats.
  const std::size_t total = static_cast<std::size_t>(steps) * static_cast<std::size_t>(k - 1) + 1;
  auto* curve = static_cast<float*>(vq_memory_alloc(total * 3 * sizeof(float)));
  std::size_t out = 0;
  for (int g = 0; g <= k - 2; ++g) {
    // A segment's t = 1 is the next one's t = 0, so only the last segment writes it; otherwise
    // joints would appear twice and overrun the block.
    const int last = g == k - 2 ? steps : steps - 1;
    for (int i = 0; i <= last; ++i) {
      const auto at = static_cast<std::size_t>(g);
      const Point p =
          combine(weights(static_cast<float>(i) / static_cast<float>(steps)), q[at], q[at + 1], q[at + 2], q[at + 3]);
      for (int a = 0; a < 3; ++a) curve[3 * out + static_cast<std::size_t>(a)] = p[a];
      ++out;
    }
  }
  return curve;
}

// Must pass before build_curve, which divides by steps and sizes its block from it. The product is
// taken in long long so that it cannot overflow before the comparison, and the limit of INT_MAX /
// 3 keeps the float count, three per point, within int.
bool curve_fits(int k, int steps) {
  if (steps < 1) {
    warning_printf("a spline needs at least 1 step per segment, not %d\n", steps);
    return false;
  }
  if (static_cast<long long>(steps) * (k - 1) + 1 > INT_MAX / 3) {
    warning_printf("a spline of %d points with %d steps per segment is too long\n", k, steps);
    return false;
  }
  return true;
}

// On failure neither output is written, so callers must test the result before using the curve.
int spline_of(const std::vector<Point>& control, int steps, float** curve, int* curve_points) {
  const int k = static_cast<int>(control.size());
  if (!curve_fits(k, steps)) return 0;
  *curve = build_curve(control, steps);
  *curve_points = steps * (k - 1) + 1;
  return 1;
}

// The atom names split at their terminators; fewer than n when the stored
// texts run short.
std::vector<std::string> atom_names(int n, int handle) {
  const int bytes = vq_get_molecule_atom_names_bytes(handle);
  if (bytes <= 0) return {};
  // The extra zero byte ends the last name even when the stored text lacks its terminator, so
  // building the string below stays inside the buffer.
  std::vector<char> packed(static_cast<std::size_t>(bytes) + 1, '\0');
  if (vq_get_molecule_atom_names(packed.data(), bytes, handle) != 1) return {};
  std::vector<std::string> names;
  for (std::size_t at = 0; at < static_cast<std::size_t>(bytes) && static_cast<int>(names.size()) < n;) {
    names.emplace_back(&packed[at]);
    at += names.back().size() + 1;
  }
  return names;
}

// An empty result stands for missing, too short or unreadable coordinates; callers test for that
// alone.
std::vector<float> current_coordinates(int n, int handle) {
  if (vq_has_molecule_coordinates(handle) != 1 || vq_get_molecule_coordinates_length(handle) < 3 * n) return {};
  std::vector<float> xyz(3 * static_cast<std::size_t>(n));
  if (vq_get_molecule_coordinates(xyz.data(), handle) != 1) return {};
  return xyz;
}

int atom_count(int handle) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1) return 0;
  return n;
}

// The spline over the molecule's masked atoms at its current coordinates.
int masked_spline(int handle, int n, int steps, float** curve, int* curve_points) {
  const std::vector<float> xyz = current_coordinates(n, handle);
  std::vector<int> mask(static_cast<std::size_t>(n));
  if (xyz.empty() || vq_get_molecule_atom_mask(mask.data(), handle) != 1) return 0;
  return spline_through_masked_points(xyz.data(), mask.data(), n, steps, curve, curve_points);
}

float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Point minus(const float* a, const float* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// v less its component along b (|b|^2 given, not 0).
Point across(const Point& v, const Point& b, float bb) {
  const float along = dot(v, b) / bb;
  return {v[0] - along * b[0], v[1] - along * b[1], v[2] - along * b[2]};
}

}  // namespace

}  // namespace vlt::toolkit

int spline_through_masked_points(const float* points, const int* selection, int count, int steps, float** curve,
                                 int* curve_points) {
  // Null points or a negative count become an empty control set and so end in the same message as
  // too few points.
  const auto control = points == nullptr || count < 0 ? std::vector<vlt::toolkit::Point>{}
                                                      : vlt::toolkit::chosen_points(points, selection, count);
  if (control.size() <= 3) {
    std::printf("must have at least 4 points for a spline\n");
    return 0;
  }
  return vlt::toolkit::spline_of(control, steps, curve, curve_points);
}

int vq_make_ca_spline(int handle, int steps, float** curve, int* curve_points) {
  const int n = vlt::toolkit::atom_count(handle);
  const std::vector<float> xyz = n > 0 ? vlt::toolkit::current_coordinates(n, handle) : std::vector<float>{};
  if (xyz.empty()) {
    warning_printf("problem reading molecule in vq_make_ca_spline\n");
    return 0;
  }
  if (vq_has_molecule_atom_names(handle) != 1) {
    warning_printf("can not discern alpha carbons without atom names in molecule object in vq_make_ca_spline\n");
    return 0;
  }
  const std::vector<std::string> names = vlt::toolkit::atom_names(n, handle);
  std::vector<int> selection(static_cast<std::size_t>(n), 0);
  // Any name beginning with "CA" counts, "CA1" as well as "CA", but not one with a blank in front.
  // Atoms beyond the last name read stay unselected.
  for (std::size_t i = 0; i < names.size(); ++i) selection[i] = names[i].rfind("CA", 0) == 0 ? 1 : 0;
  const auto control = vlt::toolkit::chosen_points(xyz.data(), selection.data(), n);
  if (control.size() <= 3) {
    warning_printf("can not construct spline from less than four points\n");
    return 0;
  }
  return vlt::toolkit::spline_of(control, steps, curve, curve_points);
}

int make_masked_ca_spline(int handle, int steps, float** curve, int* curve_points) {
  const int n = vlt::toolkit::atom_count(handle);
  // The mask has to be set first, because masked_spline reads back whatever mask the molecule then
  // holds.
  if (n <= 0 || mask_ca_atoms(handle) != 1) return 0;
  return vlt::toolkit::masked_spline(handle, n, steps, curve, curve_points);
}

int make_chain_ca_spline(int handle, const char* chain_pattern, int steps, float** curve, int* curve_points) {
  const int n = vlt::toolkit::atom_count(handle);
  if (n <= 0 || mask_ca_atoms(handle) != 1) return 0;
  // Narrows the mask just set, so this has to follow mask_ca_atoms and precede the read in
  // masked_spline.
  if (and_mask_by_chain_name(chain_pattern, handle) != 1) return 0;
  return vlt::toolkit::masked_spline(handle, n, steps, curve, curve_points);
}

// Takes twelve floats, four points in sequence, and returns radians. The outer bonds are projected
// across the middle bond b, and the angle between the projections is the torsion. Points (1,0,0),
// (0,0,0), (0,0,1), (0,1,1) give projections (1,0,0) and (0,1,0), hence cosine 0 and an angle of
// +pi/2.
float dihedral_angle(const float* points) {
  using vlt::toolkit::Point;
  const Point b = vlt::toolkit::minus(points + 6, points + 3);
  const float bb = vlt::toolkit::dot(b, b);
  // Coinciding middle points leave no axis to divide by; the angle is then defined as 0.
  if (bb == 0.0f) return 0.0f;
  const Point s1 = vlt::toolkit::across(vlt::toolkit::minus(points, points + 3), b, bb);
  const Point s2 = vlt::toolkit::across(vlt::toolkit::minus(points + 9, points + 6), b, bb);
  const float norms = vlt::toolkit::dot(s1, s1) * vlt::toolkit::dot(s2, s2);
  // An outer point in line with the axis has no projection, so the torsion is undefined and 0 is
  // returned.
  if (norms == 0.0f) return 0.0f;
  const float cosine = vlt::toolkit::dot(s1, s2) / std::sqrt(norms);
  // Rounding can carry the cosine slightly past 1 or -1, which would put a negative number under
  // the square root below.
  if (cosine >= 1.0f) return 0.0f;
  if (cosine <= -1.0f) return 3.1415925f;
  const float angle = std::atan2(std::sqrt(1.0f - cosine * cosine), cosine);
  const Point cross = {s1[1] * s2[2] - s1[2] * s2[1], s1[2] * s2[0] - s1[0] * s2[2], s1[0] * s2[1] - s1[1] * s2[0]};
  // The arc tangent yields only 0 to pi; the sign comes from whether the cross product of the
  // projections points along b or against it.
  return vlt::toolkit::dot(b, cross) > 0.0f ? angle : -angle;
}
