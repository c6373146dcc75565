#include "runtime/growable_buffer.h"

#include <algorithm>

#include "runtime/memory_blocks.h"

// In queue mode the bytes held form a ring: they start at the get offset and
// run on, past the end of the memory to its start when they wrap. The put
// offset is where that run ends (it equals the capacity when the run ends
// exactly at the end of the memory). In stack mode the bytes held are the
// first `length` bytes of the memory and the put offset equals the length.

namespace {

constexpr std::uint64_t kAddressLimit = std::uint64_t{1} << 32;

unsigned char* bytesOf(const v3Buffer& buffer) {
  return static_cast<unsigned char*>(buffer.memory);
}

bool isCreated(const v3Buffer& buffer) {
  return buffer.mode == kV3BufferQueue || buffer.mode == kV3BufferStack;
}

// An offset in [0, 2 * capacity) brought back into the ring.
std::uint64_t ringPosition(const v3Buffer& buffer, std::uint64_t offset) {
  return offset >= buffer.capacity ? offset - buffer.capacity : offset;
}

// Where the run of held bytes ends, kept in (0, capacity] while not wrapped.
std::uint64_t ringEnd(const v3Buffer& buffer) {
  const std::uint64_t end = buffer.get_offset + buffer.length;
  return end > buffer.capacity ? end - buffer.capacity : end;
}

void ringWrite(v3Buffer& buffer, std::uint64_t offset, const unsigned char* data,
               std::uint64_t length) {
  const std::uint64_t start = ringPosition(buffer, offset);
  const std::uint64_t first = std::min(length, buffer.capacity - start);
  v3MemCopy(bytesOf(buffer) + start, data, first);
  v3MemCopy(bytesOf(buffer), data + first, length - first);
}

void ringRead(const v3Buffer& buffer, std::uint64_t offset, unsigned char* destination,
              std::uint64_t length) {
  const std::uint64_t start = ringPosition(buffer, offset);
  const std::uint64_t first = std::min(length, buffer.capacity - start);
  v3MemCopy(destination, bytesOf(buffer) + start, first);
  v3MemCopy(destination + first, bytesOf(buffer), length - first);
}

// After the memory grew, the part of a wrapped ring that lay at the end of the
// old memory moves to the end of the new one, so the ring stays whole.
void reopenRing(v3Buffer& buffer, std::uint64_t old_capacity) {
  buffer.get_offset = buffer.get_offset >= old_capacity ? 0 : buffer.get_offset;
  if (buffer.get_offset + buffer.length > old_capacity) {
    const std::uint64_t tail = old_capacity - buffer.get_offset;
    const std::uint64_t moved_to = buffer.capacity - tail;
    v3MemCopy(bytesOf(buffer) + moved_to, bytesOf(buffer) + buffer.get_offset, tail);
    buffer.get_offset = moved_to;
  }
  buffer.put_offset = ringEnd(buffer);
}

// Makes room for `extra` more bytes: 0, -2 when full and fixed, -1 when the
// memory cannot grow (the buffer is then unchanged).
int makeRoom(v3Buffer& buffer, std::uint64_t extra) {
  if (extra <= buffer.capacity - buffer.length) return 0;
  if (buffer.grow == 0) return -2;
  if (extra >= kAddressLimit || buffer.grow >= kAddressLimit) return -1;
  const std::uint64_t excess = buffer.length + extra - buffer.capacity;
  const std::uint64_t steps = (excess + buffer.grow - 1) / buffer.grow;
  const std::uint64_t capacity = buffer.capacity + steps * buffer.grow;
  void* grown = v3MemRealloc(buffer.memory, capacity, kV3MemOrdinary);
  if (grown == nullptr) return -1;
  const std::uint64_t old_capacity = buffer.capacity;
  buffer.memory = grown;
  buffer.capacity = capacity;
  if (buffer.mode == kV3BufferQueue) reopenRing(buffer, old_capacity);
  return 0;
}

int checkInput(const v3Buffer* buffer, const void* data, std::uint64_t length) {
  if (buffer == nullptr) return -4;
  if (!isCreated(*buffer)) return -3;
  if (data == nullptr && length != 0) return -4;
  return 0;
}

std::uint64_t takeFromQueue(unsigned char* destination, std::uint64_t count, v3Buffer& buffer) {
  ringRead(buffer, buffer.get_offset, destination, count);
  buffer.get_offset = ringPosition(buffer, buffer.get_offset);
  const std::uint64_t end = buffer.get_offset + count;
  buffer.get_offset = end > buffer.capacity ? end - buffer.capacity : end;
  buffer.length -= count;
  return count;
}

std::uint64_t takeFromStack(unsigned char* destination, std::uint64_t count, v3Buffer& buffer) {
  buffer.put_offset -= count;
  v3MemCopy(destination, bytesOf(buffer) + buffer.put_offset, count);
  buffer.length -= count;
  return count;
}

void putBack(v3Buffer& buffer, const unsigned char* data, std::uint64_t length) {
  const std::uint64_t front = ringPosition(buffer, buffer.get_offset);
  buffer.get_offset = front >= length ? front - length : front + buffer.capacity - length;
  ringWrite(buffer, buffer.get_offset, data, length);
  buffer.length += length;
  buffer.put_offset = ringEnd(buffer);
}

}  // namespace

int v3BufferCreate(v3Buffer* buffer, std::uint64_t size, int mode, std::uint64_t grow,
                   const void* initial, std::uint64_t initial_length) {
  if (buffer == nullptr) return -4;
  if (buffer->mode != 0) return -2;
  if (mode != kV3BufferQueue && mode != kV3BufferStack) return -3;
  void* memory = size == 0 ? nullptr : v3MemAlloc(size, kV3MemOrdinary);
  if (memory == nullptr) return -1;
  *buffer = v3Buffer{0, size, grow, 0, 0, memory, mode};
  if (initial == nullptr) return 0;
  return v3BufferPut(buffer, initial, initial_length);
}

std::uint64_t v3BufferLength(const v3Buffer* buffer) {
  return buffer == nullptr ? 0 : buffer->length;
}

int v3BufferReset(v3Buffer* buffer) {
  if (buffer == nullptr) return -4;
  buffer->length = 0;
  buffer->put_offset = 0;
  buffer->get_offset = 0;
  return 0;
}

int v3BufferPut(v3Buffer* buffer, const void* data, std::uint64_t length) {
  if (const int error = checkInput(buffer, data, length); error != 0) return error;
  if (length == 0) return 0;
  if (const int error = makeRoom(*buffer, length); error != 0) return error;
  ringWrite(*buffer, buffer->put_offset, static_cast<const unsigned char*>(data), length);
  buffer->length += length;
  buffer->put_offset = buffer->mode == kV3BufferQueue ? ringEnd(*buffer) : buffer->length;
  return 0;
}

std::uint64_t v3BufferGet(void* destination, std::uint64_t length, v3Buffer* buffer) {
  if (buffer == nullptr || destination == nullptr || !isCreated(*buffer)) return 0;
  const std::uint64_t count = std::min(length, buffer->length);
  if (count == 0) return 0;
  auto* out = static_cast<unsigned char*>(destination);
  return buffer->mode == kV3BufferQueue ? takeFromQueue(out, count, *buffer)
                                        : takeFromStack(out, count, *buffer);
}

int v3BufferUnget(v3Buffer* buffer, const void* data, std::uint64_t length) {
  if (const int error = checkInput(buffer, data, length); error != 0) return error;
  if (buffer->mode == kV3BufferStack) return v3BufferPut(buffer, data, length);
  if (length == 0) return 0;
  if (const int error = makeRoom(*buffer, length); error != 0) return error;
  putBack(*buffer, static_cast<const unsigned char*>(data), length);
  return 0;
}

void v3BufferFree(v3Buffer* buffer) {
  if (buffer == nullptr) return;
  v3MemFree(buffer->memory);
  *buffer = v3Buffer{};
}
