// Reading one PDB file onto the end of growing arrays, with its titles.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/text_files/pdb_gathering.h"
#include "toolkit/molecules/text_files/pdb_reader.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// The array re-allocated to hold `added` after its first `previous` values.
template <class T>
T* grown_with(int handle, T* old, int previous, const std::vector<T>& added, const char* name) {
  // The sum stays within an int because append_pdb_file calls totals_fit before growing anything.
  const int count = previous + static_cast<int>(added.size());
  auto* grown = static_cast<T*>(realloc_Z_array(handle, count, sizeof(T), name, old));
  if (grown != nullptr) std::copy(added.begin(), added.end(), grown + previous);
  return grown;
}

// An array said to hold earlier values must be there.
template <class T>
bool holds_previous(T* const* array, int previous) {
  // With nothing held before, the array itself may be null, but the pointer to it is still needed
  // to hand the result back.
  return array != nullptr && (previous == 0 || *array != nullptr);
}

// Sums are made in 64 bits because adding two large ints could overflow before the comparison.
// Records are limited by their size in bytes and titles by their characters.
bool totals_fit(const GatheredAtoms& gathered, int previous_total, int names_bytes, const char* path) {
  const bool fits =
      static_cast<std::int64_t>(previous_total) + static_cast<std::int64_t>(gathered.records.size()) <=
          static_cast<std::int64_t>(INT_MAX / sizeof(pdb_atom_record)) &&
      static_cast<std::int64_t>(names_bytes) + static_cast<std::int64_t>(gathered.titles.size()) <= INT_MAX;
  if (!fits) error_printf("%s makes the arrays larger than a memory table can take\n", path);
  return fits;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Checks come first, then the file is gathered locally, and the caller's arrays are grown only
// once the new totals are known to fit. Refusals up to that point leave all outputs unchanged.
int append_pdb_file(int handle, const char* path, int mode, pdb_atom_record** records, int* total,
                    int previous_total, char** names, int* name_count, int* names_bytes, float** radii,
                    float** charges) {
  if (total == nullptr || previous_total < 0 || !tk::holds_previous(records, previous_total)) return 0;
  const tk::ReadMode read_mode = tk::read_mode(mode);
  const bool values = read_mode.kind == 1;
  if (values && !(tk::holds_previous(radii, previous_total) && tk::holds_previous(charges, previous_total)))
    return 0;
  // Titles are optional: if one of these conditions fails they are not gathered, and the atoms are
  // still read.
  const bool titles = names != nullptr && name_count != nullptr && names_bytes != nullptr && *names_bytes >= 0 &&
                      (*names_bytes == 0 || *names != nullptr);
  if (find_memory_table(handle) < 0) return -1;

  tk::GatheredAtoms gathered;
  const char* shown = path != nullptr ? path : "";
  {
    tk::RegisteredFile file(path, "r");
    if (!file) {
      vq_printf(handle, "Cannot open file %s\n", shown);
      return 0;
    }
    tk::gather_pdb_lines(file.get(), path, {read_mode, tk::NameColumns::fixed, false, titles}, gathered);
  }
  // The gathered data is checked on its own first, then together with what the caller already
  // holds. Without titles, names_bytes may be null, so 0 stands in for it.
  if (!tk::gathered_fits(gathered, path) ||
      !tk::totals_fit(gathered, previous_total, titles ? *names_bytes : 0, shown))
    return 0;

  // A file without records causes no reallocation: the arrays stay as they are, and the total
  // becomes previous_total.
  if (!gathered.records.empty()) {
    *records = tk::grown_with(handle, *records, previous_total, gathered.records, "pdb_atoms");
    if (values) {
      *radii = tk::grown_with(handle, *radii, previous_total, gathered.radii, "pdb_radii");
      *charges = tk::grown_with(handle, *charges, previous_total, gathered.charges, "pdb_charge");
    }
  }
  if (titles) {
    // Copied into a vector because grown_with takes one. With 20 bytes held and 12 added, the new
    // text starts at offset 20 and names_bytes becomes 32.
    const std::vector<char> added(gathered.titles.begin(), gathered.titles.end());
    if (!added.empty()) {
      *names = tk::grown_with(handle, *names, *names_bytes, added, "mol_names");
      *names_bytes += static_cast<int>(added.size());
    }
    *name_count = gathered.title_count;
  }
  *total = previous_total + static_cast<int>(gathered.records.size());
  tk::report_missing_names(handle, gathered);
  return 1;
}
