/*
 * Keeps typed objects as packed byte records and finds them through handles. A handle leads
 * through the hash to an entry in the handle table, whose type tag and record index locate the
 * record in its type's array. Creation appends a record and an entry and makes a memory table for
 * the object; deletion closes the gaps in both arrays and rebuilds the hash. The state is shared
 * through foundation_state, and registration or creation sets it up on first use.
 */
#include "toolkit/foundation/object_system/object_system.h"

#include <cstdio>
#include <cstring>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/handle_hash.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/random/random_generators.h"

namespace vlt::toolkit {

namespace {

ObjectSystem& objects() { return foundation_state().objects; }

// Reallocation can move the table, so a HandleEntry pointer obtained earlier must not be used
// after this.
void grow_handle_table(ObjectSystem& system, int capacity) {
  system.handles = static_cast<HandleEntry*>(
      realloc_Z_array(system.system_table, capacity, static_cast<int>(sizeof(HandleEntry)), "handles", system.handles));
  system.handle_capacity = capacity;
}

// Zero is excluded because vz_make_object and delete_object_and_clear use it to mean no object.
// Memory table handles are checked too, so a new object does not take the number of an existing
// table.
bool handle_is_free(int handle) {
  return handle != 0 && !is_live_object(handle) && !foundation_state().memory_tables.index_of_handle.contains(handle);
}

int draw_object_handle(ObjectSystem& system) {
  // The generator is made at the first draw, so its own creation is not part of initialisation.
  if (system.handle_generator == 0) system.handle_generator = rng_create(kObjectHandleRange, 0);
  // A handle that names a live object or table is skipped, so no handle is
  // ever handed out twice. The aligned pairs repeat after 35046 handles; once
  // a whole round of them is taken, sliding the pairing by one draw reaches
  // the pairs the aligned sequence never forms.
  constexpr std::uint32_t kAlignedRound = kObjectHandleRange / 2;
  for (std::uint32_t tries = 0; tries < 2 * kAlignedRound; ++tries) {
    if (tries == kAlignedRound) rng_next(system.handle_generator);
    const std::uint32_t d1 = rng_next(system.handle_generator);
    const std::uint32_t d2 = rng_next(system.handle_generator);
    const int handle = static_cast<int>((d1 << 15) | d2);
    if (handle_is_free(handle)) return handle;
  }
  // Every pair the generator can form names a live object: count up instead.
  int handle = 1;
  while (!handle_is_free(handle)) ++handle;
  return handle;
}

// Adds room for growth more records: with growth 10, a full array of 20 becomes 30. The base may
// move, which is why records are addressed by index and not by stored pointers.
void grow_records(ObjectSystem& system, TypeSlot& slot) {
  slot.capacity += slot.growth;
  slot.base = static_cast<std::byte*>(
      realloc_Z_array(system.system_table, slot.capacity, slot.record_size, slot.name.c_str(), slot.base));
}

}  // namespace

std::byte* object_record_bytes(int handle, int type_tag) {
  const HandleEntry* entry = find_handle_entry(handle);
  // The tag must match as well, since the same index in another type's array would be a different
  // record.
  if (entry == nullptr || entry->type_tag != type_tag) return nullptr;
  const TypeSlot& slot = objects().types[static_cast<std::size_t>(type_tag)];
  // The address is worked out from the current base at each call: index 3 with 24-byte records
  // lies 72 bytes in.
  return slot.base + static_cast<std::size_t>(entry->record_index) * static_cast<std::size_t>(slot.record_size);
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void init_object_system() {
  tk::ObjectSystem& system = tk::objects();
  system.types = {};
  system.initialised = true;
  tk::allocate_handle_hash(system.hash);
  // The system table must exist before grow_handle_table, which allocates the handle array from
  // it.
  system.system_table = make_memory_table(0);
  system.handle_count = 0;
  tk::grow_handle_table(system, tk::kHandleGrowth);
}

int register_object_type(int tag, const char* type_name, int record_size, int growth) {
  tk::ObjectSystem& system = tk::objects();
  if (!system.initialised) init_object_system();
  if (tag > 255) {
    vq_printf(0, "maximum tag number for objects is 255\n");
    return 0;
  }
  if (tag < 0) {
    vq_printf(0, "tag number for objects cannot be less than 0\n");
    return 0;
  }
  tk::TypeSlot& slot = system.types[static_cast<std::size_t>(tag)];
  // A second registration is refused, because a changed record size would misplace the records
  // already stored.
  if (slot.registered) {
    vq_printf(0, "object %s already registered at %d\n", slot.name.c_str(), tag);
    return 0;
  }
  slot.record_size = record_size;
  slot.name = type_name == nullptr ? std::string() : std::string(type_name).substr(0, tk::kTypeNameWidth);
  // A growth below 1 would let grow_records run without adding room, so it is raised to 1.
  slot.growth = growth < 1 ? 1 : growth;
  slot.registered = true;
  return 1;
}

void* vz_make_object(int tag, int* handle) {
  tk::ObjectSystem& system = tk::objects();
  if (!system.initialised) init_object_system();
  // An unregistered tag has no record size: making an object of it would
  // hand out a record that does not exist.
  if (tag < 0 || tag >= tk::kTypeTags || !system.types[static_cast<std::size_t>(tag)].registered) {
    *handle = 0;
    return nullptr;
  }
  tk::TypeSlot& slot = system.types[static_cast<std::size_t>(tag)];
  // Live records are packed, so live_count is also the index of the next free record; when it
  // equals the capacity there is no slot left.
  if (slot.live_count == slot.capacity) tk::grow_records(system, slot);
  const int drawn = tk::draw_object_handle(system);
  if (system.creation_reports) std::printf("make object handle: %d\n", drawn);
  // The hash is grown once the handles pass a quarter of its mask: with a mask of 1023 that is at
  // 256 handles, since 4 * 256 = 1024.
  if (4 * system.handle_count > static_cast<int>(system.hash.mask()))
    tk::grow_handle_hash(system.hash, system.handles, system.handle_count);
  tk::enter_handle(system.hash, drawn, system.handle_count);
  const int position = system.handle_count++;
  // Growing as soon as the last slot is taken keeps one slot free for the next creation, which
  // writes its entry before testing again.
  if (system.handle_count == system.handle_capacity)
    tk::grow_handle_table(system, system.handle_capacity + tk::kHandleGrowth);
  system.handles[position] = tk::HandleEntry{drawn, slot.live_count, 0, tag, 0};
  // The table is made once the handle is live, so its handle cannot match it.
  system.handles[position].memory_handle = make_memory_table(drawn);
  *handle = drawn;
  // Counted after the entry was written, because the entry needs the old count as its record
  // index.
  ++slot.live_count;
  if (system.creation_reports) std::printf("Made object with handle %d of type %s\n", drawn, handle_type_name(drawn));
  // This is the start of the type's array, not the new record. make_object tests it for null and
  // then looks the record up by handle.
  return slot.base;
}

int translate_handle(int handle) {
  const tk::HandleEntry* entry = tk::find_handle_entry(handle);
  return entry == nullptr ? -1 : entry->record_index;
}

int object_type_tag(int handle) {
  const tk::HandleEntry* entry = tk::find_handle_entry(handle);
  return entry == nullptr ? -1 : entry->type_tag;
}

int get_memory_handle(int handle) {
  const tk::HandleEntry* entry = tk::find_handle_entry(handle);
  return entry == nullptr ? -1 : entry->memory_handle;
}

// Removes the record, its memory table and its handle entry, then repairs the indices that pointed
// past them. Other handles of the type stay valid, but their records may have moved.
int delete_object(int handle) {
  tk::ObjectSystem& system = tk::objects();
  const tk::HandleEntry* found = tk::find_handle_entry(handle);
  if (found == nullptr) {
    warning_printf("can not delete, no such handle as %d\n", handle);
    return 0;
  }
  // Copied because the entry's slot is overwritten when the handle table is closed up below.
  const tk::HandleEntry deleted = *found;
  tk::TypeSlot& slot = system.types[static_cast<std::size_t>(deleted.type_tag)];
  const auto size = static_cast<std::size_t>(slot.record_size);
  const auto index = static_cast<std::size_t>(deleted.record_index);
  // With 5 live records and index 1 this is 3: records 2..4 move down to 1..3.
  const auto later = static_cast<std::size_t>(slot.live_count) - index - 1;
  if (later > 0) std::memmove(slot.base + index * size, slot.base + (index + 1) * size, later * size);
  delete_memory_table(deleted.memory_handle);
  --slot.live_count;
  int position = -1;
  for (int i = 0; i < system.handle_count; ++i) {
    tk::HandleEntry& entry = system.handles[i];
    if (entry.handle == handle) position = i;
    // Records behind the deleted one have moved down by one, so their indices must follow; other
    // types are untouched.
    if (entry.type_tag == deleted.type_tag && entry.record_index > deleted.record_index) --entry.record_index;
  }
  std::memmove(system.handles + position, system.handles + position + 1,
               static_cast<std::size_t>(system.handle_count - position - 1) * sizeof(tk::HandleEntry));
  --system.handle_count;
  // Entries after the gap have new positions, and the hash refers to positions, so it is rebuilt
  // from the whole table.
  tk::rebuild_handle_hash(system.hash, system.handles, system.handle_count);
  return 1;
}

int delete_object_and_clear(int* handle) {
  // A dead handle is turned away here without the warning that delete_object would queue, and the
  // caller's variable keeps its value.
  if (handle == nullptr || !tk::is_live_object(*handle)) return 0;
  delete_object(*handle);
  *handle = 0;
  return 1;
}

int vq_set_verbosity(const char* keyword, int handle) {
  tk::HandleEntry* entry = tk::find_handle_entry(handle);
  if (entry == nullptr) return 0;
  // The result tells whether the handle exists, not whether the level changed: a null or unknown
  // keyword leaves the verbosity alone and still returns 1.
  if (keyword == nullptr) return 1;
  if (std::strcmp(keyword, "silent") == 0) entry->verbosity = 0;
  else if (std::strcmp(keyword, "standard") == 0) entry->verbosity = 1;
  else if (std::strcmp(keyword, "debug") == 0) entry->verbosity = 3;
  return 1;
}

int object_type_count(int tag) {
  if (tag < 0 || tag >= tk::kTypeTags) return 0;
  return tk::objects().types[static_cast<std::size_t>(tag)].live_count;
}

int object_type_capacity(int tag) {
  if (tag < 0 || tag >= tk::kTypeTags) return 0;
  return tk::objects().types[static_cast<std::size_t>(tag)].capacity;
}

void enable_creation_reports() { tk::objects().creation_reports = true; }

void register_handles_type() {
  // The type has the fixed tag 1, so a second call finds it registered and queues the warning.
  if (register_object_type(1, "handles", static_cast<int>(sizeof(tk::HandleEntry)), tk::kHandleGrowth) == 0)
    warning_printf("problem registering handles\n");
}
