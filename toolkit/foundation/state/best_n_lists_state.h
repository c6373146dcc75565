#pragma once
// The records of the best-N lists: each list's buffers and thresholds and
// the table of slots the ids name.

#include <cstdint>
#include <vector>

namespace vlt::toolkit {

inline constexpr float kBestNStartBelow = 1e7f;
inline constexpr float kBestNStartAbove = -1e7f;

enum class BestNKind : std::int32_t { kFloat = 1, kDouble = 2, kInt = 3 };

// Buffers of 2N entries from vq_memory; only the kind's own and the index
// buffer are allocated, the others stay null.
struct BestNList {
  double* doubles = nullptr;
  float* floats = nullptr;
  std::int32_t* ints = nullptr;
  std::int32_t* indices = nullptr;
  float accept_below = kBestNStartBelow;  // order < 0: a new score must be below
  float accept_above = kBestNStartAbove;  // order > 0: a new score must be above
  BestNKind kind = BestNKind::kFloat;
  int order = 0;  // > 0 largest, < 0 smallest, 0 the first 2N offers only
  int n = 0;
  int offered = 0;
  int kept = 0;
  int sorts = 0;
};

// The slot table. Both vectors have `capacity` entries; `used` is the
// high-water mark of slots ever taken. The buffers belong to the tracked
// allocator, which frees them with everything else on a reset.
struct BestNTable {
  std::vector<BestNList> lists;
  std::vector<std::int32_t> in_use;
  int used = 0;
  int capacity = 0;
};

}  // namespace vlt::toolkit
