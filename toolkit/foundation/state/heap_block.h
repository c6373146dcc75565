#pragma once
// An owned block of the C heap. Named arrays and tracked blocks live in
// these so that a block can be grown in place with realloc and a failed
// allocation shows as an empty block rather than an exception.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace vlt::toolkit {

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<std::byte, FreeBlock>;

// Empty on failure. A zero size still gives a unique block, so that every
// live array has an address of its own.
inline HeapBlock allocate_block(std::size_t bytes, bool zeroed) {
  const std::size_t size = bytes == 0 ? 1 : bytes;
  return HeapBlock(static_cast<std::byte*>(zeroed ? std::calloc(size, 1) : std::malloc(size)));
}

// Grows or shrinks the block, contents kept; on failure the block is left as
// it was and false comes back.
inline bool resize_block(HeapBlock& block, std::size_t bytes) {
  void* moved = std::realloc(block.get(), bytes == 0 ? 1 : bytes);
  if (moved == nullptr) return false;
  (void)block.release();
  block.reset(static_cast<std::byte*>(moved));
  return true;
}

}  // namespace vlt::toolkit
