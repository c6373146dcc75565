#pragma once
// The open-file registry: every toolkit file is opened and closed through
// it. It remembers each file it opened, hands out the open stream again
// when the same path is opened twice, refuses to close streams it did not
// open and can close everything at once.

#include <cstdio>
#include <string>

#include "toolkit/foundation/state/file_registry_state.h"

namespace vlt::toolkit {

inline constexpr int kRegistryGrowth = 10;

TimeOfDay time_of_day();

FileRegistry& file_registry();

// The last open entry with this stream or path; null when there is none.
RegistryEntry* last_open_with_stream(FileRegistry& registry, const std::FILE* stream);
RegistryEntry* last_open_with_path(FileRegistry& registry, const std::string& path);
// Closes the entry's stream and records the close time.
void close_entry(FileRegistry& registry, RegistryEntry& entry);

}  // namespace vlt::toolkit

std::FILE* registry_open(const char* path, const char* mode);
std::FILE* registry_fopen(const char* path, const char* mode);
int registry_close(std::FILE* stream);
int close_registered_path(const char* path);
int close_all_registered();
int is_path_open(const char* path);
int is_stream_open(const std::FILE* stream);
int list_open_files();
int list_registered_files();
int clock_microseconds();
