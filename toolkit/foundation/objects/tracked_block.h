#pragma once
// A typed block of vq_memory for one operation, given back when it goes out
// of scope, whatever way the operation leaves.

#include <algorithm>
#include <cstddef>

#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

template <class T>
class TrackedBlock {
 public:
  // Zeroed, and never of 0 bytes, so an empty set still has a block.
  explicit TrackedBlock(int count)
      : data_(static_cast<T*>(vq_memory_calloc(static_cast<std::size_t>(std::max(count, 1)), sizeof(T)))) {}
  ~TrackedBlock() { vq_memory_free(data_); }
  TrackedBlock(const TrackedBlock&) = delete;
  TrackedBlock& operator=(const TrackedBlock&) = delete;
  T* get() const { return data_; }

 private:
  T* data_;
};

}  // namespace vlt::toolkit
