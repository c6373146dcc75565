#pragma once
// Arrays a reader hands back into an object's table for one operation
// only: every slot registered here is freed from that table at the end of
// the scope, whatever way the operation leaves.

#include <functional>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

class TableScratch {
 public:
  explicit TableScratch(int owner) : owner_(owner) {}
  ~TableScratch() {
    for (const auto& release : releases_) release();
  }
  TableScratch(const TableScratch&) = delete;
  TableScratch& operator=(const TableScratch&) = delete;

  // The slot starts empty; whatever it holds at the end is freed.
  template <class T>
  T** hold(T*& slot) {
    slot = nullptr;
    releases_.emplace_back([this, &slot] {
      if (slot != nullptr) free_Z_array(owner_, slot);
    });
    return &slot;
  }

 private:
  int owner_;
  std::vector<std::function<void()>> releases_;
};

}  // namespace vlt::toolkit
