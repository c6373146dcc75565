#pragma once
// The grids library's process-wide state: one struct, one accessor. The
// Gaussian shape work buffers are tracked raw blocks (vq_memory) that only
// grow; tests start from a clean state with reset_grids_state.

#include <array>
#include <cstdint>

#include "toolkit/foundation/kd_tree/kd_tree.h"
#include "toolkit/grids/gaussians/gaussian_maths.h"

namespace vlt::toolkit {

inline constexpr int kGaussianTableSize = 1001;
// Atoms above which the "full" search takes its candidates from the k-d tree.
inline constexpr int kGaussianTreeThreshold = 200;

// The work buffers of the Gaussian shape descriptions, shared by every call.
struct GaussianShapeWork {
  int largest_count = 0;  // atoms the per-atom buffers hold
  float* exponents = nullptr;
  float* prefactors = nullptr;
  float* coordinates = nullptr;  // x, y, z per atom
  float* radii = nullptr;
  std::int32_t* first_record = nullptr;  // largest_count + 1
  char* elements = nullptr;              // largest_count + 1
  gaussian_sphere* records = nullptr;
  int record_capacity = 0;
  kd_tree tree{};
  bool tree_made = false;
  float log_volume_cutoff = 0.0F;
  // Radius pair the tables were filled for; negative before the first fill.
  float table_r_min = -1.0F;
  float table_r_max = -1.0F;
  std::array<float, kGaussianTableSize> t1{};  // product centre weight
  std::array<float, kGaussianTableSize> t2{};  // product log-prefactor
  std::array<float, kGaussianTableSize> t3{};  // reach factor
  std::array<float, kGaussianTableSize> t4{};  // volume by log-volume
  float t4_scale = 0.0F;
  // The foundation state whose allocator holds the blocks above.
  std::uint64_t foundation_generation = 0;
};

struct GridsState {
  // 1: fields 4 to 13 of the shape moments hold the octupole combinations.
  int octupole_combinations = 1;
  GaussianShapeWork shape_work;
};

// A reset of the foundation alone (or of the molecules library) frees every
// tracked block: the shape buffers are then forgotten, never used or freed.
GridsState& grids_state();
// Frees the shape work buffers and starts the grids library, the molecules
// library and the foundation again as a fresh process would.
void reset_grids_state();

}  // namespace vlt::toolkit
