// Re-sampling a grid object along its orientation matrix M: the new grid
// holds the image of the old grid's box under M, around the same centre,
// and each new node takes the old grid's value at M^-1 of its offset from
// the centre (quadratic rule; points outside the old grid stay 0).

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kRoutine = "vq_orient_grid";

using matrix3 = std::array<float, 9>;  // row by row

// The inverse from the cofactors over the determinant; nothing for a
// singular or non-finite matrix.
std::optional<matrix3> cofactor_inverse(const matrix3& m) {
  const float det =
      m[2] * (m[3] * m[7] - m[4] * m[6]) + m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]);
  if (det == 0.0F || !std::isfinite(det)) return std::nullopt;
  const matrix3 cofactors = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                             m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                             m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  matrix3 inverse{};
  for (int e = 0; e < 9; ++e) inverse[e] = cofactors[e] / det;
  for (const float e : inverse)
    if (!std::isfinite(e)) return std::nullopt;
  return inverse;
}

std::array<float, 3> times(const matrix3& m, const std::array<float, 3>& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// trunc(E / s) + 1 per axis for the image E of the box's extents; nothing
// when an axis would get fewer than one node or the grid cannot be held.
std::optional<std::array<int, 3>> new_counts(const matrix3& m, const plain_grid& old) {
  const float s = old.spacing;
  const std::array<float, 3> image =
      times(m, {s * static_cast<float>(old.nx), s * static_cast<float>(old.ny), s * static_cast<float>(old.nz)});
  std::array<int, 3> counts{};
  for (int axis = 0; axis < 3; ++axis) {
    const auto steps = checked_truncation(static_cast<double>(image[axis] / s));
    if (!steps || *steps < 0 || *steps == 0x7FFFFFFF) {
      refuse_grid_call(kRoutine, "the orientation leaves an axis of the grid without nodes");
      return std::nullopt;
    }
    counts[axis] = *steps + 1;
  }
  plain_grid box;
  box.nx = counts[0];
  box.ny = counts[1];
  box.nz = counts[2];
  if (!checked_node_count(box, kRoutine)) return std::nullopt;
  return counts;
}

bool old_grid_ok(const plain_grid& old) {
  if (!checked_node_count(old, kRoutine)) return false;
  if (old.values != nullptr && old.spacing > 0.0F && std::isfinite(old.spacing)) return true;
  refuse_grid_call(kRoutine, "the grid has no floats or no positive spacing");
  return false;
}

int make_new_grid(const plain_grid& old, const std::array<int, 3>& counts) {
  const int handle = vq_make_grid();
  if (handle == 0) return 0;
  vq_set_grid_x_midpoint(old.centre[0], handle);
  vq_set_grid_y_midpoint(old.centre[1], handle);
  vq_set_grid_z_midpoint(old.centre[2], handle);
  vq_set_grid_x_dimension(counts[0], handle);
  vq_set_grid_y_dimension(counts[1], handle);
  vq_set_grid_z_dimension(counts[2], handle);
  vq_set_grid_spacing(old.spacing, handle);
  std::printf("new dimensions= %d, %d, %d\n", counts[0], counts[1], counts[2]);
  if (vq_alloc_grid_floats(handle) != 1) {
    vq_delete_grid(handle);
    refuse_grid_call(kRoutine, "no floats array for the new grid");
    return 0;
  }
  vq_zero_grid_floats(handle);
  return handle;
}

// The new grid's node (i, j, k) sits at (i s, j s, k s) in a frame whose
// origin is the new box's low corner, so the old grid is placed with its
// centre at M^-1 of the new box's half span: new and old then share their
// centre exactly, whatever M is.
void resample_rows(const plain_grid& old, const matrix3& inverse, int handle, const std::array<int, 3>& counts) {
  const float s = old.spacing;
  plain_grid from = old;
  const std::array<float, 3> half_span = {s * static_cast<float>(counts[0] - 1) / 2.0F,
                                          s * static_cast<float>(counts[1] - 1) / 2.0F,
                                          s * static_cast<float>(counts[2] - 1) / 2.0F};
  const std::array<float, 3> centre = times(inverse, half_span);
  for (int axis = 0; axis < 3; ++axis) from.centre[axis] = centre[axis];
  float* floats = vq_get_grid_floats_pointer(handle);
  const int nx = counts[0];
  const TrackedBlock<float> row(3 * nx);
  float* points = row.get();
  for (int k = 0; k < counts[2]; ++k) {
    for (int j = 0; j < counts[1]; ++j) {
      for (int i = 0; i < nx; ++i) {
        const std::array<float, 3> p =
            times(inverse, {static_cast<float>(i) * s, static_cast<float>(j) * s, static_cast<float>(k) * s});
        for (int axis = 0; axis < 3; ++axis) points[3 * i + axis] = p[axis];
      }
      float* values = floats + nx * (static_cast<std::int64_t>(j) + static_cast<std::int64_t>(counts[1]) * k);
      grid_interpolate_at_points(points, nx, values, from, kInterpolateFloatsQuadratic);
    }
  }
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_orient_grid(int handle, int* out) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  if (out == nullptr) {
    tk::refuse_grid_call(tk::kRoutine, "no place for the new grid's handle");
    return 0;
  }
  if (record->orientation_set == 0) {
    *out = vq_duplicate_grid(handle);
    return 0;
  }
  *out = 0;
  tk::matrix3 m{};
  for (int e = 0; e < 9; ++e) m[e] = record->orientation[e];
  const plain_grid old = tk::grid_object_view(*record);
  if (!tk::old_grid_ok(old)) return 0;
  const auto inverse = tk::cofactor_inverse(m);
  if (!inverse) {
    tk::refuse_grid_call(tk::kRoutine, "the orientation is singular");
    return 0;
  }
  const auto counts = tk::new_counts(m, old);
  if (!counts) return 0;
  const int made = tk::make_new_grid(old, *counts);
  if (made == 0) return 0;
  for (int e = 0; e < 9; ++e)
    std::printf("%d %f %f\n", e, static_cast<double>(m[e]), static_cast<double>((*inverse)[e]));
  // The old grid's floats are a named array of its own table: making the
  // new grid moved the records but not the array.
  tk::resample_rows(old, *inverse, made, *counts);
  *out = made;
  return 1;
}
