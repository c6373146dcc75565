/*
 * Allocates, resizes and frees the named arrays of a memory table. malloc_Z looks the old pointer
 * up in the table of its handle and takes one of three paths: shrink_in_place when the request
 * fits the bytes already held, grow when it does not, add_entry when there is no entry yet. free_Z
 * drops the entry again. An entry ties the caller's data pointer to its block, sizes and guard
 * pads, and the table's pointer map and byte total must change together with it.
 */
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/guard_pads.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

enum AllocationKind { kPlain = 1, kZeroed = 2, kKept = 3 };

struct PadSizes {
  int low = 0;
  int high = 0;
};

// A pad is one element wide, so the data stays a whole number of elements from the start of the
// block. With padding 1 and 8-byte elements, 10 elements take 8 + 80 + 8 = 96 bytes and the data
// begins at offset 8.
PadSizes pad_sizes(int padding, int element_size) {
  switch (padding) {
    case 1: return {element_size, element_size};
    case 2: return {0, element_size};
    case 3: return {element_size, 0};
    default: return {};
  }
}

std::string cut_name(const char* name) {
  std::string text = name == nullptr ? std::string() : std::string(name);
  if (text.size() > kArrayNameWidth) text.resize(kArrayNameWidth);
  return text;
}

[[noreturn]] void allocation_failed(bool counted, std::int64_t amount, const char* name) {
  // A count for plain new arrays and resizes, the bytes (two blanks) for
  // zeroed and kept new arrays.
  const char* format = counted ? "out of memory mallocing %lld for %s!\n" : "out of memory mallocing  %lld for %s!\n";
  const long long value = amount;
  error_printf(format, value, name == nullptr ? "" : name);
  std::printf(format, value, name == nullptr ? "" : name);
  report_memory();
  fatal_end(kExitOutOfMemory);
}

// Another entry already holding a freshly allocated pointer means the table
// is corrupt.
void check_duplicate_pointer(MemoryTable& table, const std::byte* pointer, const TableEntry* resized) {
  if (pointer == nullptr) {
    vq_printf(0, "OUT OF MEMORY!\n");
    fatal_end(kExitNullPointer);
  }
  TableEntry* holder = entry_at(table, pointer);
  if (holder == nullptr || holder == resized) return;
  // An entry whose block was freed holds no memory, so the heap may hand its
  // old address out again: the new array takes the address over.
  if (!holder->block && holder->bytes == 0) {
    forget_pointer(table, *holder);
    holder->data = nullptr;
    return;
  }
  // This path only warns, but once the caller has entered the pointer as well, the map has two
  // holders and the next entry_at for it ends the process.
  vq_printf(0, "WARNING! system has duplicated an active table pointer! %s \n", holder->name.c_str());
  vq_printf(0, "The table is now corrupted!! %d\n", table.length());
  for (std::size_t i = 0; i < table.entries.size(); ++i)
    vq_printf(0, "%d %p %p\n", static_cast<int>(i), static_cast<const void*>(pointer),
              static_cast<const void*>(table.entries[i]->data));
  vq_printf(0, "%s \n", holder->name.c_str());
}

// What an old pointer the table does not know turns into; false when the
// call must hand the old pointer back unchanged.
bool accept_unknown_pointer(int handle, const MemoryTable& table, void*& old, const char* name) {
  if (table.strictness == 0) return true;
  vq_printf(handle, "SEVERE WARNING: NO match to pointer table for %s!!\n", name);
  switch (table.strictness) {
    case 1:
      vq_printf(handle, "Assigning memory anyway.\n");
      // Clearing old makes malloc_Z record no origin; with strictness 0 the unknown pointer is
      // kept and becomes the origin of the new entry.
      old = nullptr;
      return true;
    case 2:
      vq_printf(handle, "Returning with pointer UNASSIGNED.\n");
      return false;
    default:
      vq_printf(handle, "Exiting program.\n");
      fatal_end(kExitGarbagePointer);
  }
}

// The block and entry.bytes stay as they are, so after 400 bytes are cut to 200 a later request
// for 320 is still served here without allocating. For kZeroed only the requested bytes are
// cleared.
void shrink_in_place(MemoryTable& table, TableEntry& entry, int kind, std::int64_t bytes) {
  if (kind == kZeroed) std::memset(entry.data, 0, static_cast<std::size_t>(bytes));
  entry.used = static_cast<int>(bytes);
  // The pad keeps its own size and stays inside the block. Its bytes are
  // recorded, not overwritten: the guard pattern belongs only after the
  // allocation, never over data the caller gets back by growing again.
  record_high_pad(table, entry);
}

void grow(MemoryTable& table, TableEntry& entry, int kind, int element_size, std::int64_t bytes, int count,
          const char* name) {
  const PadSizes pads = pad_sizes(table.padding, element_size);
  const auto block_size = static_cast<std::size_t>(pads.low + bytes + pads.high);
  // forget_pointer searches under entry.data, so it must run while that still holds the old
  // address.
  forget_pointer(table, entry);
  // Resizing keeps the contents at their offset in the block, which serves only if the low pad is
  // as wide as before. When the element size goes from 4 to 8 in a table with low pads, the data
  // has to move and the copying branch is taken.
  if (kind == kKept && entry.block && entry.low_pad == pads.low) {
    if (!resize_block(entry.block, block_size)) allocation_failed(true, count, name);
  } else if (kind == kKept) {
    // The data must move to another offset (or out of memory the table does
    // not own): copy it over.
    HeapBlock moved = allocate_block(block_size, false);
    if (!moved) allocation_failed(true, count, name);
    if (entry.data != nullptr) std::memcpy(moved.get() + pads.low, entry.data, static_cast<std::size_t>(entry.bytes));
    entry.block = std::move(moved);
  } else {
    // The contents need not survive here, so the old block goes first and the two are never held
    // at once.
    entry.block.reset();
    entry.block = allocate_block(block_size, kind == kZeroed);
    if (!entry.block) allocation_failed(true, count, name);
  }
  std::byte* data = entry.block.get() + pads.low;
  check_duplicate_pointer(table, data, &entry);
  // This needs the old entry.bytes, so it comes before the update below: growing from 400 to 1000
  // adds 600.
  table.total_bytes += bytes - entry.bytes;
  entry.data = data;
  entry.bytes = entry.used = static_cast<int>(bytes);
  entry.element_size = element_size;
  entry.name = cut_name(name);
  entry.low_pad = pads.low;
  entry.high_pad = pads.high;
  enter_pointer(table, entry);
  write_high_pad(table, entry);
  write_low_pad(table, entry);
}

TableEntry& add_entry(MemoryTable& table, int kind, int element_size, const void* origin, std::int64_t bytes,
                      int count, int owner, const char* name) {
  const PadSizes pads = pad_sizes(table.padding, element_size);
  HeapBlock block = allocate_block(static_cast<std::size_t>(pads.low + bytes + pads.high), kind == kZeroed);
  if (!block) allocation_failed(kind == kPlain, kind == kPlain ? count : bytes, name);
  try {
    if (table.length() == table.capacity) {
      table.entries.reserve(static_cast<std::size_t>(table.capacity + kEntryGrowth));
      table.capacity += kEntryGrowth;
    }
    // Entries are held by unique_ptr, so their addresses, which the pointer map stores, survive
    // when the vector reallocates.
    table.entries.push_back(std::make_unique<TableEntry>());
  } catch (const std::bad_alloc&) {
    error_printf("out of memory mallocing the memory table entries!\n");
    std::fputs("out of memory mallocing the memory table entries!\n", stdout);
    report_memory();
    fatal_end(kExitOutOfMemory);
  }
  TableEntry& entry = *table.entries.back();
  entry.block = std::move(block);
  entry.data = entry.block.get() + pads.low;
  entry.bytes = entry.used = static_cast<int>(bytes);
  entry.element_size = element_size;
  entry.origin = origin;
  entry.owner = owner;
  entry.name = cut_name(name);
  entry.low_pad = pads.low;
  entry.high_pad = pads.high;
  // This must come before enter_pointer, which would make the new entry its own duplicate.
  check_duplicate_pointer(table, entry.data, nullptr);
  enter_pointer(table, entry);
  write_high_pad(table, entry);
  write_low_pad(table, entry);
  table.total_bytes += bytes;
  return entry;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The caller must go on with the returned pointer, as growing can move the data and release the
// old block. A request that fits keeps the address, and an unknown old pointer refused under
// strictness 2 comes back unchanged.
void* malloc_Z(int handle, int kind, int element_size, void* old, int count, const char* name) {
  if (name != nullptr && std::strlen(name) > tk::kArrayNameWidth)
    warning_printf("pointer name %s is longer than %d characters\n", name, static_cast<int>(tk::kArrayNameWidth));
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return nullptr;
  // A check_frequency of 1 checks on allocating, 2 on freeing and 3 on both.
  if (table->check_frequency == 1 || table->check_frequency == 3) quiet_bounds_check(handle);

  tk::TableEntry* entry = old == nullptr ? nullptr : tk::entry_at(*table, old);
  if (old != nullptr && entry == nullptr &&
      !tk::accept_unknown_pointer(handle, *table, old, name == nullptr ? "" : name))
    return old;
  const void* origin = entry == nullptr ? old : nullptr;
  // The table records sizes in 32 bits; a request it cannot record is one
  // it cannot serve.
  const std::int64_t bytes = static_cast<std::int64_t>(element_size) * count;
  // The 64-bit product of two ints cannot overflow, so a request such as 70000 elements of 40000
  // bytes, 2800000000 in all, is caught here instead of wrapping.
  if (element_size < 0 || count < 0 || bytes > INT_MAX) tk::allocation_failed(true, count, name);

  void* result = nullptr;
  if (entry != nullptr && bytes <= entry->bytes) {
    tk::shrink_in_place(*table, *entry, kind, bytes);
    result = entry->data;
  } else if (entry != nullptr) {
    tk::grow(*table, *entry, kind, element_size, bytes, count, name);
    result = entry->data;
  } else {
    entry = &tk::add_entry(*table, kind, element_size, origin, bytes, count, handle, name);
    result = entry->data;
  }
  if (table->report != 0)
    vq_printf(handle, "malloc_Z: %s has %d used, %d allocated, total memory allocated= %lld\n", entry->name.c_str(),
              entry->used, entry->bytes, static_cast<long long>(table->total_bytes));
  return result;
}

// Returns nullptr once the array is gone and the unchanged pointer when it was not freed, so the
// result can be assigned back to the caller's variable. An entry without a block, such as a
// registered external array, is dropped while its memory stays with its owner.
void* free_Z(int handle, void* pointer) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return pointer;
  if (table->check_frequency == 2 || table->check_frequency == 3) quiet_bounds_check(handle);
  if (pointer == nullptr) return nullptr;
  tk::TableEntry* entry = tk::entry_at(*table, pointer);
  if (entry == nullptr) {
    vq_printf(handle, "WARNING: No match to pointer table!! table= %d, pointer= %p\n", find_memory_table(handle),
              pointer);
    vq_printf(handle, "Too dangerous to free this rogue pointer!\n");
    return pointer;
  }
  if (entry->bytes < 1)
    vq_printf(handle, "NOTE: vz_free found pointer %s already had zero associated memory\n", entry->name.c_str());
  table->total_bytes -= entry->bytes;
  if (table->report != 0)
    vq_printf(handle, "free_Z: %s vz_freed %d bytes, total memory allocated=  %lld\n", entry->name.c_str(),
              entry->bytes, static_cast<long long>(table->total_bytes));
  // This destroys the entry, so the total and the report have to read it before.
  tk::erase_entry(*table, *entry);
  return nullptr;
}
