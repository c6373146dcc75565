#pragma once
// Working storage of the Gaussian grid maps. Arrays live as named arrays of
// the caller's handle, so its memory report shows them while a map runs; a
// handle without a memory table (0, or one that names nothing) gets local
// storage instead of a failed map. Small arrays stay local in any case.

#include <cstddef>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

template <class T>
class MapWorkArray {
 public:
  // count must fit a named array (count * sizeof(T) at most INT_MAX).
  MapWorkArray(int handle, std::size_t count, const char* name, std::size_t local_limit = 0) : handle_(handle) {
    if (handle != 0 && count > local_limit) {
      data_ = static_cast<T*>(
          malloc_Z_array(handle, static_cast<int>(count), static_cast<int>(sizeof(T)), name, nullptr));
      in_table_ = data_ != nullptr;
    }
    if (data_ == nullptr) {
      local_.assign(count, T{});
      data_ = local_.data();
    }
  }
  ~MapWorkArray() {
    if (in_table_) free_Z_array(handle_, data_);
  }
  MapWorkArray(const MapWorkArray&) = delete;
  MapWorkArray& operator=(const MapWorkArray&) = delete;

  T* data() { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }

 private:
  int handle_ = 0;
  T* data_ = nullptr;
  bool in_table_ = false;
  std::vector<T> local_;
};

}  // namespace vlt::toolkit
