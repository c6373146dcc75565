#pragma once
// The open-file registry: every toolkit file is opened and closed through
// it. It remembers each file it opened, hands out the open stream again
// when the same path is opened twice, refuses to close streams it did not
// open and can close everything at once.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vlt::toolkit {

inline constexpr int kRegistryGrowth = 10;

struct CloseFile {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using OwnedFile = std::unique_ptr<std::FILE, CloseFile>;

struct TimeOfDay {
  std::int64_t seconds = 0;
  std::int32_t microseconds = 0;
};

TimeOfDay time_of_day();

// A closed entry keeps its path and times; its stream is gone.
struct RegistryEntry {
  OwnedFile stream;
  std::string path;
  int is_open = 0;
  TimeOfDay opened_at;
  TimeOfDay closed_at;
};

// Entries are never removed; reopening a closed path appends a new one.
// `capacity` is 0 until the first registry_open, then grows by 10.
struct FileRegistry {
  std::vector<RegistryEntry> entries;
  int capacity = 0;
  int open_count = 0;
};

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
