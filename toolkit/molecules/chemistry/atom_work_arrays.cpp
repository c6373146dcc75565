// Work copies of a molecule's coordinates and radii, and pseudo-atoms
// appended to a molecule.

#include "toolkit/molecules/chemistry/atom_work_arrays.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using namespace molecule_fields;

// Reads both copies before any work array is made, so a failure leaves the
// caller's pointers naming the arrays they named before.
int read_work_values(std::vector<float>& xyz, std::vector<float>& radii, int handle) {
  if (vq_get_molecule_coordinates(xyz.data(), handle) != 1) {
    warning_printf("failed to get atom coordinates for this handle\n");
    return -3;
  }
  // Radii by element are assigned only when the molecule has none, and before the read below,
  // which depends on them.
  if (vq_has_molecule_radii(handle) != 1 && assign_radii_by_element(handle) != 1) {
    warning_printf("could not assign radii by element\n");
    return -4;
  }
  if (vq_get_molecule_radii(radii.data(), handle) != 1) {
    warning_printf("failed to get radii for this handle\n");
    return -5;
  }
  return 1;
}

float* work_copy(int handle, const std::vector<float>& values, const char* name, float* old) {
  auto* copy = static_cast<float*>(malloc_Z_array(handle, static_cast<int>(values.size()), sizeof(float), name, old));
  if (copy != nullptr) std::copy(values.begin(), values.end(), copy);
  return copy;
}

// The values of one per-atom field, taken before the atom count changes.
template <class T>
struct FieldSnapshot {
  const ArrayField<T>* field;
  std::optional<std::vector<T>> values;
};

// An absent field is remembered as nullopt, which later keeps restore_grown from creating it. The
// handle must name a molecule; append_pseudo_atoms checks that first.
template <class T>
FieldSnapshot<T> snapshot(const ArrayField<T>& field, int handle) {
  const auto values = field_values(field, *molecule_record_of(handle), handle);
  if (!values) return {&field, std::nullopt};
  return {&field, std::vector<T>(values->begin(), values->end())};
}

// Stores the field again for the grown atom count; new atoms get zero.
template <class T>
void restore_grown(const FieldSnapshot<T>& saved, int grown, int handle) {
  if (!saved.values) return;
  std::vector<T> values = *saved.values;
  // A list already of the grown length passes unchanged, which is how the element codes keep their
  // 'Z'.
  values.resize(static_cast<std::size_t>(grown), T{});
  set_field(*saved.field, values.data(), handle);
}

// Every coordinate set, each laid out again for the grown atom count; the
// new atoms sit at the points in the current set and at 0 in the others.
void restore_coordinates(const std::vector<float>& old, int old_n, int grown, const float* points, int handle) {
  const molecule_record& record = *molecule_record_of(handle);
  const std::size_t old_set = 3 * static_cast<std::size_t>(old_n);
  const std::size_t new_set = 3 * static_cast<std::size_t>(grown);
  const std::size_t sets = static_cast<std::size_t>(std::max(record.conformation_count, 0));
  // The copies below would run past the end of a shorter array, so nothing is stored unless the
  // size matches exactly.
  if (sets == 0 || old.size() != sets * old_set) return;
  // With old_n = 2, grown = 3 and two sets, the old sets start at 0 and 6, the new ones at 0 and
  // 9. Floats 6 to 8 and 15 to 17 belong to the new atom.
  std::vector<float> values(sets * new_set, 0.0f);
  for (std::size_t s = 0; s < sets; ++s)
    std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(s * old_set), old_set,
                values.begin() + static_cast<std::ptrdiff_t>(s * new_set));
  // The stored number counts from 1, and 0 is taken as the first set too. In the example above, a
  // value of 2 gives current = 1 and the point goes to 1 * 9 + 6 = 15.
  const std::size_t current = static_cast<std::size_t>(std::max(record.current_conformation - 1, 0));
  if (current < sets)
    std::copy_n(points, new_set - old_set, values.begin() + static_cast<std::ptrdiff_t>(current * new_set + old_set));
  set_field(kAllCoordinates, values.data(), handle);
}

using NameGetter = int (*)(char*, int, int, int);
using NameLength = int (*)(int, int);
using NameSetter = int (*)(const char*, int);

// The packed names of the old atoms (a missing one as an empty text)
// followed by `added` copies of `fresh`.
std::string grown_names(NameGetter get, NameLength length, int old_n, int added, const char* fresh, int handle) {
  // Old names "CA" and "N" with two added "Z" pack as CA, N, Z, Z, each closed by a NUL. An old
  // atom must yield exactly one entry, even an empty one, or the names after it would shift to the
  // wrong atoms.
  std::string packed;
  for (int i = 0; i < old_n; ++i) {
    const int bytes = length(i, handle);
    std::string name(static_cast<std::size_t>(std::max(bytes, 1)), '\0');
    // c_str() cuts the name at its first NUL, so a terminator counted in bytes is not packed as an
    // extra empty name.
    if (bytes > 0 && get(name.data(), i, bytes, handle) == 1) packed.append(name.c_str());
    packed.push_back('\0');
  }
  for (int k = 0; k < added; ++k) packed.append(fresh).push_back('\0');
  return packed;
}

// The accessors for one kind of name, so that append_pseudo_atoms can treat the kinds in one loop.
// Its names vector runs parallel to kNameFamilies: index f must mean the same family in both.
struct NameFamily {
  int (*has)(int);
  NameGetter get;
  NameLength length;
  NameSetter set;
  const char* fresh;  // the name of an appended atom
};

constexpr NameFamily kNameFamilies[] = {
    {vq_has_molecule_atom_names, vq_get_molecule_atom_name,
     vq_get_molecule_atom_name_length, vq_set_molecule_atom_names, "Z"},
    {vq_has_molecule_residue_names, vq_get_molecule_residue_name, vq_get_molecule_residue_name_length,
     vq_set_molecule_residue_names, ""},
    {vq_has_molecule_chain_names, vq_get_molecule_chain_name, vq_get_molecule_chain_name_length,
     vq_set_molecule_chain_names, ""},
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Both pointer variables are read as well as written, so the caller must set them first, to null
// when there is no earlier copy. The caller releases the arrays with free_Z_array, as
// assign_bonds_by_distance does.
int get_temp_coordinates_and_radii(float** radii, float** coordinates, int* count, int handle) {
  if (radii == nullptr || coordinates == nullptr || count == nullptr) {
    warning_printf("no variables to receive the work copies\n");
    return 0;
  }
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1) {
    warning_printf("failed to get number of atoms for this handle\n");
    return -1;
  }
  if (n <= 0) {
    warning_printf("no atoms!\n");
    return -2;
  }
  std::vector<float> xyz(3 * static_cast<std::size_t>(n));
  std::vector<float> values(static_cast<std::size_t>(n));
  if (const int read = tk::read_work_values(xyz, values, handle); read != 1) return read;
  float* temp_coord = tk::work_copy(handle, xyz, "temp_coord", *coordinates);
  float* temp_radii = tk::work_copy(handle, values, "temp_radii", *radii);
  *coordinates = temp_coord;
  *radii = temp_radii;
  *count = n;
  return 1;
}

// Works in three phases: copy out the per-atom fields, raise the atom count, then store each field
// again at the new length. The copies must come first, because the stored arrays are laid out for
// the old count.
int append_pseudo_atoms(const float* points, int count, int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  if (count < 0 || (count > 0 && points == nullptr)) return 0;
  if (count == 0) return 1;
  // A count that was never set is taken as 0, and so is a negative one.
  const int old_n = record->atom_number_set != 0 ? std::max(record->atom_number, 0) : 0;
  // Three coordinates per atom must still fit a table's 32-bit count.
  if (static_cast<std::int64_t>(old_n) + count > INT_MAX / 12) return 0;
  // The check above allows at most 178956970 atoms, so one set of 3 * grown floats takes at most
  // 2147483640 bytes, just inside an int.
  const int grown = old_n + count;

  const auto coordinates = tk::field_values(tk::kAllCoordinates, *record, handle);
  const std::optional<std::vector<float>> old_xyz =
      coordinates ? std::optional(std::vector<float>(coordinates->begin(), coordinates->end())) : std::nullopt;
  std::vector<std::optional<std::string>> names;
  for (const tk::NameFamily& family : tk::kNameFamilies)
    names.push_back(family.has(handle) == 1
                        ? std::optional(tk::grown_names(family.get, family.length, old_n, count, family.fresh, handle))
                        : std::nullopt);
  const auto residue_number = tk::snapshot(tk::kResidueNumber, handle);
  const auto sequence_number = tk::snapshot(tk::kSequenceNumber, handle);
  const auto atom_type = tk::snapshot(tk::kAtomType, handle);
  const auto atom_mask = tk::snapshot(tk::kAtomMask, handle);
  auto element = tk::snapshot(tk::kElement, handle);
  const auto radii = tk::snapshot(tk::kRadii, handle);
  const auto charges = tk::snapshot(tk::kCharges, handle);
  // Lengthened here because restore_grown would give the appended atoms a zero code instead of
  // 'Z'.
  if (element.values) element.values->resize(static_cast<std::size_t>(grown), 'Z');

  // The molecule is changed from here on; the refusals have all returned above.
  vq_set_molecule_atom_number(grown, handle);
  if (old_xyz) tk::restore_coordinates(*old_xyz, old_n, grown, points, handle);
  for (std::size_t f = 0; f < names.size(); ++f)
    if (names[f]) tk::kNameFamilies[f].set(names[f]->data(), handle);
  tk::restore_grown(residue_number, grown, handle);
  tk::restore_grown(sequence_number, grown, handle);
  tk::restore_grown(atom_type, grown, handle);
  // The old selection stays; the new atoms are left out of it.
  tk::restore_grown(atom_mask, grown, handle);
  tk::restore_grown(element, grown, handle);
  tk::restore_grown(radii, grown, handle);
  tk::restore_grown(charges, grown, handle);
  return 1;
}
