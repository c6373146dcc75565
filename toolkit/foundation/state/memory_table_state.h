#pragma once
// The records behind the memory tables of named arrays: every toolkit
// object owns one table, and every heap array of an object is an entry of it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/foundation/state/heap_block.h"

namespace vlt::toolkit {

inline constexpr std::size_t kArrayNameWidth = 40;
inline constexpr int kEntryGrowth = 100;
inline constexpr int kTableGrowth = 10;
inline constexpr int kPadBlockBytes = 100;
inline constexpr std::uint32_t kTableHandleRange = 62569992;
// Guard pads are filled with this byte at allocation, so a check compares
// against a known value rather than whatever the heap held.
inline constexpr std::byte kGuardByte{0xA5};

enum ArrayMark : int { kPlainArray = 0, kProtectedArray = 1, kExportedArray = 2 };

struct TableEntry {
  HeapBlock block;           // starts low_pad bytes before data; empty for external arrays
  std::byte* data = nullptr;
  int bytes = 0;
  std::string name;          // at most 40 characters
  const void* origin = nullptr;
  int used = 0;
  int element_size = 0;
  int high_pad_offset = 0;
  int low_pad_offset = 0;
  int low_pad = 0;
  int high_pad = 0;
  int mark = kPlainArray;
  int owner = 0;
};

struct MemoryTable {
  // Entries keep their order; each is owned and stays put in memory, so the
  // pointer map can hold it.
  std::vector<std::unique_ptr<TableEntry>> entries;
  std::unordered_multimap<const void*, TableEntry*> by_data;
  int capacity = 0;  // entries allocated, in steps of 100 as the stream records
  std::int64_t total_bytes = 0;
  int report = 0;
  int strictness = 0;
  int check_frequency = 0;
  int quiet_check = 0;
  int padding = 0;
  int table_handle = 0;
  int owner = 0;
  std::vector<std::byte> pad_store;  // pad_blocks * 100 bytes
  int pad_used = 0;

  int length() const { return static_cast<int>(entries.size()); }
  int pad_blocks() const { return static_cast<int>(pad_store.size()) / kPadBlockBytes; }
};

struct MemoryTables {
  std::vector<std::unique_ptr<MemoryTable>> tables;
  std::unordered_map<int, std::size_t> index_of_handle;
  int capacity = 0;  // grows by 10, as the table array of a fresh process
  int handle_generator = 0;  // generator id, 0 until the first table
  bool verbose = false;
};

}  // namespace vlt::toolkit
