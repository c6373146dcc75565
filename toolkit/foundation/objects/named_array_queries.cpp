/*
 * Answers questions about arrays already in a memory table and changes their name and mark.
 * Lookups by pointer end in entry_at, while lookups by name scan the entries in table order, where
 * names may repeat. The mark is a single field, so protecting, exporting and their opposites
 * replace one another. register_external_array is the one call here that adds an entry, for memory
 * the caller owns.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kNoSuchPointer = "no such pointer found in the pointer table!\n";
constexpr const char* kNoSuchMemoryPointer = "no such pointer found in the memory table!\n";

// The entry of a pointer, or nullptr after the given message.
TableEntry* known_entry(int handle, const void* pointer, const char* missing) {
  MemoryTable* table = table_of(handle);
  if (table == nullptr) return nullptr;
  // entry_at ends the process if two entries share the pointer, so even a plain query can stop the
  // program.
  TableEntry* entry = entry_at(*table, pointer);
  if (entry == nullptr && missing != nullptr) vq_printf(handle, "%s", missing);
  return entry;
}

// Entries in table order whose name equals the name.
template <class Visit>
void for_each_named(MemoryTable& table, const char* name, Visit visit) {
  if (name == nullptr) return;
  for (const auto& entry : table.entries)
    if (entry->name == name && !visit(*entry)) return;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Gives the allocated size, which does not drop when malloc_Z shrinks an array in place;
// array_used_bytes gives the size last asked for. Null yields 0 silently, an unknown pointer 0
// with a message.
int named_array_bytes(int handle, const void* pointer) {
  if (pointer == nullptr) return 0;
  const tk::TableEntry* entry = tk::known_entry(handle, pointer, tk::kNoSuchPointer);
  return entry == nullptr ? 0 : entry->bytes;
}

int array_used_bytes(int handle, const void* pointer) {
  if (pointer == nullptr) return 0;
  const tk::TableEntry* entry = tk::known_entry(handle, pointer, tk::kNoSuchPointer);
  return entry == nullptr ? 0 : entry->used;
}

void* get_named_array(const char* name, int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return nullptr;
  void* found = nullptr;
  // Returning false stops the scan, so the first entry of that name in table order wins.
  tk::for_each_named(*table, name, [&](tk::TableEntry& entry) {
    found = entry.data;
    return false;
  });
  return found;
}

void print_pointer_memory(int handle, const void* pointer) {
  if (pointer == nullptr) {
    std::fputs("pointer is NULL!\n", stdout);
    return;
  }
  tk::MemoryTable* table = tk::table_of(handle);
  const tk::TableEntry* entry = table == nullptr ? nullptr : tk::entry_at(*table, pointer);
  if (entry == nullptr)
    std::fputs(tk::kNoSuchPointer, stdout);
  else
    std::printf("total memory in %s is %d, used = %d\n", entry->name.c_str(), entry->bytes, entry->used);
}

void print_array_origin(int handle, const void* pointer) {
  if (pointer == nullptr) {
    vq_printf(handle, "NULL pointers not listed in pointer table!\n");
    return;
  }
  const tk::TableEntry* entry = tk::known_entry(handle, pointer, tk::kNoSuchPointer);
  if (entry == nullptr) return;
  // A null origin covers both an array allocated with no old pointer and one whose unknown old
  // pointer was dropped under strictness 1.
  if (entry->origin == nullptr)
    vq_printf(handle, "pointer entered the memory management as a NULL pointer\n");
  else
    vq_printf(handle, "pointer entered the memory management as %p\n", entry->origin);
}

void rename_array(int handle, const void* pointer, const char* name) {
  tk::TableEntry* entry = tk::known_entry(
      handle, pointer, "no such pointer found in memory table! therefore can't reassign pointer name\n");
  if (entry != nullptr) entry->name = std::string(name == nullptr ? "" : name).substr(0, tk::kArrayNameWidth - 1);
}

void protect_array(int handle, const void* pointer) {
  tk::TableEntry* entry = tk::known_entry(handle, pointer, tk::kNoSuchMemoryPointer);
  // This replaces any other mark, so an exported array no longer counts as exported.
  if (entry != nullptr) entry->mark = tk::kProtectedArray;
}

void unprotect_array(int handle, const void* pointer) {
  tk::TableEntry* entry = tk::known_entry(handle, pointer, tk::kNoSuchMemoryPointer);
  if (entry == nullptr) return;
  entry->mark = tk::kPlainArray;
  vq_printf(handle, "pointer to memory called %s marked as unprotected\n", entry->name.c_str());
}

// The pointer must not be in the table yet: a second holder makes the next lookup of it end the
// process.
int register_external_array(int handle, int count, int size, const char* name, void* pointer) {
  if (name != nullptr && std::strlen(name) > tk::kArrayNameWidth)
    warning_printf("pointer name %s is longer than %d characters\n", name, static_cast<int>(tk::kArrayNameWidth));
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return 0;
  const std::int64_t bytes = static_cast<std::int64_t>(count) * size;
  // A negative or over-large size is refused with 0 here, where malloc_Z would end the process.
  if (count < 0 || size < 0 || bytes > INT_MAX) return 0;
  if (table->length() == table->capacity) {
    table->entries.reserve(static_cast<std::size_t>(table->capacity + tk::kEntryGrowth));
    table->capacity += tk::kEntryGrowth;
  }
  auto entry = std::make_unique<tk::TableEntry>();
  // The memory stays the caller's: the table never frees it.
  entry->data = static_cast<std::byte*>(pointer);
  entry->origin = pointer;
  entry->bytes = entry->used = static_cast<int>(bytes);
  entry->element_size = size;
  entry->mark = tk::kExportedArray;
  entry->owner = handle;
  entry->name = std::string(name == nullptr ? "" : name).substr(0, tk::kArrayNameWidth);
  // The bytes count in the total although nothing was allocated, which matches free_Z subtracting
  // them when it drops the entry.
  table->total_bytes += entry->bytes;
  // Null stays out of the pointer map, where several null entries would look like one shared
  // pointer; such an entry can still be found by name. The map stores the address of the entry
  // itself, which moving the unique_ptr below does not change.
  if (pointer != nullptr) tk::enter_pointer(*table, *entry);
  table->entries.push_back(std::move(entry));
  return 1;
}

int export_array(int handle, const void* pointer) {
  // known_entry gets no message to print, because the failure goes to the error queue instead.
  tk::TableEntry* entry = tk::known_entry(handle, pointer, nullptr);
  if (entry == nullptr) {
    error_printf("no such pointer as %p found in the pointer table of handle %d!\n", pointer, handle);
    return 0;
  }
  entry->mark = tk::kExportedArray;
  return 1;
}

int unexport_array(int handle, const void* pointer) {
  tk::TableEntry* entry = tk::known_entry(handle, pointer, nullptr);
  if (entry == nullptr) {
    error_printf("no such pointer as %p found in the pointer table!\n", pointer);
    return 0;
  }
  entry->mark = tk::kPlainArray;
  return 1;
}

int count_exported_named(const char* name, int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return 0;
  int count = 0;
  tk::for_each_named(*table, name, [&](tk::TableEntry& entry) {
    if (entry.mark == tk::kExportedArray) ++count;
    return true;
  });
  return count;
}

int count_exported_arrays(int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr) return 0;
  int count = 0;
  for (const auto& entry : table->entries)
    if (entry->mark == tk::kExportedArray) ++count;
  return count;
}

void* get_exported_array(int handle, const char* name) {
  return get_exported_array_instance(handle, name, 1);
}

// Instances count from 1 over all entries of the name, exported or not. With entries named a, b,
// a, asking for a with n = 2 gives the third entry, while n = 3 or n = 0 ends in the warning about
// 2 pointers and a null result.
void* get_exported_array_instance(int handle, const char* name, int n) {
  tk::MemoryTable* table = tk::table_of(handle);
  const char* shown = name == nullptr ? "" : name;
  if (table == nullptr) return nullptr;
  int found = 0;
  tk::TableEntry* hit = nullptr;
  tk::for_each_named(*table, name, [&](tk::TableEntry& entry) {
    if (++found == n) hit = &entry;
    return hit == nullptr;
  });
  if (found == 0) {
    warning_printf("pointer \"%s\" not found in table associated with object handle %d\n", shown, handle);
    return nullptr;
  }
  if (hit == nullptr) {
    warning_printf("%d pointers named \"%s\" is less than requested instance %d\n", found, shown, n);
    return nullptr;
  }
  // This is only a warning: the data pointer of an array not marked as exported is still returned.
  if (hit->mark != tk::kExportedArray) warning_printf("pointer \"%s\" is not of the correct type!\n", shown);
  return hit->data;
}
