// Principal axes of molecules and point sets: the centre of the counted
// atoms, their scatter matrix and its eigenvectors, largest spread first.

#include <cmath>
#include <span>

#include "toolkit/foundation/rotations/quaternion_matrix.h"
#include "toolkit/foundation/eigen/symmetric_eigen3.h"
#include "toolkit/molecules/geometry/geometry_work_arrays.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/geometry/molecule_geometry.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

namespace {

// Both align values replace the molecule's coordinates and differ only in whether the transform is
// stored; extents writes to the caller's array alone.
enum class AxesUse { align_with_transform, align_only, extents };

// Sums of products of the centred positions, single precision, row-major.
template <class Counted>
RotationMatrix scatter_matrix(std::span<const float> xyz, std::size_t points, Counted counted) {
  float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
  for (std::size_t i = 0; i < points; ++i) {
    // Skipped points do not shape the axes, though the callers still move them along with the
    // rest.
    if (!counted(i)) continue;
    const float x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
    // The sums are not divided by the number of points. That leaves the axes unchanged, but
    // write_extents has to divide before it takes roots.
    xx += x * x;
    xy += x * y;
    xz += x * z;
    yy += y * y;
    yz += y * z;
    zz += z * z;
  }
  return {xx, xy, xz, xy, yy, yz, xz, yz, zz};
}

// The eigenvector rows, largest eigenvalue first. The diagonal shortcut of
// the eigen-solver can hand back a left-handed frame; turning the points
// onto it would mirror them, so the last axis is then reversed.
RotationMatrix principal_frame(const RotationMatrix& scatter) {
  RotationMatrix r{};
  eigen_sym3(scatter.data(), r.data(), 0);
  const float det =
      r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) + r[2] * (r[3] * r[7] - r[4] * r[6]);
  // Negating one row changes the sign of the determinant and leaves that axis on the same line, so
  // the frame becomes a proper rotation and the order of spreads is kept.
  if (det < 0.0f)
    for (int c = 6; c < 9; ++c) r[c] = -r[c];
  return r;
}

void turn_onto(const RotationMatrix& r, float* p) {
  // The old position is copied first because p is overwritten while later rows still need all
  // three values.
  const float x = p[0], y = p[1], z = p[2];
  p[0] = r[0] * x + r[1] * y + r[2] * z;
  p[1] = r[3] * x + r[4] * y + r[5] * z;
  p[2] = r[6] * x + r[7] * y + r[8] * z;
}

void write_extents(RotationMatrix scatter, int counted, float* extents) {
  float rows[3][3] = {
      {scatter[0], scatter[1], scatter[2]}, {scatter[3], scatter[4], scatter[5]}, {scatter[6], scatter[7], scatter[8]}};
  float values[3] = {0, 0, 0};
  eigen_sym3_inplace(rows, values);
  for (int k = 0; k < 3; ++k) {
    // An eigenvalue over the atom count is the mean square along its axis. Two atoms at x = 3 and
    // -3 give xx = 18, then 18 / 2 = 9 and an extent of 3. The absolute value keeps a slightly
    // negative rounding result from reaching the root.
    const float quotient = std::fabs(values[k]) / static_cast<float>(counted);
    extents[k] = quotient > 0.0f ? std::sqrt(quotient) : 0.0f;
  }
}

// All work is done on a copy of the coordinates, in a fixed order: flag, centre, scatter, then
// either extents or the turn. The molecule is written to only at the end, so an early return
// leaves it as it was.
int principal_axes(int handle, bool leave_out_hydrogens, AxesUse use, float* extents) {
  if (checked_molecule(handle) == nullptr) return -1;
  if (use == AxesUse::extents && extents == nullptr) return 0;
  const auto atoms = molecule_atoms(handle);
  if (!atoms) return 0;
  const int n = atoms->n;
  GeometryWork work(handle);
  if (!work.allocate(n, 1)) return 0;
  // The table may have moved the coordinates' record: read them again.
  const auto source = molecule_atoms(handle);
  if (!source) return 0;
  const std::span<float> coord = work.coord();
  std::copy(source->xyz.begin(), source->xyz.end(), coord.begin());
  const std::span<std::int32_t> hydrogen = work.name_index();
  // When hydrogens are kept, the flags stay all zero from the allocation and every atom counts.
  // With 20 atoms of which 9 are marked, counted is 11; a molecule of hydrogens alone gives 0 and
  // is refused below.
  const int counted = n - (leave_out_hydrogens ? mark_hydrogens(handle, hydrogen) : 0);
  if (counted < 1) return 0;

  const Point3 centre = included_mean(coord, hydrogen, counted);
  // Every atom is shifted, including the left-out hydrogens, so the molecule moves as one rigid
  // body.
  for (int i = 0; i < n; ++i)
    for (int axis = 0; axis < 3; ++axis) coord[3 * i + axis] -= centre[axis];
  const RotationMatrix scatter =
      scatter_matrix(coord, static_cast<std::size_t>(n), [&](std::size_t i) { return hydrogen[i] == 0; });
  if (use == AxesUse::extents) {
    write_extents(scatter, counted, extents);
    return 1;
  }
  const RotationMatrix r = principal_frame(scatter);
  for (int i = 0; i < n; ++i) turn_onto(r, &coord[3 * static_cast<std::size_t>(i)]);
  if (use == AxesUse::align_with_transform) {
    // Applied to the coordinates from before the move, the transform gives
    // the aligned ones: p -> R p - R c.
    Point3 shift = centre;
    turn_onto(r, shift.data());
    // The last three entries are the translation -R c, applied after the rotation. With R the
    // identity and c = (1, 2, 3) they are -1, -2, -3.
    float transform[7] = {1, 0, 0, 0, -shift[0], -shift[1], -shift[2]};
    matrix_to_quaternion(r.data(), transform);
    vq_set_molecule_transform(transform, handle);
  }
  vq_set_molecule_coordinates(coord.data(), handle);
  return 1;
}

// Centres the first n points (mean over them, times the single-precision
// 1/n) and moves the extra points after them by the same shift.
template <class At>
void centre_points(int n, int total, int dimensions, At at) {
  // The mean comes from the first n points but is taken from all of them: x = 0, 4 with one extra
  // point at 10 has mean 2 and gives -2, 2, 8.
  double sum[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k)
    for (int d = 0; d < dimensions; ++d) sum[d] += at(k)[d];
  const float inverse = 1.0f / static_cast<float>(n);
  float mean[3] = {0, 0, 0};
  for (int d = 0; d < dimensions; ++d) mean[d] = static_cast<float>(sum[d] * inverse);
  for (int k = 0; k < total; ++k)
    for (int d = 0; d < dimensions; ++d) at(k)[d] -= mean[d];
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int align_molecule_principal_axes(int handle, int mode, float* extents) {
  const bool wants_extents = mode > 1;
  // Subtracting 2 maps the extents modes onto the same hydrogen choice as the align modes: mode 3
  // gives 1, hydrogens left out, and mode 2 gives 0.
  const bool leave_out = (wants_extents ? mode - 2 : mode) != 0;
  return tk::principal_axes(handle, leave_out, wants_extents ? tk::AxesUse::extents : tk::AxesUse::align_with_transform,
                            extents);
}

int align_molecule(int handle) { return align_molecule_principal_axes(handle, 0, nullptr); }
int align_molecule_heavy(int handle) { return align_molecule_principal_axes(handle, 1, nullptr); }
int molecule_principal_extents(int handle, float* extents) { return align_molecule_principal_axes(handle, 2, extents); }
int molecule_principal_extents_heavy(int handle, float* extents) {
  return align_molecule_principal_axes(handle, 3, extents);
}

int align_molecule_axes_only(int handle, int leave_out_hydrogens) {
  // The null extents pointer is fine here, because principal_axes uses it only for the extents
  // case.
  return tk::principal_axes(handle, leave_out_hydrogens != 0, tk::AxesUse::align_only, nullptr);
}

int align_points_2d(float* points, int stride, int n, int extra) {
  // A stride below 2 is refused because y sits right after x, and neighbouring points would then
  // share values.
  if (points == nullptr || n < 1 || extra < 0 || stride < 2) return 0;
  const int total = n + extra;
  const auto at = [&](int k) { return points + static_cast<std::ptrdiff_t>(k) * stride; };
  tk::centre_points(n, total, 2, at);
  float xx = 0, xy = 0, yy = 0;
  for (int k = 0; k < n; ++k) {
    xx += at(k)[0] * at(k)[0];
    xy += at(k)[0] * at(k)[1];
    yy += at(k)[1] * at(k)[1];
  }
  const float scatter[4] = {xx, xy, xy, yy};
  float turn[4] = {1, 0, 0, 1};
  principal_axes_2d(scatter, turn);
  // Only the first row of turn is used. The second is built below as (-s, c), so the points are
  // rotated and never mirrored. With c = 0 and s = 1, the point (0, 2) lands on (2, 0).
  const float c = turn[0], s = turn[1];
  for (int k = 0; k < total; ++k) {
    float* p = at(k);
    const float x = p[0], y = p[1];
    p[0] = c * x + s * y;
    p[1] = -s * x + c * y;
  }
  return 1;
}

int align_points_3d(float* points, int n, int extra) {
  if (points == nullptr || n < 1 || extra < 0) return 0;
  const int total = n + extra;
  tk::centre_points(n, total, 3, [&](int k) { return points + 3 * static_cast<std::ptrdiff_t>(k); });
  const std::span<const float> xyz(points, 3 * static_cast<std::size_t>(total));
  // The span covers the extra points too, but the scatter is summed over the first n only; the
  // loop below then turns them all.
  const tk::RotationMatrix r =
      tk::principal_frame(tk::scatter_matrix(xyz, static_cast<std::size_t>(n), [](std::size_t) { return true; }));
  for (int k = 0; k < total; ++k) tk::turn_onto(r, points + 3 * static_cast<std::ptrdiff_t>(k));
  return 1;
}
