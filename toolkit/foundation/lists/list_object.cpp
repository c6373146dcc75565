/*
 * Keeps lists of handles in arrays that grow in steps and moves a cursor over them. Functions that
 * take a list handle look its record up again on each call, so callers hold no pointers. Cursor
 * moves, cursor reads and removals go through filled_list, which gives a dead handle and an empty
 * list the same failure and lets the code after it index the items directly. Additions append at
 * the end and removals fill the gap from the end, so insertion order lasts only until a removal.
 */
#include "toolkit/foundation/lists/list_object.h"

#include <algorithm>
#include <cstring>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

bool list_type_registered() { return foundation_state().objects.types[kListTag].registered; }

// A non-empty list whose cursor names an item.
ListRecord* filled_list(int list) {
  // Null covers both a handle that is no list and a list without items, so callers need a single
  // test before using the cursor.
  ListRecord* record = list_record(list);
  return record != nullptr && record->count > 0 ? record : nullptr;
}

bool grow_items(int list, ListRecord& record) {
  // Capacity rises by a fixed step: 0, 100, 200 and so on.
  const int capacity = record.capacity + kListItemGrowth;
  constexpr int kItemSize = static_cast<int>(sizeof(int));
  void* grown = record.items == nullptr ? malloc_Z_array(list, capacity, kItemSize, "list", nullptr)
                                        : realloc_Z_array(list, capacity, kItemSize, "list", record.items);
  if (grown == nullptr) return false;
  // The record changes only once the allocation has succeeded, so a failed growth leaves items and
  // capacity as they were.
  record.items = static_cast<int*>(grown);
  record.capacity = capacity;
  return true;
}

// The last item takes the removed one's place. The cursor is pulled back
// when it would point past the end, so that it always names a live item.
void remove_item_at(ListRecord& record, int index) {
  // With items 10, 20, 30, 40, removing index 1 leaves 10, 40, 30, and a cursor of 3 comes back to
  // 2. Removing the only item leaves count and cursor at 0.
  record.items[index] = record.items[record.count - 1];
  --record.count;
  record.cursor = std::clamp(record.cursor, 0, std::max(record.count - 1, 0));
}

bool refuse_cycle(int item, int list) {
  // The search runs inside the item being added, looking for the target. If list 5 holds list 7,
  // adding 5 to 7 is refused because 7 is already found within 5.
  const bool refused = item == list || list_holds_nested(item, list);
  vq_printf(list, "checked for recursion! %d\n", refused ? 1 : 0);
  if (refused) vq_printf(list, "attempt to add list %d to %d where %d contains %d!!\n", item, list, item, list);
  return refused;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int register_list_type() {
  return register_object_type(tk::kListTag, "list", static_cast<int>(sizeof(tk::ListRecord)), tk::kListGrowth);
}

int vq_make_list() {
  // The type is registered on first use, so callers need not register it before making a list.
  if (!tk::list_type_registered() && register_list_type() != 1) return 0;
  int handle = 0;
  if (tk::make_object<tk::ListRecord>(tk::kListTag, handle) == nullptr) return 0;
  return handle;
}

int vq_delete_list(int list) {
  // Any other object is left alone: this call deletes lists only.
  if (tk::is_list(list)) delete_object(list);
  else warning_printf("can not delete, no such handle as %d\n", list);
  return 1;
}

int vq_add_to_list(int item, int list) {
  if (!tk::is_list(list)) return 0;
  // Only an item that is itself a list can close a cycle. Duplicates are accepted, and the cursor
  // stays where it was.
  if (tk::is_list(item) && tk::refuse_cycle(item, list)) return 0;
  tk::ListRecord* record = tk::list_record(list);
  if (record->count == record->capacity && !tk::grow_items(list, *record)) return 0;
  record->items[record->count++] = item;
  return 1;
}

int vq_remove_from_list(int item, int list) {
  tk::ListRecord* record = tk::filled_list(list);
  if (record == nullptr) return 0;
  // Scanning from the end removes the last occurrence only; earlier duplicates stay.
  for (int i = record->count - 1; i >= 0; --i) {
    if (record->items[i] == item) {
      tk::remove_item_at(*record, i);
      return 1;
    }
  }
  return 0;
}

int vq_remove_list_current(int list) {
  tk::ListRecord* record = tk::filled_list(list);
  if (record == nullptr) return 0;
  // The cursor now names the item moved in from the end, so a loop that calls vq_list_next
  // straight after a removal would skip that item.
  tk::remove_item_at(*record, record->cursor);
  return 1;
}

int vq_get_list_length(int list) {
  const tk::ListRecord* record = tk::list_record(list);
  return record == nullptr ? 0 : record->count;
}

int vq_get_list_length2(int list) { return vq_get_list_length(list); }

int vq_get_list_current(int* item, int list) {
  const tk::ListRecord* record = tk::filled_list(list);
  if (record == nullptr || item == nullptr) return 0;
  *item = record->items[record->cursor];
  return 1;
}

int vq_list_next(int list) {
  tk::ListRecord* record = tk::filled_list(list);
  // On the last item the cursor stays put and the result is 0, which ends a loop of reading and
  // stepping.
  if (record == nullptr || record->cursor >= record->count - 1) return 0;
  ++record->cursor;
  return 1;
}

int vq_list_previous(int list) {
  tk::ListRecord* record = tk::filled_list(list);
  if (record == nullptr || record->cursor <= 0) return 0;
  --record->cursor;
  return 1;
}

int vq_list_rewind(int list) {
  tk::ListRecord* record = tk::filled_list(list);
  if (record == nullptr) return 0;
  record->cursor = 0;
  return 1;
}

int vq_list_to_end(int list) {
  tk::ListRecord* record = tk::filled_list(list);
  if (record == nullptr) return 0;
  record->cursor = record->count - 1;
  return 1;
}

int vq_list_seek(int item, int list) {
  tk::ListRecord* record = tk::filled_list(list);
  // With nothing to search, seeking 0 counts as found and any other item as missing.
  if (record == nullptr) return item == 0 ? 1 : 0;
  const auto items = tk::list_items(*record);
  const auto found = std::ranges::find(items, item);
  if (found == items.end()) {
    // A miss still moves the cursor, to the last item; a hit stops at the first occurrence.
    record->cursor = record->count - 1;
    return 0;
  }
  record->cursor = static_cast<int>(found - items.begin());
  return 1;
}

int vq_list_contains(int item, int list) {
  const tk::ListRecord* record = tk::list_record(list);
  if (record == nullptr) return 0;
  const auto items = tk::list_items(*record);
  return std::ranges::find(items, item) != items.end() ? 1 : 0;
}

int vq_set_list_name(const char* name, int list) {
  tk::ListRecord* record = tk::list_record(list);
  if (record == nullptr || name == nullptr) return 0;
  // One byte is kept for the terminator: a name of 100 characters is cut to its first 79, and the
  // zero fill below ends it.
  constexpr std::size_t kLongest = tk::kListNameWidth - 1;
  const void* end = std::memchr(name, '\0', kLongest);
  const std::size_t length = end == nullptr ? kLongest : static_cast<std::size_t>(static_cast<const char*>(end) - name);
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, name, length);
  record->named = 1;
  return 1;
}

int vq_is_list_named(int list) {
  const tk::ListRecord* record = tk::list_record(list);
  return record == nullptr ? 0 : record->named;
}

int vq_get_list_name(char* buffer, int list) {
  const tk::ListRecord* record = tk::list_record(list);
  if (record == nullptr) return 0;
  if (buffer == nullptr) {
    vq_printf(list, "NULL character pointer sent to vq_get_list_name\n");
    return 0;
  }
  std::memcpy(buffer, record->name, std::strlen(record->name) + 1);
  return 1;
}
