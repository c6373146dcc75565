// Walks through nested lists: the nested membership test that keeps cycles
// out, and the leaf handles with the flattened "ulist".
//
// Adding a list refuses cycles, but a stale handle left in a list can come
// back as a new list once the handle sequence repeats, so every walk still
// stops on a list it is already inside.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {

namespace {

// A list searched once is not searched again: that ends the search on a
// cycle and spares lists held many times.
bool search_nested(int list, int item, std::vector<int>& searched) {
  const ListRecord* record = list_record(list);
  if (record == nullptr || std::ranges::find(searched, list) != searched.end()) return false;
  searched.push_back(list);
  const auto items = list_items(*record);
  if (std::ranges::find(items, item) != items.end()) return true;
  return std::ranges::any_of(items, [&](int held) { return search_nested(held, item, searched); });
}

// A list held twice unfolds twice; only a list on the way down from the top
// (a cycle) gives nothing.
template <class Visit>
void walk_leaves(int list, std::vector<int>& path, Visit& visit) {
  const ListRecord* record = list_record(list);
  if (record == nullptr) return;
  path.push_back(list);
  for (const int item : list_items(*record)) {
    if (!is_list(item)) visit(item);
    else if (std::ranges::find(path, item) == path.end()) walk_leaves(item, path, visit);
  }
  path.pop_back();
}

template <class Visit>
void for_each_leaf(int list, Visit visit) {
  std::vector<int> path;
  walk_leaves(list, path, visit);
}

std::int64_t leaf_count(int list) {
  std::int64_t count = 0;
  for_each_leaf(list, [&count](int) { ++count; });
  return count;
}

}  // namespace

bool list_holds_nested(int list, int item) {
  std::vector<int> searched;
  return search_nested(list, item, searched);
}

std::vector<int> list_leaves(int list) {
  std::vector<int> leaves;
  for_each_leaf(list, [&leaves](int leaf) { leaves.push_back(leaf); });
  return leaves;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_list_contains_nested(int item, int list) { return tk::list_holds_nested(list, item) ? 1 : 0; }

int vq_count_list_type(int list, int tag) {
  const tk::ListRecord* record = tk::list_record(list);
  if (record == nullptr) return 0;
  return static_cast<int>(std::ranges::count_if(tk::list_items(*record),
                                                [tag](int item) { return object_type_tag(item) == tag; }));
}

int count_list_leaves(int list) { return static_cast<int>(std::min<std::int64_t>(tk::leaf_count(list), INT_MAX)); }

int append_list_leaves(int** position, int list) {
  const tk::ListRecord* record = tk::list_record(list);
  if (record == nullptr || record->count == 0 || position == nullptr || *position == nullptr) return 0;
  tk::for_each_leaf(list, [position](int leaf) { *(*position)++ = leaf; });
  return 1;
}

int vq_flatten_list(int list) {
  tk::ListRecord* record = tk::list_record(list);
  if (record == nullptr || record->count == 0) return 0;
  // The memory table records array sizes in 32 bits.
  const std::int64_t count = tk::leaf_count(list);
  if (count > INT_MAX / static_cast<std::int64_t>(sizeof(int))) return 0;
  void* ulist = malloc_Z_array(list, static_cast<int>(count), static_cast<int>(sizeof(int)), "ulist", record->ulist);
  if (ulist == nullptr) return 0;
  record->ulist = static_cast<int*>(ulist);
  int* position = record->ulist;
  tk::for_each_leaf(list, [&position](int leaf) { *position++ = leaf; });
  return 1;
}
