/*
 * Checks and log helpers that the valence assigners put around their table look-ups. None of them
 * changes a table, and the two that refuse something do so by writing to the log and setting the
 * abort flag.
 */
#include "engine/setup/parameter_assignment.h"

#include <algorithm>

namespace vlt::engine {

bool useRingTable(const Engine& e, int ring_size, int table_length) {
  if (table_length <= 0) return false;
  const RingLists& rings = e.ring_lists;
  switch (ring_size) {
    case 3: return rings.count3 > 0;
    case 4: return rings.count4 > 0;
    case 5: return rings.count5 > 0;
    default: return false;
  }
}

std::string_view ringLabel(int ring_size) {
  switch (ring_size) {
    case 3: return "3-Ring";
    case 4: return "4-Ring";
    // Any size other than 3 or 4 gets this label, so it is right only for the sizes useRingTable
    // can accept.
    default: return "5-Ring";
  }
}

bool acceptClasses(Engine& e, std::initializer_list<int> classes, std::string_view too_many_classes) {
  const bool usable =
      std::all_of(classes.begin(), classes.end(), [](int number) { return number >= 0 && number <= kMaxClasses; });
  if (!usable) reportTableFull(e, too_many_classes);
  return usable;
}

bool hasUnknownElement(const Engine& e, std::span<const int> atoms) {
  return std::any_of(atoms.begin(), atoms.end(), [&e](int atom) {
    return e.atom_identities.atomic_number[static_cast<std::size_t>(atom)] == 0;
  });
}

void UndefinedListing::report(Engine& e, std::string_view row) {
  e.output_switches.abort = 1;
  heading_.writeOnce(e);
  e.files.write(e.io_units.output, row);
}

}  // namespace vlt::engine
