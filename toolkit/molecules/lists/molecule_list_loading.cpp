// Lists of molecules from one file (one molecule per TER segment) or from
// every file named in a name-list file.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/text_files/mol2_reader.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/molecules/text_files/pdb_reader.h"
#include "toolkit/molecules/object/table_scratch.h"

namespace vlt::toolkit {

namespace {

// The molecules added to the list after its first `kept` items go again,
// so a failed load leaves the list as it was.
void drop_added(int list, int kept) {
  const ListRecord* record = list_record(list);
  if (record == nullptr) return;
  const std::span<const int> items = list_items(*record);
  // The handles are copied first because the loop below changes the list that the span looks into.
  // The min covers a list shorter than `kept`, which gives an empty copy. With `kept` 2 and five
  // items, the items at 2, 3 and 4 go.
  const std::vector<int> added(items.begin() + std::min<std::ptrdiff_t>(kept, std::ssize(items)), items.end());
  for (const int item : added) {
    // Taken out of the list before deletion, so the list does not hold the handle of a deleted
    // molecule.
    vq_remove_from_list(item, list);
    vq_delete_molecule(item);
  }
}

// The records, charges and radii of one read, in the list's table.
struct ListRead {
  // The three pointers are still null here; the reader fills them later through their addresses.
  explicit ListRead(int list) : scratch(list) {
    scratch.hold(records);
    scratch.hold(charges);
    scratch.hold(radii);
  }
  pdb_atom_record* records = nullptr;
  int count = 0;
  float* charges = nullptr;
  float* radii = nullptr;
  // Declared last, so it is destroyed first, while the pointers it was given still exist.
  TableScratch scratch;
};

struct ToListReader {
  bool mol2;
  int mode;
};

// Exact match only; the empty word that stands for a null keyword gives nullopt like any unknown
// one.
std::optional<ToListReader> to_list_reader(std::string_view word) {
  if (word == "pdb") return ToListReader{false, -1};
  if (word == "delphi_pdb") return ToListReader{false, -2};
  if (word == "mol2") return ToListReader{true, -1};
  if (word == "mol2_charged") return ToListReader{true, -2};
  return std::nullopt;
}

// Loading by keyword: mol2 files all at once, anything else file by file
// as PDB.
struct LoadRules {
  bool mol2 = false;
  int mode = 0;
  bool with_values = false;
};

// An unknown word is not refused: it reads as PDB with mode 0 and no values. "mol2_charged" is
// unknown here, so read_molecule_list_file turns it into "mol2" first.
LoadRules load_rules(std::string_view word) {
  if (word == "mol2") return {true, 1, true};
  if (word == "mol2_charge") return {true, 2, true};
  if (word == "pdb") return {false, -1, false};
  if (word == "delphi_pdb") return {false, -2, true};
  return {false, 0, false};
}

// Everything a load reads, in the list's table for this call.
struct ListLoad {
  explicit ListLoad(int list) : scratch(list) {
    scratch.hold(names.characters);
    scratch.hold(names.offsets);
    scratch.hold(atom_ends);
    scratch.hold(title_counts);
    scratch.hold(records);
    scratch.hold(charges);
    scratch.hold(radii);
    scratch.hold(titles);
  }
  file_name_list names{};
  int* atom_ends = nullptr;     // "alist": records of files 0 .. k
  int* title_counts = nullptr;  // "nlist": COMPND titles of file k
  // Byte offset in `titles` where file k's titles begin.
  std::vector<int> title_starts;
  pdb_atom_record* records = nullptr;
  int total = 0;
  float* charges = nullptr;
  float* radii = nullptr;
  char* titles = nullptr;
  int titles_bytes = 0;
  TableScratch scratch;
};

const char* listed_name(const ListLoad& load, int k) {
  return name_in_list(load.names.characters, load.names.offsets, load.names.count, k).value_or("");
}

// Each call appends after the records already read, so `atom_ends` is a running total: files of
// 10, 0 and 5 records give 10, 10, 15.
void append_pdb_files(int list, int mode, ListLoad& load) {
  for (int k = 0; k < load.names.count; ++k) {
    // Noted before the call, which can move `titles_bytes` on.
    load.title_starts.push_back(load.titles_bytes);
    int title_count = 0;
    // A file that fails does not stop the loop; with its title count at 0, any records it did add
    // are named by the file name.
    if (append_pdb_file(list, listed_name(load, k), mode, &load.records, &load.total, load.total, &load.titles,
                        &title_count, &load.titles_bytes, &load.radii, &load.charges) != 1)
      title_count = 0;
    load.atom_ends[k] = load.total;
    load.title_counts[k] = title_count;
  }
}

// File k's records cut into molecules named by its titles, else by its
// name; a file that added no records makes none.
bool extract_file(int list, const ListLoad& load, int k, bool with_values) {
  // With ends 10, 10, 15, file 1 has n = 0 and counts as done, and file 2 starts at record 10 with
  // n = 5.
  const int first = k == 0 ? 0 : load.atom_ends[k - 1];
  const int n = load.atom_ends[k] - first;
  if (n < 1) return true;
  const int titles = load.title_counts[k];
  const char* names = titles > 0 ? load.titles + load.title_starts[static_cast<std::size_t>(k)] : listed_name(load, k);
  // Charges and radii are shifted by the same `first` as the records, so entry i of all three
  // belongs to the same atom.
  const float* charges = with_values && load.charges != nullptr ? load.charges + first : nullptr;
  const float* radii = with_values && load.radii != nullptr ? load.radii + first : nullptr;
  // The number of titles after the first is passed: three titles give 2, while a single title and
  // the plain file name both give 0.
  return extract_molecules_from_pdb_array(list, load.records + first, charges, radii, names,
                                          titles > 0 ? titles - 1 : 0, n) == 1;
}

int load_files(const char* path, const LoadRules& rules, int list) {
  // Made before anything is read, so its scratch covers each of the returns below.
  ListLoad load(list);
  if (read_name_list_file(list, path, &load.names) != 1) {
    push_warning("list file not read properly/existing\n");
    return 0;
  }
  const int count = load.names.count;
  // An empty name list is a success that adds nothing.
  if (count == 0) return 1;
  load.atom_ends = static_cast<int*>(malloc_Z_array(list, count, sizeof(int), "alist", nullptr));
  // Zero-filled because the mol2 branch does not write it; extract_file then finds no titles and
  // names those molecules by their files.
  load.title_counts = static_cast<int*>(calloc_Z_array(list, count, sizeof(int), "nlist", nullptr));
  if (load.atom_ends == nullptr || load.title_counts == nullptr) return 0;
  if (rules.mol2) {
    if (read_mol2_molecules(list, count, load.names.characters, load.names.offsets, rules.mode, &load.records,
                            &load.total, load.atom_ends, &load.charges, &load.radii) != 1)
      return 0;
    load.title_starts.assign(static_cast<std::size_t>(count), 0);
  } else {
    append_pdb_files(list, rules.mode, load);
  }
  // Taken before the first extraction, so a failure at a later file also removes the molecules of
  // the earlier files, but nothing that the caller had in the list.
  const int kept = vq_get_list_length(list);
  for (int k = 0; k < count; ++k) {
    if (extract_file(list, load, k, rules.with_values)) continue;
    std::printf("could not extract molecules from pdb array!\n");
    drop_added(list, kept);
    return 0;
  }
  return 1;
}

// 1 for a list, 0 for a live object of another kind, -1 for no object; load_molecule_list_file
// returns the last two as they are.
int checked_list(int list) { return is_list(list) ? 1 : is_live_object(list) ? 0 : -1; }

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The list is made before the keyword is checked, so a result of 0 can still leave the caller with
// an empty list to delete.
int read_molecule_file_to_list(const char* path, const char* keyword, int* list) {
  if (list == nullptr) return 0;
  *list = vq_make_list();
  const auto reader = tk::to_list_reader(keyword != nullptr ? keyword : "");
  if (!reader || *list == 0) return 0;
  tk::ListRead read(*list);
  // The two readers take charges and radii in opposite order. Both are float**, so a swap would
  // compile and silently exchange the values.
  const int result =
      reader->mol2 ? read_mol2_file(*list, path, reader->mode, &read.records, &read.count, &read.charges, &read.radii)
                   : read_pdb_atoms(*list, path, reader->mode, &read.records, &read.count, &read.radii, &read.charges);
  // A good read without atoms returns 1 with an empty list.
  if (result != 1 || read.count < 1) return result;
  const bool with_values = reader->mode == -2;
  if (extract_molecules_from_pdb_array(*list, read.records, with_values ? read.charges : nullptr,
                                       with_values ? read.radii : nullptr, path, 0, read.count) == 1)
    return result;
  // The list is new, so everything in it came from this call and `kept` is 0.
  tk::drop_added(*list, 0);
  return 0;
}

int read_molecule_list_file(const char* path, const char* keyword, int* list) {
  if (list == nullptr) return 0;
  *list = vq_make_list();
  const std::string_view word(keyword != nullptr ? keyword : "");
  if (*list == 0) return 0;
  // The keyword is checked here because load_rules would read an unknown one as PDB.
  if (word == "pdb" || word == "delphi_pdb" || word == "mol2") return load_molecule_list_file(path, keyword, *list);
  if (word == "mol2_charged") return load_molecule_list_file(path, "mol2", *list);
  return 0;
}

int load_molecule_list_file(const char* path, const char* keyword, int list) {
  const int checked = tk::checked_list(list);
  if (checked != 1) return checked;
  return tk::load_files(path, tk::load_rules(keyword != nullptr ? keyword : ""), list);
}

int load_pdb_list_file(const char* path, int list) { return load_molecule_list_file(path, "pdb", list); }
int load_delphi_pdb_list_file(const char* path, int list) { return load_molecule_list_file(path, "delphi_pdb", list); }
int load_mol2_list_file(const char* path, int list) { return load_molecule_list_file(path, "mol2", list); }
