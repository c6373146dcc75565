/*
 * Allocates digest state from secure memory, falling back to ordinary memory if that fails.
 */
#include "runtime/digest_engines.h"
#include "runtime/memory_blocks.h"

namespace vlt::digest {

void* allocateState(std::uint64_t length) {
  void* memory = v3MemAlloc(length, kV3MemSecure);
  return memory != nullptr ? memory : v3MemAlloc(length, kV3MemOrdinary);
}

}  // namespace vlt::digest
