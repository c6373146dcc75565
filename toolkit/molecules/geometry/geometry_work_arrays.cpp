/*
 * Provides the steps that a whole-molecule fit or axis calculation starts from. GeometryWork takes
 * its arrays from the molecule's table, molecule_atoms gives a view of the current coordinates,
 * and mark_hydrogens turns the stored names into flags. Those flags go into the zero-filled
 * name_index array, and included_mean then skips the flagged atoms. The arrays must therefore be
 * allocated before any marking.
 */
#include "toolkit/molecules/geometry/geometry_work_arrays.h"

#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

bool GeometryWork::allocate(int atoms, int sets) {
  // The product is formed in 64 bits because 3 * atoms can pass the int range: 800,000,000 atoms
  // need 2,400,000,000 floats.
  const auto coord_count = table_count(3 * static_cast<std::int64_t>(atoms) * sets, static_cast<int>(sizeof(float)));
  const auto name_count = table_count(atoms, static_cast<int>(sizeof(std::int32_t)));
  if (!coord_count || !name_count) return false;
  float** coord = scratch_.hold(coord_);
  std::int32_t** name_index = scratch_.hold(name_index_);
  *coord = static_cast<float*>(malloc_Z_array(owner_, *coord_count, sizeof(float), "coord", nullptr));
  *name_index =
      static_cast<std::int32_t*>(calloc_Z_array(owner_, *name_count, sizeof(std::int32_t), "name_index", nullptr));
  // The lengths are set only once both arrays exist, so a failed first call leaves coord() and
  // name_index() as empty spans.
  if (coord_ == nullptr || name_index_ == nullptr) return false;
  coord_values_ = static_cast<std::size_t>(*coord_count);
  name_values_ = static_cast<std::size_t>(*name_count);
  return true;
}

std::optional<MoleculeAtoms> molecule_atoms(int handle) {
  const molecule_record* record = molecule_record_of(handle);
  if (record == nullptr || record->atom_number < 1) return std::nullopt;
  const auto xyz = field_values(molecule_fields::kCoordinates, *record, handle);
  if (!xyz) return std::nullopt;
  return MoleculeAtoms{record->atom_number, *xyz};
}

int mark_hydrogens(int handle, std::span<std::int32_t> flags) {
  const molecule_record* record = molecule_record_of(handle);
  if (record == nullptr) return 0;
  const auto names = stored_names(molecule_fields::kAtomNames, *record, handle);
  if (!names) return 0;
  int hydrogens = 0;
  std::size_t offset = 0;
  // Atoms past the end of the stored names count as heavy.
  for (std::size_t i = 0; i < flags.size() && offset < names->size(); ++i) {
    const char first = (*names)[offset];
    if (first == 'H' || first == 'h') {
      // Only ones are written, so the caller must pass flags that are already zero for heavy atoms
      // to read as 0.
      flags[i] = 1;
      ++hydrogens;
    }
    // Names lie end to end, each closed by a NUL. For "CA\0HB\0" the first NUL is at 2, so the
    // next name starts at 3 and its H is marked.
    const void* end = std::memchr(names->data() + offset, '\0', names->size() - offset);
    if (end == nullptr) break;
    offset = static_cast<std::size_t>(static_cast<const char*>(end) - names->data()) + 1;
  }
  return hydrogens;
}

Point3 included_mean(std::span<const float> xyz, std::span<const std::int32_t> left_out, int included) {
  double sum[3] = {0.0, 0.0, 0.0};
  // The number of flags sets the number of atoms read, so xyz must hold at least three floats for
  // each flag.
  for (std::size_t atom = 0; atom < left_out.size(); ++atom) {
    if (left_out[atom] != 0) continue;
    for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += xyz[3 * atom + axis];
  }
  const float inverse = 1.0f / static_cast<float>(included);
  return {static_cast<float>(sum[0] * inverse), static_cast<float>(sum[1] * inverse),
          static_cast<float>(sum[2] * inverse)};
}

}  // namespace vlt::toolkit
