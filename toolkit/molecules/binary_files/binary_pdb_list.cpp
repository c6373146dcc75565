// Lists of molecules written as, and read back from, "binary_pdb" and
// "delphi_binary_pdb" files: one group per molecule, named by its file name.

#include <cstdio>
#include <cstring>
#include <optional>

#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/binary_files/binary_pdb.h"
#include "toolkit/molecules/atoms/list_walk.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace vlt::toolkit {

namespace {

// Whether the keyword names the delphi form; nullopt for neither keyword.
std::optional<bool> delphi_form(const char* keyword) {
  if (keyword == nullptr) return std::nullopt;
  if (std::strcmp(keyword, "binary_pdb") == 0) return false;
  if (std::strcmp(keyword, "delphi_binary_pdb") == 0) return true;
  return std::nullopt;
}

// The arrays gathered or read for one file, freed from the list's table
// however the operation ends.
struct ListArrays {
  explicit ListArrays(int owner) : owner(owner) {}
  ~ListArrays() {
    for (void* array :
         {static_cast<void*>(names.characters), static_cast<void*>(names.offsets), static_cast<void*>(counts),
          static_cast<void*>(records), static_cast<void*>(radii), static_cast<void*>(charges)})
      if (array != nullptr) free_Z_array(owner, array);
  }
  ListArrays(const ListArrays&) = delete;
  ListArrays& operator=(const ListArrays&) = delete;

  int owner;
  file_name_list names{};
  int* counts = nullptr;
  pdb_atom_record* records = nullptr;
  float* radii = nullptr;
  float* charges = nullptr;
};

int write_gathered(const char* path, bool delphi, int list) {
  ListArrays arrays(list);
  if (list_file_names(&arrays.names, list, list) != 1) return 0;
  if (list_to_pdb_array(&arrays.counts, &arrays.records, list, list) != 1) return 0;
  const file_name_list& names = arrays.names;
  if (!delphi)
    return write_binary_pdb(path, names.count, names.characters, names.offsets, arrays.records, arrays.counts);
  if (list_radii_and_charges(&arrays.radii, &arrays.charges, list, list) != 1) return 0;
  return write_delphi_binary_pdb(path, names.count, names.characters, names.offsets, arrays.records, arrays.counts,
                                 arrays.charges, arrays.radii);
}

// A failed group takes back every molecule made so far, so the list is
// left as it was made: empty.
void empty_list(int list) {
  for (const int item : walk_list_items(list)) {
    vq_remove_from_list(item, list);
    vq_delete_molecule(item);
  }
}

// The groups' records cut into molecules; a group without records makes none.
int extract_groups(int list, const ListArrays& arrays) {
  const file_name_list& names = arrays.names;
  int start = 0;
  for (int k = 0; k < names.count; ++k) {
    const int end = arrays.counts[k];
    if (end > start && extract_molecules_from_pdb_array(list, arrays.records + start,
                                                        arrays.charges != nullptr ? arrays.charges + start : nullptr,
                                                        arrays.radii != nullptr ? arrays.radii + start : nullptr,
                                                        names.characters + names.offsets[k], 0, end - start) != 1) {
      std::fputs("can not extract molecules from pdb array!\n", stdout);
      empty_list(list);
      return 0;
    }
    start = end;
  }
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_binary_pdb_list(const char* path, const char* keyword, int list) {
  const std::optional<bool> delphi = tk::delphi_form(keyword);
  if (!delphi) return 0;
  if (!tk::is_list(list)) return tk::is_live_object(list) ? 0 : -1;
  return tk::write_gathered(path, *delphi, list);
}

int read_binary_pdb_list(const char* path, const char* keyword, int* list) {
  if (list == nullptr) return 0;
  const int made = vq_make_list();
  *list = made;
  const std::optional<bool> delphi = tk::delphi_form(keyword);
  if (!delphi || made == 0) return 0;
  tk::ListArrays arrays(made);
  const int read = *delphi ? read_delphi_binary_pdb(made, path, &arrays.names, &arrays.records, &arrays.counts,
                                                    &arrays.radii, &arrays.charges)
                           : read_binary_pdb(made, path, &arrays.names, &arrays.records, &arrays.counts);
  if (read != 1) return 0;
  return tk::extract_groups(made, arrays);
}
