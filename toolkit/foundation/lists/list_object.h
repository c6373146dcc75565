#pragma once
// The list object: an ordered sequence of handles with a cursor, an optional
// name and a flattened copy of its leaf handles. Lists may hold lists; adding
// one that would close a cycle is refused.

#include <span>
#include <type_traits>
#include <vector>

#include "toolkit/foundation/object_system/object_system.h"

namespace vlt::toolkit {

inline constexpr int kListTag = 2;
inline constexpr int kListGrowth = 10;      // records added to the type's array
inline constexpr int kListItemGrowth = 100;  // items added to a full list
inline constexpr int kListNameWidth = 80;

// The pointers are the data of the named arrays "list" and "ulist" in the
// list's own memory table.
struct ListRecord {
  char name[kListNameWidth];
  int named;
  int* items;
  int reserved;
  int count;
  int capacity;
  int cursor;
  int* ulist;
};
static_assert(std::is_trivially_copyable_v<ListRecord>);

// The record of a live list; nullptr for any other handle.
inline ListRecord* list_record(int list) { return object_record<ListRecord>(list, kListTag); }

inline std::span<const int> list_items(const ListRecord& record) {
  return {record.items, static_cast<std::size_t>(record.count)};
}

inline bool is_list(int handle) { return list_record(handle) != nullptr; }

// Whether the item is held by the list, directly or through lists it holds.
bool list_holds_nested(int list, int item);
// The leaf handles in item order, depth first.
std::vector<int> list_leaves(int list);

}  // namespace vlt::toolkit

int register_list_type();
int vq_make_list();
int vq_delete_list(int list);

int vq_add_to_list(int item, int list);
int vq_remove_from_list(int item, int list);
int vq_remove_list_current(int list);
int vq_get_list_length(int list);
int vq_get_list_length2(int list);
int vq_get_list_current(int* item, int list);

int vq_list_next(int list);
int vq_list_previous(int list);
int vq_list_rewind(int list);
int vq_list_to_end(int list);
int vq_list_seek(int item, int list);

int vq_list_contains(int item, int list);
int vq_list_contains_nested(int item, int list);
int vq_count_list_type(int list, int tag);
int count_list_leaves(int list);
// Writes count_list_leaves(list) handles at *position and advances it; the
// caller sizes the buffer with count_list_leaves first.
int append_list_leaves(int** position, int list);
int vq_flatten_list(int list);

int vq_set_list_name(const char* name, int list);
int vq_is_list_named(int list);
// The buffer must hold kListNameWidth bytes.
int vq_get_list_name(char* buffer, int list);
