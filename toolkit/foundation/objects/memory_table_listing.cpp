/*
 * Prints what the memory tables hold: one table's total or entries, the arrays whose names match a
 * pattern, the arrays in address order, or all tables at once. Listings of one table find it by
 * handle and write through the printer under that handle, while the report on all tables walks the
 * shared state and writes to stdout. None of them changes a table.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/handle_lookup.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

constexpr const char* kOrderStars = "*******************************************\n";

// Addresses print as the integers the listings have always shown.
long long address_number(const void* pointer) { return static_cast<long long>(reinterpret_cast<std::uintptr_t>(pointer)); }

// The handle is used only when writing through the printer; the stdout form ignores it. The entry
// number printed is its current position, which shifts when an earlier entry is removed.
void print_entries(const vlt::toolkit::MemoryTable& table, bool to_stdout, int handle) {
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const auto& entry = *table.entries[i];
    if (to_stdout)
      std::printf("entry: %d. array %s, pnt %lld, has memory %d\n", static_cast<int>(i), entry.name.c_str(),
                  address_number(entry.data), entry.bytes);
    else
      vq_printf(handle, "entry: %d. array %s, pnt %lld, has memory %d\n", static_cast<int>(i), entry.name.c_str(),
                address_number(entry.data), entry.bytes);
  }
}

}  // namespace

std::int64_t print_table_total(int handle) {
  const vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  if (table == nullptr) return 0;
  // The cast matches %lld on platforms where std::int64_t is long rather than long long.
  vq_printf(handle, "total memory allocated is: %lld bytes\n", static_cast<long long>(table->total_bytes));
  return table->total_bytes;
}

void list_table_entries(int handle) {
  const vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  if (table == nullptr) return;
  // This is the address of the vector's storage of entry pointers, not of any array's data, and it
  // can change when the table grows.
  vq_printf(handle, "memory table member array has pnt %p\n", static_cast<const void*>(table->entries.data()));
  print_entries(*table, false, handle);
}

void list_arrays_matching(int handle, const char* pattern) {
  const vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  if (table == nullptr || pattern == nullptr) return;
  // A leading '-' lists the arrays whose names do not contain the rest.
  const bool excluding = pattern[0] == '-';
  // Only the first '-' is dropped, so "--a" excludes names that contain "-a".
  const char* wanted = excluding ? pattern + 1 : pattern;
  for (const auto& entry : table->entries) {
    const bool contains = substring_position(wanted, entry->name.c_str()) > 0;
    // With "-tmp", the name "tmp1" contains the text and excluding is true, so it is skipped;
    // "grid" does not contain it and is listed. Without the '-' the two outcomes swap.
    if (contains != excluding) vq_printf(handle, "array %s has memory %d\n", entry->name.c_str(), entry->bytes);
  }
}

void dump_table_ordered(int handle) {
  // The index is looked up rather than the table itself because the heading prints it.
  const int index = find_memory_table(handle);
  if (index < 0) return;
  const auto& table = *vlt::toolkit::foundation_state().memory_tables.tables[static_cast<std::size_t>(index)];
  vq_printf(handle, "\nORDERED LIST OF ARRAYS WITH MEMORY TABLE %d\n", index);
  vq_printf(handle, "%s", kOrderStars);
  vq_printf(handle, "%s", kOrderStars);
  // Positions are sorted instead of the entries, so the table keeps its order and each line can
  // still show the entry's real number.
  std::vector<std::size_t> order(table.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // std::less orders pointers into unrelated blocks consistently, which the built-in < does not
    // promise. The stable sort keeps entries with equal addresses, such as null ones, in table
    // order.
    return std::less<const std::byte*>()(table.entries[a]->data, table.entries[b]->data);
  });
  for (const std::size_t i : order) {
    const auto& entry = *table.entries[i];
    // The second number is one past the last byte: 40 bytes at 1000 print as "1000 to 1040", so
    // the next array may start at that same number.
    vq_printf(handle, "%lld to %lld belong to %s, entry %d\n", address_number(entry.data),
              address_number(entry.data) + entry.bytes, entry.name.c_str(), static_cast<int>(i));
  }
  vq_printf(handle, "%s", kOrderStars);
  vq_printf(handle, "%s", kOrderStars);
}

// Walks the tables directly, so it needs no handle and cannot trigger the not-found messages. The
// out-of-memory report ends with it.
void report_all_memory_tables() {
  const auto& tables = vlt::toolkit::foundation_state().memory_tables.tables;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const auto& table = *tables[i];
    std::printf("total memory for table %d belonging to object %d of type %s is %lld\n", static_cast<int>(i),
                table.owner, handle_type_name(table.owner), static_cast<long long>(table.total_bytes));
    std::printf("memory table member array has pnt %p\n", static_cast<const void*>(table.entries.data()));
    print_entries(table, true, 0);
    total += table.total_bytes;
  }
  std::printf("total memory for all tables: %lld\n", static_cast<long long>(total));
}
