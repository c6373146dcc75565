/*
 * Allocates, resizes and frees blocks while recording each one in parallel tables of pointers and
 * sizes, indexed by slot. An allocation obtains the block first, then checks the watched size,
 * then records it; later calls find the slot again by searching for the address. Freed slots go on
 * a stack and are reused before new ones are opened. The used count is therefore a high-water mark
 * over live and freed slots, not the number of live blocks. All of this state sits in one shared
 * record, and no lock is taken here.
 */
#include "toolkit/foundation/objects/tracked_memory.h"

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <numeric>
#include <utility>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

TrackedMemory& tracked_memory() { return foundation_state().tracked_memory; }

namespace {

constexpr const char* kTablesOutOfMemory = "Out of memory trying to allocate for the vq_memory system\n";

void grow_tables(TrackedMemory& memory) {
  // Capacity goes 0, 1000, 2000, 4000 and so on. The doubling is done in size_t so that it cannot
  // overflow an int before the limit is tested.
  const std::size_t next =
      memory.capacity == 0 ? kFirstSlotCapacity : 2 * static_cast<std::size_t>(memory.capacity);
  // Slot indices are ints; tables they cannot index cannot be had either.
  if (next > static_cast<std::size_t>(INT_MAX)) end_out_of_memory(kTablesOutOfMemory);
  try {
    memory.blocks.resize(next);
    memory.sizes.resize(next);
    memory.free_slots.resize(next);
  } catch (const std::bad_alloc&) {
    end_out_of_memory(kTablesOutOfMemory);
  }
  // Set only after all three tables have grown, so capacity does not promise entries that one of
  // them lacks.
  memory.capacity = static_cast<int>(next);
}

std::uintptr_t address_of(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

// A linear search, so its cost grows with the slots in use; starting at the top finds blocks in
// recently opened slots quickly.
std::optional<int> find_slot(const TrackedMemory& memory, const void* pointer) {
  if (pointer == nullptr) return std::nullopt;
  for (int slot = memory.used - 1; slot >= 0; --slot)
    if (memory.blocks[static_cast<std::size_t>(slot)].get() == pointer) return slot;
  return std::nullopt;
}

// The tables grow before `used` counts the new slot, so a failed growth
// leaves every counted slot inside the tables for the report.
void* record_block(TrackedMemory& memory, HeapBlock block, std::size_t bytes) {
  if (memory.used + 1 > memory.capacity) grow_tables(memory);
  ++memory.used;
  int slot = memory.used - 1;
  if (memory.free_height > 0) {
    // A reused slot undoes the count just added. With 5 slots used and slot 2 on top of the free
    // stack, used goes to 6 and back to 5, and the block lands in slot 2.
    slot = memory.free_slots[static_cast<std::size_t>(--memory.free_height)];
    --memory.used;
  }
  const auto index = static_cast<std::size_t>(slot);
  memory.sizes[index] = bytes;
  memory.blocks[index] = std::move(block);
  return memory.blocks[index].get();
}

// The slot must hold a live block. Releasing it twice would put it on the free stack twice, and
// two later blocks would be given the same slot.
void release_slot(TrackedMemory& memory, int slot) {
  const auto index = static_cast<std::size_t>(slot);
  memory.blocks[index].reset();
  memory.sizes[index] = 0;
  memory.free_slots[static_cast<std::size_t>(memory.free_height++)] = slot;
}

void watch_allocation(const TrackedMemory& memory, std::size_t bytes) {
  if (memory.watched_size != 0 && bytes == memory.watched_size)
    std::printf("\nMemory allocated of size %zu.\n\n", bytes);
}

std::size_t total_bytes(const TrackedMemory& memory) {
  // Summing the whole table is right because freed slots are set to 0 and unopened ones start at
  // 0.
  return std::accumulate(memory.sizes.begin(), memory.sizes.end(), std::size_t{0});
}

}  // namespace vlt::toolkit

using vlt::toolkit::tracked_memory;
using vlt::toolkit::TrackedMemory;

void* vq_memory_alloc(std::size_t bytes) {
  TrackedMemory& memory = tracked_memory();
  vlt::toolkit::HeapBlock block = vlt::toolkit::allocate_block(bytes, false);
  if (!block) vq_memory_out_of_memory(bytes);
  vlt::toolkit::watch_allocation(memory, bytes);
  return vlt::toolkit::record_block(memory, std::move(block), bytes);
}

void* vq_memory_calloc(std::size_t count, std::size_t size) {
  // A product past the address space is a request no allocator can meet.
  if (size != 0 && count > SIZE_MAX / size) vq_memory_out_of_memory(SIZE_MAX);
  const std::size_t bytes = count * size;
  TrackedMemory& memory = tracked_memory();
  vlt::toolkit::HeapBlock block = vlt::toolkit::allocate_block(bytes, true);
  if (!block) vq_memory_out_of_memory(bytes);
  vlt::toolkit::watch_allocation(memory, bytes);
  return vlt::toolkit::record_block(memory, std::move(block), bytes);
}

void* vq_memory_realloc(void* pointer, std::size_t bytes) {
  if (pointer == nullptr) return vq_memory_alloc(bytes);
  TrackedMemory& memory = tracked_memory();
  if (const auto slot = vlt::toolkit::find_slot(memory, pointer)) {
    const auto index = static_cast<std::size_t>(*slot);
    // A request that fits keeps both the block and its recorded size. A 100-byte block asked to
    // become 40 still counts as 100, and a later request for 80 returns the same pointer.
    if (memory.sizes[index] >= bytes) return pointer;
    if (!vlt::toolkit::resize_block(memory.blocks[index], bytes)) vq_memory_out_of_memory(bytes);
    vlt::toolkit::watch_allocation(memory, bytes);
    memory.sizes[index] = bytes;
    // Read back from the table because resizing may have moved the block; the caller must drop the
    // old pointer.
    return memory.blocks[index].get();
  }
  const std::uintptr_t address = vlt::toolkit::address_of(pointer);
  // In strict mode the unknown block is not touched and stays with the caller, so the null result
  // does not mean it was freed.
  if (memory.strict) {
    error_printf("old pointer %" PRIuPTR
                 " was not found in the vq_memory system, STRICT_MEMORY is ON therefore return NULL\n",
                 address);
    return nullptr;
  }
  warning_printf("old pointer %" PRIuPTR " was not found in the vq_memory system, reallocing anyway\n", address);
  // The caller's block is a C-heap block; from here on it is a tracked one.
  vlt::toolkit::HeapBlock adopted(static_cast<std::byte*>(pointer));
  if (!vlt::toolkit::resize_block(adopted, bytes)) {
    (void)adopted.release();  // still the caller's, untouched
    vq_memory_out_of_memory(bytes);
  }
  vlt::toolkit::watch_allocation(memory, bytes);
  return vlt::toolkit::record_block(memory, std::move(adopted), bytes);
}

void vq_memory_free(void* pointer) {
  TrackedMemory& memory = tracked_memory();
  // A null pointer is not found either, so unlike free() this warns about it.
  const auto slot = vlt::toolkit::find_slot(memory, pointer);
  if (!slot) {
    warning_printf("attempt to free a pointer, %p, not in the vq_memory system\n", pointer);
    return;
  }
  vlt::toolkit::release_slot(memory, *slot);
}

void vq_memory_free_all() {
  TrackedMemory& memory = tracked_memory();
  // Slots already freed hold null and are skipped, which keeps each slot on the free stack once.
  // The tables keep their size for reuse.
  for (int slot = 0; slot < memory.used; ++slot)
    if (memory.blocks[static_cast<std::size_t>(slot)]) vlt::toolkit::release_slot(memory, slot);
}

void vq_memory_release() {
  vq_memory_free_all();
  TrackedMemory& memory = tracked_memory();
  // Assigning fresh vectors gives the table storage back, which clear() would not do. The counters
  // must return to zero with them; the strict and watch settings stay as they were.
  memory.blocks = std::vector<vlt::toolkit::HeapBlock>();
  memory.sizes = std::vector<std::size_t>();
  memory.free_slots = std::vector<int>();
  memory.free_height = 0;
  memory.used = 0;
  memory.capacity = 0;
}

std::size_t vq_memory_total() { return vlt::toolkit::total_bytes(tracked_memory()); }

int vq_memory_count() {
  const TrackedMemory& memory = tracked_memory();
  int count = 0;
  for (int slot = 0; slot < memory.used; ++slot)
    if (memory.blocks[static_cast<std::size_t>(slot)]) ++count;
  return count;
}

int vq_memory_list() {
  const TrackedMemory& memory = tracked_memory();
  // This counts slots opened since the tables were last released, so freed slots are enough to
  // pass it.
  if (memory.used == 0) {
    std::fputs("no pointers found in vq_memory system\n", stdout);
    return 0;
  }
  for (int slot = 0; slot < memory.used; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (!memory.blocks[index]) continue;
    std::printf("pointer %" PRIuPTR " has %zu bytes of memory\n", vlt::toolkit::address_of(memory.blocks[index].get()),
                memory.sizes[index]);
  }
  return 1;
}

// Gives the recorded size, which can exceed the last size asked of vq_memory_realloc when that
// request was smaller.
std::size_t vq_memory_allocated_to_pointer(const void* pointer) {
  const TrackedMemory& memory = tracked_memory();
  if (const auto slot = vlt::toolkit::find_slot(memory, pointer)) return memory.sizes[static_cast<std::size_t>(*slot)];
  warning_printf("no memory allocated to pointer sent to vq_memory_allocated_to_pointer\n");
  return 0;
}

// Passing 0 turns the watch off, as 0 is the value watch_allocation takes for no watch.
std::size_t vq_memory_watch_size(std::size_t bytes) {
  tracked_memory().watched_size = bytes;
  return bytes;
}

void vq_memory_watch_off() { tracked_memory().watched_size = 0; }
void vq_memory_strict_on() { tracked_memory().strict = true; }
void vq_memory_strict_off() { tracked_memory().strict = false; }
