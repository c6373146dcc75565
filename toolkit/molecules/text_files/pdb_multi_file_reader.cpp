// Reading the files of a file name list into one record array.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/text_files/pdb_gathering.h"
#include "toolkit/molecules/text_files/pdb_reader.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// Name f of the list, when its offset lies inside the list's characters and
// a terminator follows it there; the last offset is the characters' total.
std::optional<const char*> listed_name(const char* characters, const int* offsets, int file_count, int f) {
  if (characters == nullptr || offsets == nullptr) return std::nullopt;
  // Reads the entry after the last name, so offsets needs file_count + 1 entries. For "a.pdb" and
  // "b.pdb" with their terminators they are 0, 6 and 12.
  const int total = offsets[file_count];
  const int at = offsets[f];
  // Also keeps total - at positive for the search below, where it is converted to an unsigned
  // length.
  if (at < 0 || at >= total) return std::nullopt;
  if (std::memchr(characters + at, '\0', static_cast<std::size_t>(total - at)) == nullptr) return std::nullopt;
  return characters + at;
}

// One file's records added to the gathered ones; false when it cannot be
// opened.
bool gather_file(int handle, const char* name, const GatherRules& rules, GatheredAtoms& gathered) {
  RegisteredFile file(name, "r");
  if (!file) {
    vq_printf(handle, "Cannot open file %s|\n", name);
    return false;
  }
  gather_pdb_lines(file.get(), name, rules, gathered);
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_pdbs(int handle, int file_count, const char* name_characters, const int* name_offsets,
              pdb_atom_record** records, int* count, int* cumulative_counts, int mode, float** radii,
              float** charges) {
  const tk::ReadMode read_mode = tk::read_mode(mode);
  std::printf("in read_pdbs type is %d\n", read_mode.kind);
  // With file_count 0 the loop never runs, so cumulative_counts may then be null; the result is a
  // count of 0 and null records.
  if (records == nullptr || count == nullptr || file_count < 0 || (file_count > 0 && cumulative_counts == nullptr))
    return 0;
  if (find_memory_table(handle) < 0) return -1;

  // Names are placed relative to each other here, which leaves the missing-name counters at zero,
  // so there is nothing to report at the end.
  const tk::GatherRules rules{read_mode, tk::NameColumns::relative, false, false};
  tk::GatheredAtoms gathered;
  for (int f = 0; f < file_count; ++f) {
    // Remembered because all files share one set of vectors; an unchanged size afterwards means
    // this file added no record.
    const std::size_t before = gathered.records.size();
    const auto name = tk::listed_name(name_characters, name_offsets, file_count, f);
    // A bad name or a file that cannot be opened does not stop the run: the loop goes on and the
    // file's count is still set below. The warning about a file without atoms is not given for
    // file 0.
    if (!name) {
      error_printf("file name %d of the list lies outside its characters\n", f);
    } else if (tk::gather_file(handle, *name, rules, gathered) && f > 0 && gathered.records.size() == before) {
      vq_printf(handle, "WARNING: no atoms read from file %s\n", *name);
    }
    // Checked for each file, before the cast below. A failure leaves *records and *count
    // untouched, though earlier entries of cumulative_counts are already written.
    if (!tk::gathered_fits(gathered, name ? *name : "")) return 0;
    // Files giving 10, 0 and 5 records are entered as 10, 10 and 15, so the records of file f
    // start at entry f - 1, or at 0 for the first.
    cumulative_counts[f] = static_cast<int>(gathered.records.size());
  }

  const int n = static_cast<int>(gathered.records.size());
  *records = tk::named_copy(handle, gathered.records, "atoms");
  *count = n;
  if (read_mode.kind == 1) {
    if (radii != nullptr) *radii = tk::named_copy(handle, gathered.radii, "radii");
    if (charges != nullptr) *charges = tk::named_copy(handle, gathered.charges, "charge");
  } else if (read_mode.kind == 2) {
    // Unlike in read_pdb_file, the old pointer values are neither read nor freed, so they need not
    // be set on entry.
    if (charges != nullptr) *charges = tk::named_zeros(handle, n, "charge");
    if (radii != nullptr) *radii = tk::named_zeros(handle, n, "radii");
  }
  return 1;
}
