#pragma once
// Memory blocks: zero-filled allocations in whole multiples of 16 bytes and
// bounded byte-range operations. The target addresses 32 bits, so every
// length of 2^32 or more is refused.

#include <cstdint>

inline constexpr std::uint32_t kV3MemOrdinary = 41;
inline constexpr std::uint32_t kV3MemSecure = 42;  // never provided here

void* v3MemAlloc(std::uint64_t length, std::uint32_t kind);
void* v3MemRealloc(void* block, std::uint64_t length, std::uint32_t kind);
int v3MemFree(void* block);
int v3MemCopy(void* destination, const void* source, std::uint64_t length);
int v3MemSet(void* block, std::uint64_t length, std::uint8_t value);
int v3MemCompare(const void* a, const void* b, std::uint64_t length);
void* v3MemOffset(void* pointer, std::uint64_t offset);
const void* v3MemOffset(const void* pointer, std::uint64_t offset);
int v3MemSystem(std::uint64_t* total);
int v3MemTest();
