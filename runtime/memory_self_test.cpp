/*
 * Exercises the block functions in a fixed sequence on one block that later steps inherit,
 * returning 0 or the code of the first step that fails. The outer function owns the clean-up, so
 * the steps can return early at any point.
 */
#include "runtime/memory_blocks.h"

#include <initializer_list>

namespace {

bool allZero(const unsigned char* bytes, std::uint64_t length) {
  for (std::uint64_t i = 0; i < length; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The block is passed by reference so that the caller frees the current one, even after a resize
// or an early return.
int runSteps(unsigned char*& block) {
  if (v3MemAlloc(std::uint64_t{1} << 32, kV3MemOrdinary) != nullptr) return -3;
  if (v3MemAlloc(0, kV3MemOrdinary) != nullptr) return -4;
  if (v3MemAlloc(64, kV3MemSecure) != nullptr) return -5;
  block = static_cast<unsigned char*>(v3MemAlloc(40, kV3MemOrdinary));
  if (block == nullptr) return -6;
  // 40 bytes were requested but 48 are checked, which covers the rounded tail.
  if (!allZero(block, 48)) return -7;

  const unsigned char pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  if (v3MemCopy(block, pattern, sizeof pattern) != 0) return -8;
  if (v3MemCompare(block, pattern, sizeof pattern) != 0) return -9;

  for (std::uint64_t size : {200u, 4000u, 70000u}) {
    // The result is kept apart until checked; on failure block still names the old allocation,
    // which must be freed.
    auto* grown = static_cast<unsigned char*>(v3MemRealloc(block, size, kV3MemOrdinary));
    if (grown == nullptr) return size == 200 ? -10 : size == 4000 ? -11 : -12;
    block = grown;
  }
  if (v3MemCompare(block, pattern, sizeof pattern) != 0) return -13;

  if (v3MemSet(block, 70000, 0x5A) != 0) return -14;
  const auto* at15 = static_cast<const unsigned char*>(v3MemOffset(block, 15));
  if (at15 != block + 15 || *at15 != 0x5A) return -15;
  const auto* at20 = static_cast<const unsigned char*>(v3MemOffset(block, 20));
  if (at20 != block + 20) return -16;
  if (v3MemCompare(at15, at20, 16) != 0) return -17;
  // Offset 30 is index 10 of the range starting at 20 but lies outside the first 16 bytes of the
  // block. The block therefore compares greater there, 0x5A against 0x01, and swapping the
  // arguments must reverse the sign.
  block[30] = 0x01;
  if (v3MemCompare(block, at20, 16) <= 0) return -18;
  if (v3MemCompare(at20, block, 16) >= 0) return -19;
  return 0;
}

}  // namespace

int v3MemTest() {
  unsigned char* block = nullptr;
  const int result = runSteps(block);
  v3MemFree(block);
  return result;
}
