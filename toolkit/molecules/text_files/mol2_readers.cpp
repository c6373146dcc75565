// The three mol2 readers: one file with or without protein mode, and the
// files of a file name list into one array.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/file_io/file_name_list.h"
#include "toolkit/molecules/text_files/mol2_gathering.h"
#include "toolkit/molecules/text_files/mol2_reader.h"

namespace vlt::toolkit {

namespace {

// Arguments and handle are checked before the file is opened, because a file that cannot be opened
// ends the process. Everything is gathered locally first, so a refused file leaves the caller's
// pointers untouched.
int read_one_mol2(int handle, const char* path, const Mol2Rules& rules, pdb_atom_record** records, int* count,
                  float** charges, float** radii) {
  if (records == nullptr || count == nullptr || path == nullptr) return 0;
  if (find_memory_table(handle) < 0) return -1;
  Mol2Gathered gathered;
  {
    const OwnedFile file = open_mol2_or_end(path);
    if (!gather_mol2_lines(handle, file.get(), path, rules, gathered)) return 0;
  }
  return hand_back_mol2(handle, gathered, rules.mode, path, records, count, charges, radii) ? 1 : 0;
}

// Every name of the list, checked before any file is read.
std::vector<const char*> listed_names(int file_count, const char* characters, const int* offsets) {
  // A bad entry gives an empty list, which the caller tells from success by comparing the size
  // with file_count; a count of 0 therefore passes.
  std::vector<const char*> names;
  for (int f = 0; f < file_count; ++f) {
    const auto name = name_in_list(characters, offsets, file_count, f);
    if (!name) {
      error_printf("file name %d of the list lies outside its characters; no file read\n", f);
      return {};
    }
    names.push_back(*name);
  }
  return names;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_mol2_file(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** charges,
                   float** radii) {
  const tk::Mol2Rules rules{tk::read_mode(mode), true, "A"};
  const int result = tk::read_one_mol2(handle, path, rules, records, count, charges, radii);
  // A result of 1 means count was not null and has been set, so it is read only then.
  if (result == 1 && *count == 0) warning_printf("no atoms found from reading mol2 file %s\n", path);
  return result;
}

int read_mol2_charged(int handle, const char* path, int mode, pdb_atom_record** records, int* count, float** charges,
                      float** radii) {
  return tk::read_one_mol2(handle, path, {tk::read_mode(mode), false, "U"}, records, count, charges, radii);
}

int read_mol2_molecules(int handle, int file_count, const char* name_characters, const int* name_offsets, int mode,
                        pdb_atom_record** records, int* count, int* cumulative_counts, float** charges, float** radii) {
  const tk::Mol2Rules rules{tk::read_mode(mode), false, "U"};
  std::printf("type is %d\n", rules.mode.kind);
  std::printf("multmol is %d\n", rules.mode.keep_ter ? 1 : 0);
  if (records == nullptr || count == nullptr || file_count < 0 || (file_count > 0 && cumulative_counts == nullptr))
    return 0;
  if (find_memory_table(handle) < 0) return -1;
  const std::vector<const char*> names = tk::listed_names(file_count, name_characters, name_offsets);
  if (static_cast<int>(names.size()) != file_count) return 0;

  // One gathering serves all files, so the records, and the molecule count that decides on TER
  // records, continue from one file to the next.
  tk::Mol2Gathered gathered;
  std::vector<int> cumulative;
  for (const char* name : names) {
    const tk::OwnedFile file = tk::open_mol2_or_end(name);
    if (!tk::gather_mol2_lines(handle, file.get(), name, rules, gathered)) return 0;
    // Totals include TER records: files giving 10 and 5 records yield 10 and 15. The clamp only
    // keeps the cast in range, since hand_back_mol2 refuses a total that large and the clamped
    // value never reaches the caller.
    cumulative.push_back(static_cast<int>(std::min<std::size_t>(gathered.records.size(), INT_MAX)));
  }
  if (!tk::hand_back_mol2(handle, gathered, rules.mode, "the listed mol2 files", records, count, charges, radii))
    return 0;
  // Copied only after the arrays were handed back, so a failure leaves cumulative_counts alone.
  // Without files the range is empty and the pointer may be null.
  std::copy(cumulative.begin(), cumulative.end(), cumulative_counts);
  return 1;
}
