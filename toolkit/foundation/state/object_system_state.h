#pragma once
// The records of the object system: the registry of object types with their
// record arrays, the table of live handles and the hash that finds them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vlt::toolkit {

inline constexpr int kTypeTags = 256;
inline constexpr std::size_t kTypeNameWidth = 39;
inline constexpr int kHandleGrowth = 1000;
inline constexpr std::uint32_t kObjectHandleRange = 70092;
inline constexpr int kFirstHashExponent = 16;
inline constexpr int kHashExponentLimit = 30;

struct TypeSlot {
  std::byte* base = nullptr;  // a named array of the system's own table
  int record_size = 0;
  int live_count = 0;
  int capacity = 0;
  int growth = 0;
  std::string name = " ";
  bool registered = false;
};

struct HandleEntry {
  std::int32_t handle = 0;
  std::int32_t record_index = 0;
  std::int32_t memory_handle = 0;
  std::int32_t type_tag = 0;
  std::int32_t verbosity = 0;
};

// Bucket b counts the live handles whose low bits are b and remembers the
// table position of the last one entered.
struct HandleHash {
  int exponent = kFirstHashExponent;
  std::vector<std::int32_t> counts;
  std::vector<std::int32_t> positions;
  std::uint32_t mask() const { return (std::uint32_t{1} << exponent) - 1; }
};

struct ObjectSystem {
  bool initialised = false;
  std::array<TypeSlot, kTypeTags> types{};
  HandleEntry* handles = nullptr;  // the named array "handles" of the system table
  int handle_count = 0;
  int handle_capacity = 0;
  HandleHash hash;
  int system_table = 0;
  int handle_generator = 0;
  bool creation_reports = false;
  int last_level = 0;
  int last_level_alt = 0;
  int printer_override = 0;
  std::string type_name_buffer;  // what handle_type_name hands out
};

}  // namespace vlt::toolkit
