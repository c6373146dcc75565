// The docking radius file and the match of an atom name against a docking
// radius table. Nothing read from the file is trusted: words are kept in
// strings of their own length and checked before they reach a fixed field.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/energies/docking_radii.h"

namespace vlt::toolkit {

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr const char* kTableName = "AtomicRadiiList";

// The next blank-delimited word at or after position; empty at the end.
std::string_view next_word(std::string_view text, std::size_t& position) {
  const std::size_t start = text.find_first_not_of(kBlanks, position);
  if (start == std::string_view::npos) {
    position = text.size();
    return {};
  }
  const std::size_t end = std::min(text.find_first_of(kBlanks, start), text.size());
  position = end;
  return text.substr(start, end - start);
}

// One line up to its line end; the last line is read even without one.
// nullopt at the end of the file.
std::optional<std::string> read_line(std::FILE* file) {
  std::string line;
  int c = 0;
  while ((c = std::getc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty()) return std::nullopt;
  return line;
}

// The whole word as a finite number, as a "%lf" conversion would read it
// but without trailing text.
std::optional<double> radius_of(std::string_view word) {
  if (word.size() > static_cast<std::size_t>(kDockingWordLength)) return std::nullopt;
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A record of the line, or nullopt (with a warning, except for blank and
// comment lines) when the line holds none.
std::optional<atomic_radius_entry> parse_record(std::string_view line) {
  std::size_t position = 0;
  const std::string name(next_word(line, position));
  if (name.empty() || name[0] == '!' || name[0] == '#') return std::nullopt;
  const std::string word(next_word(line, position));
  if (name.size() > static_cast<std::size_t>(kDockingNameLength)) {
    warning_printf("RWT::WARNING: docking radius atom_name %s is longer than %d characters; line skipped \n",
                   name.c_str(), kDockingNameLength);
    return std::nullopt;
  }
  if (word.empty()) {
    warning_printf("RWT::WARNING: docking radius record for atom_name %s has no radius; line skipped \n",
                   name.c_str());
    return std::nullopt;
  }
  const std::optional<double> radius = radius_of(word);
  if (!radius) {
    warning_printf("RWT::WARNING: docking radius %s of atom_name %s is not a number; line skipped \n", word.c_str(),
                   name.c_str());
    return std::nullopt;
  }
  if (*radius < 0.0) {
    warning_printf("RWT::WARNING: Attempt to read an illegal docking radius \n");
    warning_printf("RWT::WARNING: atom_name is %s radius is %f \n", name.c_str(), *radius);
    return std::nullopt;
  }
  atomic_radius_entry entry{};
  std::memcpy(entry.atom_name, name.data(), name.size());
  entry.radius = *radius;
  return entry;
}

// The table in the handle's memory table: room for 40 entries at first,
// doubled whenever full; freed unless released.
class DockingTable {
 public:
  explicit DockingTable(int handle) : handle_(handle) {
    entries_ = static_cast<atomic_radius_entry*>(
        malloc_Z_array(handle, room_, sizeof(atomic_radius_entry), kTableName, nullptr));
  }
  ~DockingTable() {
    if (entries_ != nullptr) free_Z_array(handle_, entries_);
  }
  DockingTable(const DockingTable&) = delete;
  DockingTable& operator=(const DockingTable&) = delete;

  bool made() const { return entries_ != nullptr; }
  void add(const atomic_radius_entry& entry) {
    if (count_ == room_) {
      room_ *= 2;
      entries_ = static_cast<atomic_radius_entry*>(
          realloc_Z_array(handle_, room_, sizeof(atomic_radius_entry), kTableName, entries_));
    }
    entries_[count_++] = entry;
  }
  int count() const { return count_; }
  atomic_radius_entry* release() { return std::exchange(entries_, nullptr); }

 private:
  int handle_;
  int room_ = kFirstDockingTableRoom;
  int count_ = 0;
  atomic_radius_entry* entries_ = nullptr;
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_docking_radii(int handle, std::FILE* file, atomic_radius_entry** table, int* count) {
  if (file == nullptr || table == nullptr || count == nullptr) return 0;
  tk::DockingTable records(handle);
  if (!records.made()) return 0;
  while (const std::optional<std::string> line = tk::read_line(file))
    if (const auto entry = tk::parse_record(*line)) records.add(*entry);
  vq_printf(handle, "|--Number of radius records sucessfully read %4d--|\n", records.count());
  *count = records.count();
  *table = records.release();
  return 1;
}

int match_docking_radius(int, const char* atom_name, atomic_radius_entry* table, int count, double* radius) {
  if (atom_name == nullptr || table == nullptr) return 0;
  const std::string_view name(atom_name);
  std::size_t position = 0;
  const std::string_view word = tk::next_word(name, position);
  // Cutting the word to any length from the name's own down to the word's
  // leaves the whole word, so the search starts at the shorter of the two.
  for (std::size_t length = std::min(name.size(), word.size()); length > 0; --length) {
    const std::string_view cut = word.substr(0, length);
    for (int k = 0; k < count; ++k) {
      if (tk::field_text(table[k].atom_name) != cut) continue;
      if (radius != nullptr) *radius = table[k].radius;
      table[k].matched = 1;
      return k + 1;
    }
  }
  return 0;
}
