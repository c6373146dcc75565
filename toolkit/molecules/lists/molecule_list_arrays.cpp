// What the electrostatics code gathers from a list of molecules: their file
// names, and their radii and charges back to back.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/named_array_lookup.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

namespace {

// The molecules in list order, with other kinds of object skipped and repeated items kept. A
// handle without a list record gives an empty vector, the same as a list holding no molecules.
std::vector<int> molecules_of(int list) {
  std::vector<int> molecules;
  const ListRecord* record = list_record(list);
  if (record == nullptr) return molecules;
  for (const int item : list_items(*record))
    if (object_type_tag(item) == kMoleculeTag) molecules.push_back(item);
  return molecules;
}

// An array the caller holds is re-allocated only when it is one of the
// table's: anything else would be handed back unchanged, or written over.
void* held_array(int handle, void* pointer) {
  MemoryTable* table = pointer == nullptr ? nullptr : table_of(handle);
  return table != nullptr && entry_at(*table, pointer) != nullptr ? pointer : nullptr;
}

std::string file_name_of(int molecule) {
  const int length = vq_get_molecule_file_name_length(molecule);
  if (length < 1) return {};
  // One character more than the length leaves room for the terminator, which the resize below
  // drops again.
  std::string name(static_cast<std::size_t>(length) + 1, '\0');
  if (vq_get_molecule_file_name(name.data(), molecule) != 1) return {};
  name.resize(static_cast<std::size_t>(length));
  return name;
}

// One molecule's radii or charges appended; false after the message when
// it has none for its atoms.
bool append_values(int (*has)(int), int (*get)(float*, int), const char* message, int molecule, int handle,
                   std::vector<float>& values) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, molecule) != 1 || n < 0) n = 0;
  const std::size_t before = values.size();
  // Growing may move the storage, so the write position is taken from data() only after this. On
  // failure the added zeros stay in the vector, and the caller must discard it.
  values.resize(before + static_cast<std::size_t>(n));
  if (has(molecule) == 1 && get(values.data() + before, molecule) == 1) return true;
  vq_printf(handle, "%s", message);
  return false;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int list_file_names(file_name_list* names, int list, int handle) {
  if (names == nullptr) return 0;
  // A live object that is not a list gives 0; a handle to no live object gives -1.
  if (!tk::is_list(list)) return tk::is_live_object(list) ? 0 : -1;
  const std::vector<int> molecules = tk::molecules_of(list);
  // Cleared before anything can fail, so a later return of 0 leaves a count of 0.
  names->count = 0;
  if (molecules.empty()) return 0;

  std::string characters;
  // Holds one entry more than there are molecules: name i starts at offsets[i], and the last entry
  // is the total length. Names "ab" and "c" give the offsets 0, 3, 5, terminators included.
  std::vector<std::int32_t> offsets{0};
  for (const int molecule : molecules) {
    // A molecule without a readable name adds just its terminator, which keeps the offsets in step
    // with the molecules.
    characters += tk::file_name_of(molecule);
    characters += '\0';
    // The offsets are 32-bit and the allocation takes an int count, so a longer total is refused
    // before the casts.
    if (characters.size() > INT_MAX) return 0;
    offsets.push_back(static_cast<std::int32_t>(characters.size()));
  }
  auto* pos = static_cast<std::int32_t*>(malloc_Z_array(handle, static_cast<int>(offsets.size()), sizeof(std::int32_t),
                                                        "file_list.pos", tk::held_array(handle, names->offsets)));
  auto* file = static_cast<char*>(malloc_Z_array(handle, static_cast<int>(characters.size()), 1, "file_list.file",
                                                 tk::held_array(handle, names->characters)));
  if (pos == nullptr || file == nullptr) return 0;
  std::copy(offsets.begin(), offsets.end(), pos);
  std::copy(characters.begin(), characters.end(), file);
  names->count = static_cast<std::int32_t>(molecules.size());
  names->offsets = pos;
  names->characters = file;
  return 1;
}

int list_radii_and_charges(float** radii, float** charges, int list, int handle) {
  if (radii == nullptr || charges == nullptr) return 0;
  if (!tk::is_list(list)) return tk::is_live_object(list) ? 0 : -1;
  std::vector<float> all_radii, all_charges;
  // Both vectors grow by the same atom count for each molecule, so equal indices in the two
  // results mean the same atom. Values gather in local vectors first, so a molecule lacking either
  // kind ends the call before the caller's arrays are touched.
  for (const int molecule : tk::molecules_of(list)) {
    if (!tk::append_values(vq_has_molecule_radii, vq_get_molecule_radii, "molecule radii not all set!\n", molecule,
                           handle, all_radii) ||
        !tk::append_values(vq_has_molecule_charges, vq_get_molecule_charges, "molecule charges not all set!\n",
                           molecule, handle, all_charges))
      return 0;
  }
  // Refuses a list that yields no atoms, and keeps the size in bytes, not just the number of
  // values, within an int: with 4-byte floats the limit is 536870911 values.
  if (all_radii.empty() || all_radii.size() > INT_MAX / sizeof(float)) return 0;
  const int n = static_cast<int>(all_radii.size());
  auto* radii_out =
      static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), "radii", tk::held_array(handle, *radii)));
  auto* charges_out =
      static_cast<float*>(malloc_Z_array(handle, n, sizeof(float), "charge", tk::held_array(handle, *charges)));
  // The caller's pointers are replaced only once both allocations have succeeded.
  if (radii_out == nullptr || charges_out == nullptr) return 0;
  std::copy(all_radii.begin(), all_radii.end(), radii_out);
  std::copy(all_charges.begin(), all_charges.end(), charges_out);
  *radii = radii_out;
  *charges = charges_out;
  return 1;
}
