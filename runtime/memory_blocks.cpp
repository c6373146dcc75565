/*
 * Wraps the C allocator and byte-range functions with length limits and uniform results: null for
 * a refused or failed pointer request, and a status code or comparison result from the rest.
 * Allocation and resizing share one rounding check, so both use multiples of 16 bytes.
 */
#include "runtime/memory_blocks.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint64_t kAddressLimit = std::uint64_t{1} << 32;

// For example, 40 leaves a rest of 8 and becomes 48; 48 stays as it is.
std::uint64_t roundUp16(std::uint64_t length) {
  const std::uint64_t rest = length % 16;
  return rest == 0 ? length : length + (16 - rest);
}

// Rounding can only pass the limit from below, so testing the rounded
// value also catches lengths near 2^64 that would wrap.
bool roundedFits(std::uint64_t length, std::uint64_t& rounded) {
  // Refusing large raw lengths first keeps the rounding from wrapping. The second test catches
  // 2^32 - 15 to 2^32 - 1, which round up to exactly 2^32.
  if (length >= kAddressLimit) return false;
  rounded = roundUp16(length);
  return rounded < kAddressLimit;
}

}  // namespace

void* v3MemAlloc(std::uint64_t length, std::uint32_t kind) {
  std::uint64_t rounded = 0;
  if (kind != kV3MemOrdinary || length == 0 || !roundedFits(length, rounded)) return nullptr;
  // calloc clears the rounded size, so the extra tail bytes are zero too.
  return std::calloc(1, static_cast<std::size_t>(rounded));
}

void* v3MemRealloc(void* block, std::uint64_t length, std::uint32_t kind) {
  // This comes before the kind is looked at, so a zero length frees a block of any kind. The null
  // result here does not mean failure.
  if (length == 0 && block != nullptr) {
    std::free(block);
    return nullptr;
  }
  if (kind == kV3MemSecure) {
    std::fputs("Secure memory requested, but not available.\n", stdout);
    return nullptr;
  }
  std::uint64_t rounded = 0;
  if (!roundedFits(length, rounded) || rounded == 0) return nullptr;
  // A null block makes this a fresh allocation. If realloc fails, the old block stays valid and
  // still belongs to the caller.
  return std::realloc(block, static_cast<std::size_t>(rounded));
}

int v3MemFree(void* block) {
  std::free(block);
  return 0;
}

int v3MemCopy(void* destination, const void* source, std::uint64_t length) {
  if (destination == nullptr || source == nullptr || length >= kAddressLimit) return -1;
  if (destination == source || length == 0) return 0;
  // memmove, unlike memcpy, allows the two ranges to overlap.
  std::memmove(destination, source, static_cast<std::size_t>(length));
  return 0;
}

int v3MemSet(void* block, std::uint64_t length, std::uint8_t value) {
  if (block == nullptr || length >= kAddressLimit) return -1;
  std::memset(block, value, static_cast<std::size_t>(length));
  return 0;
}

int v3MemCompare(const void* a, const void* b, std::uint64_t length) {
  // With nothing to compare, the pointers themselves decide: two nulls are equal, but two
  // different blocks with length 0 give -1.
  if (a == nullptr || b == nullptr || length == 0) return a == b ? 0 : -1;
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  for (std::uint64_t i = 0; i < length; ++i) {
    // Bytes compare as unsigned, and the first difference sets the sign: 0x01 against 0x5A gives
    // -89.
    if (pa[i] != pb[i]) return int{pa[i]} - int{pb[i]};
  }
  return 0;
}

const void* v3MemOffset(const void* pointer, std::uint64_t offset) {
  if (pointer == nullptr || offset >= kAddressLimit) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(pointer);
  if (base + offset < base) return nullptr;
  return static_cast<const unsigned char*>(pointer) + offset;
}

void* v3MemOffset(void* pointer, std::uint64_t offset) {
  return const_cast<void*>(v3MemOffset(static_cast<const void*>(pointer), offset));
}

int v3MemSystem(std::uint64_t* total) {
  if (total == nullptr) return -1;
  // sysinfo counts memory in units of mem_unit bytes, so the product below is in bytes. On failure
  // the caller's total is left untouched.
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return -1;
  *total = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
  return 0;
}
