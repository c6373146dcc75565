/*
 * Opens files and remembers them in a list of entries that own their streams. registry_open
 * returns the stream already open for a path or opens a new one and appends an entry; the close
 * functions find an open entry by stream or path and mark it closed. Closed entries stay in the
 * list as a history, so searches test is_open as well. The registry is shared through
 * foundation_state, and its open_count follows the openings and closings.
 */
#include "toolkit/foundation/objects/file_registry.h"

#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

FileRegistry& file_registry() { return foundation_state().files; }

TimeOfDay time_of_day() {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  // Flooring, unlike truncation, keeps the remainder in 0..999999 even for a time before the
  // epoch.
  const auto whole = floor<seconds>(now);
  return {static_cast<std::int64_t>(whole.count()),
          static_cast<std::int32_t>(duration_cast<microseconds>(now - whole).count())};
}

RegistryEntry* last_open_with_stream(FileRegistry& registry, const std::FILE* stream) {
  // Searches from the newest entry back. The is_open test skips closed entries, whose stream has
  // been reset.
  for (auto entry = registry.entries.rbegin(); entry != registry.entries.rend(); ++entry)
    if (entry->is_open != 0 && entry->stream.get() == stream) return &*entry;
  return nullptr;
}

RegistryEntry* last_open_with_path(FileRegistry& registry, const std::string& path) {
  for (auto entry = registry.entries.rbegin(); entry != registry.entries.rend(); ++entry)
    if (entry->is_open != 0 && entry->path == path) return &*entry;
  return nullptr;
}

// The entry itself stays in the list, so references to other entries remain good. It must be open
// when passed in, or open_count would be lowered twice for one opening.
void close_entry(FileRegistry& registry, RegistryEntry& entry) {
  entry.stream.reset();
  entry.closed_at = time_of_day();
  entry.is_open = 0;
  --registry.open_count;
}

namespace {

// Growth of the entries and the path copy are the registry's allocations;
// failing either is the toolkit's out-of-memory end.
void grow_if_full(FileRegistry& registry) {
  // Capacity goes 0, 10, 20 and so on, and closed entries use up room too. Reserving can move the
  // entries, so RegistryEntry pointers do not outlast an opening, while the FILE pointers handed
  // out do.
  if (registry.entries.size() < static_cast<std::size_t>(registry.capacity)) return;
  registry.capacity += kRegistryGrowth;
  const auto slots = static_cast<std::size_t>(registry.capacity);
  try {
    registry.entries.reserve(slots);
  } catch (const std::bad_alloc&) {
    vq_memory_out_of_memory(slots * sizeof(RegistryEntry));
  }
}

std::FILE* enter_stream(FileRegistry& registry, OwnedFile stream, const char* path) {
  // The steps that may run out of memory come before the entry is appended and counted, so the
  // list does not hold a half-filled entry.
  grow_if_full(registry);
  RegistryEntry entry;
  try {
    entry.path = path;
  } catch (const std::bad_alloc&) {
    vq_memory_out_of_memory(std::strlen(path) + 1);
  }
  entry.stream = std::move(stream);
  entry.is_open = 1;
  entry.opened_at = time_of_day();
  registry.entries.push_back(std::move(entry));  // room was reserved above
  ++registry.open_count;
  // The registry keeps ownership; the caller gets a borrowed pointer and should give it back
  // through registry_close rather than call fclose.
  return registry.entries.back().stream.get();
}

const RegistryEntry* first_open_with_path(const FileRegistry& registry, const char* path) {
  for (const RegistryEntry& entry : registry.entries)
    if (entry.is_open != 0 && entry.path == path) return &entry;
  return nullptr;
}

}  // namespace

}  // namespace vlt::toolkit

using vlt::toolkit::file_registry;
using vlt::toolkit::FileRegistry;
using vlt::toolkit::RegistryEntry;

std::FILE* registry_open(const char* path, const char* mode) {
  FileRegistry& registry = file_registry();
  if (registry.capacity == 0) vlt::toolkit::grow_if_full(registry);  // set up with room for 10
  if (path != nullptr) {
    // The mode is not compared, so a path open for reading is returned as it is even when writing
    // is asked for. Openings are not counted per path either: one close ends the stream for
    // everyone who received it.
    if (const RegistryEntry* open = vlt::toolkit::first_open_with_path(registry, path)) return open->stream.get();
  }
  // A missing path or mode cannot be opened; fopen must not see it.
  vlt::toolkit::OwnedFile stream(path != nullptr && mode != nullptr ? std::fopen(path, mode) : nullptr);
  // A failed opening leaves no entry behind.
  if (!stream) {
    vq_printf(0, "Failed to open file %s\n", path != nullptr ? path : "(null)");
    return nullptr;
  }
  return vlt::toolkit::enter_stream(registry, std::move(stream), path);
}

std::FILE* registry_fopen(const char* path, const char* mode) { return registry_open(path, mode); }

int registry_close(std::FILE* stream) {
  FileRegistry& registry = file_registry();
  if (stream == nullptr) return 0;
  RegistryEntry* entry = vlt::toolkit::last_open_with_stream(registry, stream);
  // A stream the registry does not hold open is left alone and gives 0, which also covers closing
  // the same stream twice.
  if (entry == nullptr) return 0;
  vlt::toolkit::close_entry(registry, *entry);
  return 1;
}

int close_registered_path(const char* path) {
  FileRegistry& registry = file_registry();
  if (path == nullptr) return 0;
  RegistryEntry* entry = vlt::toolkit::last_open_with_path(registry, path);
  if (entry == nullptr) return 0;
  vlt::toolkit::close_entry(registry, *entry);
  return 1;
}

// The emergency close: no close times are recorded.
int close_all_registered() {
  FileRegistry& registry = file_registry();
  // Capacity 0 means that nothing was ever opened through the registry. Otherwise the result is 1,
  // even if no file was still open.
  if (registry.capacity == 0) return 0;
  int closed = 0;
  for (RegistryEntry& entry : registry.entries) {
    if (entry.is_open == 0) continue;
    vq_printf(0, "closing %s\n", entry.path.c_str());
    // Entries are marked and not erased, so the loop can go on over the same list.
    entry.stream.reset();
    entry.is_open = 0;
    --registry.open_count;
    ++closed;
  }
  if (closed > 1)
    vq_printf(0, "closed %d files\n", closed);
  else if (closed == 1)
    vq_printf(0, "closed one file\n");
  return 1;
}

int is_path_open(const char* path) {
  return path != nullptr && vlt::toolkit::first_open_with_path(file_registry(), path) != nullptr ? 1 : 0;
}

int is_stream_open(const std::FILE* stream) {
  return stream != nullptr && vlt::toolkit::last_open_with_stream(file_registry(), stream) != nullptr ? 1 : 0;
}

int list_open_files() {
  for (const RegistryEntry& entry : file_registry().entries)
    if (entry.is_open != 0) vq_printf(0, "file %s is open\n", entry.path.c_str());
  return 1;
}

int list_registered_files() {
  // Closed entries are listed too, so a path opened, closed and opened again appears twice.
  for (const RegistryEntry& entry : file_registry().entries)
    vq_printf(0, entry.is_open != 0 ? "file %s is open\n" : "file %s was opened\n", entry.path.c_str());
  return 1;
}

// This is the part within the current second, so it drops back to 0 every second and cannot
// measure longer spans by itself.
int clock_microseconds() { return vlt::toolkit::time_of_day().microseconds; }
