#pragma once
// A growable byte container used as a queue (first in, first out) or a
// stack (last in, first out); it grows in whole growth steps, or not at all.

#include <cstdint>

inline constexpr int kV3BufferQueue = 1;
inline constexpr int kV3BufferStack = 2;

struct v3Buffer {
  std::uint64_t length;      // bytes held
  std::uint64_t capacity;    // bytes allocated
  std::uint64_t grow;        // growth step; 0 means a fixed size
  std::uint64_t put_offset;  // where the next byte put goes
  std::uint64_t get_offset;  // where the next byte taken comes from (queue)
  void* memory;
  int mode;                  // kV3BufferQueue, kV3BufferStack; 0 while not created
};

int v3BufferCreate(v3Buffer* buffer, std::uint64_t size, int mode, std::uint64_t grow,
                   const void* initial, std::uint64_t initial_length);
std::uint64_t v3BufferLength(const v3Buffer* buffer);
int v3BufferReset(v3Buffer* buffer);
int v3BufferPut(v3Buffer* buffer, const void* data, std::uint64_t length);
std::uint64_t v3BufferGet(void* destination, std::uint64_t length, v3Buffer* buffer);
int v3BufferUnget(v3Buffer* buffer, const void* data, std::uint64_t length);
void v3BufferFree(v3Buffer* buffer);
int v3BufferTest();
