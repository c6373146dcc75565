#pragma once
// The records of vq_memory: the slot tables of every tracked block.

#include <cstddef>
#include <vector>

#include "toolkit/foundation/state/heap_block.h"

namespace vlt::toolkit {

// Three tables of `capacity` slots each: the blocks (empty for a free slot),
// their sizes (0 for a free slot) and the stack of freed slot indices.
// `used` is the high-water mark of slots handed out, lowered again when a
// freed slot is reused.
struct TrackedMemory {
  std::vector<HeapBlock> blocks;
  std::vector<std::size_t> sizes;
  std::vector<int> free_slots;
  int free_height = 0;
  int used = 0;
  int capacity = 0;
  bool strict = false;          // STRICT_MEMORY
  std::size_t watched_size = 0;  // 0: none
  // Set while the out-of-memory end runs, so that a queue that cannot grow
  // for its message does not start the end again.
  bool ending = false;
};

}  // namespace vlt::toolkit
