/*
 * Creates, finds, copies, purges and deletes the memory tables kept in the shared foundation
 * state. The tables sit in a vector, and index_of_handle maps each table handle to its position,
 * so whatever moves a table must also update the map. Lookups take a table handle or an owning
 * object's handle and print a listing when they fail. Removing an array goes through free_Z,
 * except for entries with a null pointer, which are erased directly.
 */
#include "toolkit/foundation/objects/memory_tables.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/handle_listing.h"
#include "toolkit/foundation/objects/handle_lookup.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/random/random_generators.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

MemoryTables& tables() { return foundation_state().memory_tables; }

// The message goes to the error queue and to stdout, followed by the memory report, before the
// process ends.
[[noreturn]] void table_array_exhausted(const char* message) {
  error_printf("%s", message);
  std::fputs(message, stdout);
  report_memory();
  fatal_end(kExitOutOfMemory);
}

int draw_table_handle() {
  MemoryTables& all = tables();
  // The generator is created at the first draw, with 0 marking that there is none yet.
  if (all.handle_generator == 0) all.handle_generator = rng_create(kTableHandleRange, 0);
  // A handle that already names a live table or object is drawn again, so
  // no run can have two tables under one handle.
  for (;;) {
    const std::uint32_t d1 = rng_next(all.handle_generator);
    const std::uint32_t d2 = rng_next(all.handle_generator);
    const int handle = static_cast<int>(d2 | (d1 >> 15));
    // Object handles are refused as well because lookups accept both kinds: a table sharing an
    // object's handle would be found in place of that object's own table.
    if (handle != 0 && !all.index_of_handle.contains(handle) && !is_live_object(handle)) return handle;
  }
}

void reindex_from(std::size_t first) {
  MemoryTables& all = tables();
  for (std::size_t i = first; i < all.tables.size(); ++i) all.index_of_handle[all.tables[i]->table_handle] = i;
}

// The table handle is tried first; failing that, the handle is taken as an object's and its
// memory_handle is looked up instead. It prints nothing, leaving messages to find_memory_table.
int find_table_index(int handle) {
  const MemoryTables& all = tables();
  if (auto found = all.index_of_handle.find(handle); found != all.index_of_handle.end())
    return static_cast<int>(found->second);
  if (const HandleEntry* entry = find_handle_entry(handle)) {
    if (auto found = all.index_of_handle.find(entry->memory_handle); found != all.index_of_handle.end())
      return static_cast<int>(found->second);
  }
  return -1;
}

// Lists the known table handles and then the live object handles, since the missing handle could
// have been meant as either.
void report_missing_table(int handle) {
  vq_printf(handle, "no pointer found for memory table handle %d\n", handle);
  const MemoryTables& all = tables();
  for (std::size_t i = 0; i < all.tables.size(); ++i)
    vq_printf(handle, "memory table %d has handle %d\n", static_cast<int>(i), all.tables[i]->table_handle);
  dump_handles();
}

}  // namespace

MemoryTable* table_of(int handle) {
  const int index = find_memory_table(handle);
  return index < 0 ? nullptr : tables().tables[static_cast<std::size_t>(index)].get();
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int find_memory_table(int handle) {
  const int index = tk::find_table_index(handle);
  if (index < 0) tk::report_missing_table(handle);
  return index;
}

int make_memory_table(int owner) {
  tk::MemoryTables& all = tk::tables();
  const int handle = tk::draw_table_handle();
  try {
    if (static_cast<int>(all.tables.size()) == all.capacity) {
      // Reserving a whole step at a time spares most calls a reallocation. Even when the vector
      // does move, MemoryTable pointers stay valid, because the tables are held through
      // unique_ptr.
      all.tables.reserve(static_cast<std::size_t>(all.capacity + tk::kTableGrowth));
      all.capacity += tk::kTableGrowth;
    }
    auto table = std::make_unique<tk::MemoryTable>();
    table->table_handle = handle;
    table->owner = owner;
    all.tables.push_back(std::move(table));
    all.index_of_handle[handle] = all.tables.size() - 1;
  } catch (const std::bad_alloc&) {
    tk::table_array_exhausted("out of memory mallocing the memory table!\n");
  }
  return handle;
}

void delete_memory_table(int handle) {
  const int index = find_memory_table(handle);
  if (index < 0) return;
  tk::MemoryTables& all = tk::tables();
  tk::MemoryTable& table = *all.tables[static_cast<std::size_t>(index)];
  if (all.verbose)
    std::printf("deleting memory table %d belonging to object: %d of type %s\n", table.length(), handle,
                handle_type_name(handle));
  // Taken before the loop empties the table, for the closing message.
  const int entries = table.length();
  while (!table.entries.empty()) {
    tk::TableEntry& first = *table.entries.front();
    if (all.verbose) std::printf("freeing memory for %s\n", first.name.c_str());
    // An external array entered with a null pointer cannot be found by its
    // pointer; it is dropped here directly.
    if (first.data == nullptr) {
      table.entries.erase(table.entries.begin());
      continue;
    }
    // The loop ends only because free_Z takes the entry out of the table; an entry left in place
    // would be met again without end.
    free_Z(table.table_handle, first.data);
  }
  if (all.verbose)
    std::printf("%d memory table entries deleted from table %d of %d\n", entries, index + 1,
                static_cast<int>(all.tables.size()));
  // This must come before the erase below, which destroys the table that holds the key.
  all.index_of_handle.erase(table.table_handle);
  all.tables.erase(all.tables.begin() + index);
  // Later tables moved down by one: deleting position 1 of 4 turns positions 2 and 3 into 1 and 2,
  // and the map must follow.
  tk::reindex_from(static_cast<std::size_t>(index));
  if (all.verbose) std::printf("memory table %d deleted\n", index + 1);
}

void delete_all_memory_tables() {
  tk::MemoryTables& all = tk::tables();
  while (!all.tables.empty()) delete_memory_table(all.tables.front()->table_handle);
  vq_printf(0, "all memory tables removed\n");
}

// Removes the entries marked kPlainArray and keeps those with any other mark. The position
// advances only past kept entries, because a removal slides the next one into place: plain,
// marked, plain runs with i at 0, 0, 1 and leaves one entry.
void purge_memory_table(int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return;
  std::size_t i = 0;
  while (i < table->entries.size()) {
    tk::TableEntry& entry = *table->entries[i];
    if (entry.mark != tk::kPlainArray) {
      ++i;
    } else if (entry.data == nullptr) {
      table->entries.erase(table->entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      free_Z(handle, entry.data);
    }
  }
  vq_printf(handle, "memory table purged, %d entries remain\n", table->length());
}

int copy_memory_table(int source, int destination) {
  tk::MemoryTable* from = tk::table_of(source);
  tk::MemoryTable* to = tk::table_of(destination);
  if (from == nullptr || to == nullptr) return 0;
  // Without this, a table copied onto itself would be needlessly rebuilt and would lose its pad
  // store.
  if (from == to) return 1;
  // The destination keeps its own table handle, so that its object still
  // finds it (and deletes it) through its handle entry.
  std::vector<std::unique_ptr<tk::TableEntry>> copies;
  // Reserves the source's capacity, which is also what the destination records below.
  copies.reserve(static_cast<std::size_t>(from->capacity));
  for (const auto& entry : from->entries) {
    auto copy = std::make_unique<tk::TableEntry>();
    copy->bytes = entry->bytes;
    copy->name = entry->name;
    copy->origin = entry->origin;
    copy->used = entry->used;
    copy->element_size = entry->element_size;
    copy->mark = entry->mark;
    copy->owner = entry->owner;
    // Each copy gets a block of its own, even when the source entry only refers to an external
    // array, so the two tables share no data.
    copy->block = tk::allocate_block(static_cast<std::size_t>(entry->bytes), false);
    if (!copy->block) {
      error_printf("out of memory mallocing  %d for %s!\n", entry->bytes, entry->name.c_str());
      std::printf("out of memory mallocing  %d for %s!\n", entry->bytes, entry->name.c_str());
      report_memory();
      tk::fatal_end(tk::kExitOutOfMemory);
    }
    copy->data = copy->block.get();
    // A null source leaves the new block unfilled. An entry whose block was released has 0 bytes,
    // so nothing is read through its old pointer.
    if (entry->data != nullptr) std::copy_n(entry->data, entry->bytes, copy->data);
    copies.push_back(std::move(copy));
  }
  // Whatever the destination held before goes: it would otherwise be lost.
  to->entries = std::move(copies);
  // The old keys lead to entries the assignment above has just destroyed, so they must go before
  // the new addresses are entered.
  to->by_data.clear();
  for (const auto& entry : to->entries) to->by_data.emplace(entry->data, entry.get());
  to->capacity = from->capacity;
  to->total_bytes = from->total_bytes;
  to->report = from->report;
  to->strictness = from->strictness;
  to->check_frequency = from->check_frequency;
  to->padding = from->padding;
  to->owner = from->owner;
  // The stored pad copies belonged to the destination's former entries. The pad fields of the
  // source entries are not copied either, so the new entries start without pads from the source.
  to->pad_store.clear();
  to->pad_used = 0;
  return 1;
}

// Adds up the running totals instead of walking the entries, so it is right only while every
// change to an entry's bytes also adjusts total_bytes.
std::int64_t object_memory_total() {
  std::int64_t total = 0;
  for (const auto& table : tk::tables().tables) total += table->total_bytes;
  return total;
}

void memory_tables_verbose() { tk::tables().verbose = true; }
