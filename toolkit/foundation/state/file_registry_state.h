#pragma once
// The records of the open-file registry: the owned streams, the times of
// day they were opened and closed at and the entries that keep them.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vlt::toolkit {

struct CloseFile {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using OwnedFile = std::unique_ptr<std::FILE, CloseFile>;

struct TimeOfDay {
  std::int64_t seconds = 0;
  std::int32_t microseconds = 0;
};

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

}  // namespace vlt::toolkit
