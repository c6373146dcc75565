/*
 * Exercises the growable buffer as a growing queue, a wrapping queue, a stack and a buffer of
 * fixed size. Each group of steps creates the buffer in its own mode, moves known byte patterns
 * through put, get and unget, and checks contents, lengths and capacities. v3BufferTest runs the
 * groups in turn on one buffer and returns 0 or the negative code of the first check that failed.
 */
#include <array>
#include <cstdint>

#include "runtime/growable_buffer.h"
#include "runtime/memory_blocks.h"

namespace {

// A byte pattern that differs between neighbouring positions and between the
// pieces the test moves around.
template <std::size_t N>
std::array<unsigned char, N> pattern(unsigned seed) {
  std::array<unsigned char, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(seed * 31 + i * 7);
  return bytes;
}

// The bytes are consumed even when they differ, so each call moves the buffer on to the next
// piece.
template <std::size_t N>
bool takesExactly(v3Buffer& buffer, const std::array<unsigned char, N>& expected) {
  std::array<unsigned char, N> taken{};
  return v3BufferGet(taken.data(), N, &buffer) == N &&
         v3MemCompare(taken.data(), expected.data(), N) == 0;
}

int queueSteps(v3Buffer& queue) {
  const auto first = pattern<40>(1);
  const auto second = pattern<40>(2);
  const auto returned = pattern<24>(3);
  if (v3BufferCreate(&queue, 64, kV3BufferQueue, 32, first.data(), first.size()) != 0) return -1;
  if (v3BufferPut(&queue, second.data(), second.size()) != 0) return -2;
  // 40 + 40 = 80 bytes exceed the initial 64, and one growth step of 32 gives 96.
  if (v3BufferLength(&queue) != 80 || queue.capacity != 96) return -3;
  if (!takesExactly(queue, first)) return -4;
  // Bytes given back to a queue must come out before those still waiting, so `returned` is
  // expected ahead of `second`.
  if (v3BufferUnget(&queue, returned.data(), returned.size()) != 0) return -5;
  if (!takesExactly(queue, returned)) return -6;
  if (!takesExactly(queue, second)) return -7;
  if (v3BufferLength(&queue) != 0) return -8;
  return 0;
}

int queueWrapSteps(v3Buffer& queue) {
  const auto held = pattern<10>(4);
  const auto returned = pattern<6>(5);
  if (v3BufferCreate(&queue, 16, kV3BufferQueue, 16, held.data(), held.size()) != 0) return -9;
  if (v3BufferUnget(&queue, returned.data(), returned.size()) != 0) return -10;
  // Giving back 6 bytes at the start of a 16-byte block wraps the read offset to 16 - 6 = 10. The
  // block is then exactly full, and reading `returned` and `held` crosses its end.
  if (queue.get_offset != 10) return -11;
  if (!takesExactly(queue, returned) || !takesExactly(queue, held)) return -12;
  return 0;
}

int stackSteps(v3Buffer& stack) {
  const auto first = pattern<30>(6);
  const auto second = pattern<20>(7);
  if (v3BufferCreate(&stack, 32, kV3BufferStack, 16, nullptr, 0) != 0) return -13;
  if (v3BufferPut(&stack, first.data(), first.size()) != 0) return -14;
  if (v3BufferPut(&stack, second.data(), second.size()) != 0) return -15;
  // 50 bytes need two steps of 16: 32 + 16 = 48 is still too small, so the capacity becomes 64.
  if (v3BufferLength(&stack) != 50 || stack.capacity != 64) return -16;
  // A stack yields the piece put last first, with the bytes inside it in their original order.
  if (!takesExactly(stack, second)) return -17;
  if (v3BufferUnget(&stack, second.data(), second.size()) != 0) return -18;
  if (!takesExactly(stack, second) || !takesExactly(stack, first)) return -19;
  return 0;
}

int fixedSteps(v3Buffer& fixed) {
  const auto full = pattern<16>(8);
  if (v3BufferCreate(&fixed, 16, kV3BufferQueue, 0, full.data(), full.size()) != 0) return -20;
  // With a growth step of 0 a full buffer must refuse even one byte with -2 and keep its 16 bytes;
  // the get below asks for 32 and receives just those 16.
  if (v3BufferPut(&fixed, full.data(), 1) != -2 || v3BufferLength(&fixed) != 16) return -21;
  std::array<unsigned char, 32> taken{};
  if (v3BufferGet(taken.data(), taken.size(), &fixed) != 16) return -22;
  return 0;
}

}  // namespace

// The buffer is freed after every group, run or skipped, so a failure leaks nothing and the next
// create starts from a freed buffer. After a failure v3BufferFree runs again on a buffer already
// freed, which it must accept.
int v3BufferTest() {
  v3Buffer buffer{};
  int result = queueSteps(buffer);
  v3BufferFree(&buffer);
  if (result == 0) result = queueWrapSteps(buffer);
  v3BufferFree(&buffer);
  if (result == 0) result = stackSteps(buffer);
  v3BufferFree(&buffer);
  if (result == 0) result = fixedSteps(buffer);
  v3BufferFree(&buffer);
  return result;
}
