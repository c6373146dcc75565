#pragma once
// vq_memory: the allocator for memory that belongs to no object. Every block
// is recorded with its size in slot tables, so the process can report what
// it holds, list the blocks, free them all at once and refuse or warn about
// pointers it never handed out. Running out of memory ends the process after
// a full memory report.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/foundation/state/heap_block.h"
#include "toolkit/foundation/state/tracked_memory_state.h"

namespace vlt::toolkit {

inline constexpr int kFirstSlotCapacity = 1000;

TrackedMemory& tracked_memory();

// The slot of a recorded block, searched from the newest slot down; a null
// pointer is never a recorded block (free slots hold null).
std::optional<int> find_slot(const TrackedMemory& memory, const void* pointer);
// Records the block in a slot (the most recently freed one first), growing
// the tables when needed; returns the block's address.
void* record_block(TrackedMemory& memory, HeapBlock block, std::size_t bytes);
void release_slot(TrackedMemory& memory, int slot);
// Prints the watch line when bytes is the watched size.
void watch_allocation(const TrackedMemory& memory, std::size_t bytes);
std::size_t total_bytes(const TrackedMemory& memory);

// The body shared by the memory report and the out-of-memory end: the three
// totals, the block list and the object memory, each under its marker.
void print_report_body();

// Queues the line as an error, prints it, then the full memory report, and
// ends the process. Never returns.
[[noreturn]] void end_out_of_memory(const std::string& line);

}  // namespace vlt::toolkit

void* vq_memory_alloc(std::size_t bytes);
void* vq_memory_calloc(std::size_t count, std::size_t size);
void* vq_memory_realloc(void* pointer, std::size_t bytes);
void vq_memory_free(void* pointer);
void vq_memory_free_all();
void vq_memory_release();
std::size_t vq_memory_total();
int vq_memory_count();
int vq_memory_list();
std::size_t vq_memory_allocated_to_pointer(const void* pointer);
std::size_t vq_memory_watch_size(std::size_t bytes);
void vq_memory_watch_off();
void vq_memory_strict_on();
void vq_memory_strict_off();
void report_memory();

// The end of every allocation that fails, here and wherever toolkit
// bookkeeping cannot grow: "Out of memory trying to allocate %d bytes of
// memory\n" with the bytes asked for, queued and printed, the full memory
// report, then exit status 7 (a failure must not exit as success).
[[noreturn]] void vq_memory_out_of_memory(std::size_t bytes);
