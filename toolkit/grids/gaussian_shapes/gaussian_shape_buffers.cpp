// The process-wide work buffers and look-up tables of the Gaussian shape
// descriptions. They only grow: a later molecule of the same size or smaller
// reuses them, and the tables are refilled only for a new radius range.

#include <cmath>
#include <cstddef>

#include "toolkit/foundation/kd_tree/kd_tree.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"
#include "toolkit/grids/gaussian_shapes/grids_state.h"

namespace {

using vlt::toolkit::GaussianShapeWork;
using vlt::toolkit::grids_state;

// Shared by the logarithmic cut-off and the t4 table, so that entry 0 of the table equals the
// cut-off volume.
constexpr float kVolumeCutoff = 0.1F;

template <class T>
void grow(T*& block, std::size_t count) {
  // The block may move, so addresses taken from it before a grow must not be used afterwards.
  block = static_cast<T*>(vq_memory_realloc(block, count * sizeof(T)));
}

template <class T>
void release(T*& block) {
  if (block != nullptr) vq_memory_free(block);
  block = nullptr;
}

void grow_atom_buffers(GaussianShapeWork& work, int n) {
  const auto count = static_cast<std::size_t>(n);
  grow(work.exponents, count);
  grow(work.prefactors, count);
  grow(work.coordinates, 3 * count);
  grow(work.radii, count);
  grow(work.first_record, count + 1);
  grow(work.elements, count + 1);
}

void grow_tree(GaussianShapeWork& work) {
  // At or below the threshold no tree is made. Once made, it is only reserved to the new size, not
  // built again.
  if (work.largest_count <= vlt::toolkit::kGaussianTreeThreshold) return;
  if (!work.tree_made) {
    make_kd_tree(&work.tree, work.largest_count, 3);
    work.tree_made = true;
  } else {
    kd_tree_reserve(&work.tree, work.largest_count);
  }
}

}  // namespace

int size_gaussian_buffers(int n) {
  if (n < 1) return 0;
  GaussianShapeWork& work = grids_state().shape_work;
  if (work.exponents == nullptr || n > work.largest_count) grow_atom_buffers(work, n);
  // Raised before grow_tree, which takes the tree's size from it. It never falls here, so a
  // smaller molecule leaves the buffers alone.
  if (n > work.largest_count) work.largest_count = n;
  reserve_gaussian_records(20 * n);
  work.log_volume_cutoff = std::log(kVolumeCutoff);
  grow_tree(work);
  return 1;
}

int reserve_gaussian_records(int count) {
  GaussianShapeWork& work = grids_state().shape_work;
  if (count > work.record_capacity) {
    grow(work.records, static_cast<std::size_t>(count));
    work.record_capacity = count;
  }
  return 1;
}

int free_gaussian_buffers() {
  GaussianShapeWork& work = grids_state().shape_work;
  release(work.exponents);
  release(work.prefactors);
  release(work.coordinates);
  release(work.radii);
  release(work.first_record);
  release(work.elements);
  release(work.records);
  if (work.tree_made) free_kd_tree(&work.tree);
  work.tree = kd_tree{};
  work.tree_made = false;
  // Both sizes return to 0 with the buffers; with an old capacity left, reserve_gaussian_records
  // would skip its allocation and records would stay null.
  work.record_capacity = 0;
  work.largest_count = 0;
  return 1;
}

void fill_gaussian_tables(float alpha_min, float r_max, float c) {
  GaussianShapeWork& work = grids_state().shape_work;
  const auto d = static_cast<float>(1.0 / c);
  // e walks the midpoints (i + 0.5) / c of the ratio bins: with c = 10 it takes 0.05, 0.15, 0.25,
  // and t1 starts at 0.05 / 1.05 = 0.0476. t3 equals 1 / (t1 * alpha_min), so neither c nor
  // alpha_min may be 0.
  auto e = static_cast<float>(d * 0.5F);
  for (int i = 0; i < vlt::toolkit::kGaussianTableSize; ++i) {
    const float f = e / (e + 1.0F);
    work.t1[i] = f;
    work.t2[i] = std::log(f * std::sqrt(f) * 2.7F);
    work.t3[i] = (e + 1.0F) / (e * alpha_min);
    e = e + d;
  }
  // The log-volume of the largest atom sphere over the cut-off.
  const auto g = static_cast<float>(std::log(static_cast<double>(r_max) * r_max * r_max * 4.188786666666666) -
                                    std::log(static_cast<double>(kVolumeCutoff)));
  float step = 0.0F;
  for (int i = 0; i < vlt::toolkit::kGaussianTableSize; ++i) {
    // Entries rise geometrically from the cut-off. For r_max = 2 the sphere volume is 33.5 and g =
    // ln(335) = 5.81, so at step 0.5 the entry is 0.1 * exp(2.91), about 1.83.
    work.t4[i] = kVolumeCutoff * std::exp(step * g);
    step += 0.001F;
  }
  // Inverse of the table spacing: ln(v / 0.1) * t4_scale is the position in t4 that holds the
  // volume v.
  work.t4_scale = 1000.0F / g;
}
