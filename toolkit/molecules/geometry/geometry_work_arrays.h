#pragma once
// What the molecule geometry operations share: their work arrays, named
// arrays of one molecule's table that go when the operation ends, the
// hydrogen marks taken from atom names, and the mean of the atoms a fit or
// an axis counts.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/molecules/object/table_scratch.h"

namespace vlt::toolkit {

using Point3 = std::array<float, 3>;

class GeometryWork {
 public:
  explicit GeometryWork(int owner) : owner_(owner) {}
  // "coord" for `sets` copies of 3 * atoms floats and a zero-filled
  // "name_index" of one int per atom. False when the table refuses them.
  bool allocate(int atoms, int sets);
  std::span<float> coord() const { return {coord_, coord_values_}; }
  std::span<std::int32_t> name_index() const { return {name_index_, name_values_}; }

 private:
  int owner_;
  float* coord_ = nullptr;
  std::int32_t* name_index_ = nullptr;
  std::size_t coord_values_ = 0;
  std::size_t name_values_ = 0;
  // Declared last so that it frees the arrays while the slots still exist.
  TableScratch scratch_{owner_};
};

// The molecule's atom count and current coordinate set; nullopt without atoms
// or coordinates (also for a handle that names no molecule).
struct MoleculeAtoms {
  int n = 0;
  std::span<const float> xyz;
};
std::optional<MoleculeAtoms> molecule_atoms(int handle);

// Sets flags[i] to 1 for each atom whose name begins with H or h and
// returns how many; 0 when the molecule has no names.
int mark_hydrogens(int handle, std::span<std::int32_t> flags);

// The mean of the atoms whose flag is 0 (there are `included` of them, at
// least one): sums in double, times the single-precision 1 / included.
Point3 included_mean(std::span<const float> xyz, std::span<const std::int32_t> left_out, int included);

}  // namespace vlt::toolkit
