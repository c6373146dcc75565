#pragma once
// What every valence parameter assigner shares: the pass over the key
// lines that adds records of its own kinds to the force-field tables, the
// headings written once, storing into a keyed table, the ring-table rule,
// the look-up and the listing of undefined parameters.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/setup/engine_context.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/log_listing.h"

namespace vlt::engine {

// Calls handle(line) for every key line, in file order, whose first word
// is one of the keywords (each given with its trailing blank: "BOND ").
template <typename Handler>
void forEachRecord(const Engine& e, std::initializer_list<std::string_view> keywords, Handler&& handle) {
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const KeywordLine line(e.key_lines.lines[static_cast<std::size_t>(k)]);
    for (std::string_view keyword : keywords) {
      if (line.is(keyword)) {
        handle(line);
        break;
      }
    }
  }
}

// The routine's "Too many" message: an empty record, the message, the abort flag.
inline void reportTableFull(Engine& e, std::string_view too_many) { reportAndAbort(e, too_many); }

// Stores key and values in the first entry whose key is blank or equal.
// When every entry holds another key: an empty record and the message on
// the log, the abort flag set, the record dropped (false).
template <typename Table>
bool storeParameter(Engine& e, Table& table, const typename Table::Key& key,
                    const decltype(Table::Entry::values)& values, std::string_view too_many) {
  for (auto& entry : table.entries) {
    if (entry.key == typename Table::Key{} || entry.key == key) {
      entry.key = key;
      entry.values = values;
      return true;
    }
  }
  reportTableFull(e, too_many);
  return false;
}
// The first of entries 1..length with an equal key; null when none.
template <typename Table>
const auto* findParameter(const Table& table, int length, const typename Table::Key& key) {
  for (int k = 1; k <= length; ++k) {
    if (table.entry(k).key == key) return &table.entry(k).values;
  }
  return static_cast<const decltype(Table::Entry::values)*>(nullptr);
}

// A ring table of size 3, 4 or 5 is used only when the system has a ring
// of that size and the table has entries.
bool useRingTable(const Engine& e, int ring_size, int table_length);
// "3-Ring", "4-Ring" or "5-Ring": the tag of a ring table in echoes and listings.
std::string_view ringLabel(int ring_size);

// A class outside 0..kMaxClasses has no three-digit numeral, and a negative
// one would alias a positive key: the record is refused as a full table
// refuses one (the message, the abort flag). True when every class is usable.
bool acceptClasses(Engine& e, std::initializer_list<int> classes, std::string_view too_many_classes);

// A term with an atom of atomic number 0 keeps zero parameters silently.
bool hasUnknownElement(const Engine& e, std::span<const int> atoms);

// The undefined listing of one assigner: the abort flag and, before the
// first row, the heading.
class UndefinedListing {
 public:
  UndefinedListing(std::string_view title, std::string columns) : heading_(title, std::move(columns)) {}
  void report(Engine& e, std::string_view row);

 private:
  Heading heading_;
};

}  // namespace vlt::engine
