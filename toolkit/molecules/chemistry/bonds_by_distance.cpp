// Covalent bonds from interatomic distances and radii: two atoms bond when
// they are closer than half their radii sum plus 0.1 Angstrom.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/kd_tree/kd_tree.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/chemistry/atom_work_arrays.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

// Above this many atoms the partners come from a k-d tree, and only within
// kSearchRadius.
constexpr int kAllPairsAtoms = 100;
constexpr float kSearchRadius = 2.0f;
constexpr int kTooManyBonds = 6;
constexpr int kBondWords = 3;

bool bonded(const float* a, const float* b, float ra, float rb) {
  const auto reach = static_cast<float>((static_cast<double>(ra) + rb + 0.2) * 0.5);
  const float dx = a[0] - b[0];
  const float dy = a[1] - b[1];
  const float dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz < reach * reach;
}

const float* position(const float* xyz, int atom) { return xyz + std::ptrdiff_t{3} * atom; }

// The "temp_bonds" array of the molecule, its room counted in whole bonds.
class TempBonds {
 public:
  TempBonds(int handle, int room) : handle_(handle), room_(std::max(room, 1)) {
    data_ = static_cast<std::int32_t*>(malloc_Z_array(handle_, words(room_), sizeof(std::int32_t), kName, nullptr));
  }
  TempBonds(const TempBonds&) = delete;
  TempBonds& operator=(const TempBonds&) = delete;
  ~TempBonds() {
    if (data_ != nullptr) free_Z_array(handle_, data_);
  }

  void append(int a, int b) {
    if (count_ == room_) grow();
    std::int32_t* triple = data_ + std::ptrdiff_t{kBondWords} * count_;
    triple[0] = a;
    triple[1] = b;
    triple[2] = 1;
    ++count_;
  }
  int count() const { return count_; }
  const std::int32_t* data() const { return data_; }

 private:
  static constexpr const char* kName = "temp_bonds";
  // A table's counts are 32-bit; a request past them ends the process as an
  // allocation failure does.
  static int words(std::int64_t bonds) { return static_cast<int>(std::min<std::int64_t>(bonds * kBondWords, INT_MAX)); }
  void grow() {
    room_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{2} * room_, INT_MAX / kBondWords));
    data_ = static_cast<std::int32_t*>(realloc_Z_array(handle_, words(room_), sizeof(std::int32_t), kName, data_));
  }

  int handle_;
  int room_;
  int count_ = 0;
  std::int32_t* data_ = nullptr;
};

// Atom i's partners among the lower-numbered atoms, higher index first.
// The number of atoms that gained a sixth such bond.
int find_bonds(const float* xyz, const float* radii, int n, TempBonds& bonds) {
  kd_tree tree{};
  const bool use_tree = n > kAllPairsAtoms;
  if (use_tree) {
    make_kd_tree(&tree, n, 3);
    kd_tree_insert(xyz, 0, n, &tree);
  }
  int too_many = 0;
  for (int i = 0; i < n; ++i) {
    const int candidates = use_tree ? kd_tree_query(position(xyz, i), kSearchRadius, &tree, i) : i;
    int found = 0;
    for (int c = 0; c < candidates; ++c) {
      const int j = use_tree ? tree.result_indices[c] : c;
      if (!bonded(position(xyz, i), position(xyz, j), radii[i], radii[j])) continue;
      bonds.append(i, j);
      if (++found == kTooManyBonds) ++too_many;
    }
  }
  if (use_tree) free_kd_tree(&tree);
  return too_many;
}

void store_bonds(int count, const std::int32_t* triples, int handle) {
  vq_set_molecule_bond_number(count, handle);
  if (count > 0) vq_set_molecule_bonds(triples, handle);
}

// Radius for the bond test from the first two characters of an atom name.
float default_radius(char first, char second) {
  if (second == 'L' || second == 'l') first = 'L';
  switch (first) {
    case 'B': case 'b': return 2.1f;
    case 'C': case 'c': return 1.7f;
    case 'F': case 'f': return 1.35f;
    case 'H': case 'h': return 1.0f;
    case 'L': case 'l': return 1.8f;
    case 'N': case 'n': return 1.65f;
    case 'O': case 'o': return 1.6f;
    default: return 1.9f;
  }
}

std::vector<float> default_radii(int n, int handle) {
  std::vector<float> radii(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    char name[2] = {};
    vq_get_molecule_atom_name(name, i, sizeof name, handle);
    radii[static_cast<std::size_t>(i)] = default_radius(name[0], name[0] == '\0' ? '\0' : name[1]);
  }
  return radii;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void assign_bonds_by_distance(int handle) {
  float* radii = nullptr;
  float* xyz = nullptr;
  int n = 0;
  if (get_temp_coordinates_and_radii(&radii, &xyz, &n, handle) != 1) {
    std::printf("failed to get radii and coordinates!!\n");
    return;
  }
  {
    tk::TempBonds bonds(handle, 2 * n);
    const int too_many = tk::find_bonds(xyz, radii, n, bonds);
    tk::store_bonds(bonds.count(), bonds.data(), handle);
    if (too_many > 0) std::printf("%d atoms had too many bonds!\n", too_many);
  }
  free_Z_array(handle, xyz);
  free_Z_array(handle, radii);
}

// The work copies live outside the molecule's table: the molecule's own
// radii and bonds are the named arrays "radii" and "bonds", and a work array
// of the same name would be taken for the molecule's field.
int assign_bonds_with_default_radii(int handle) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1 || n <= 0) return 0;
  std::vector<float> xyz(3 * static_cast<std::size_t>(n));
  if (vq_get_molecule_coordinates(xyz.data(), handle) != 1) return 0;
  const std::vector<float> radii = tk::default_radii(n, handle);
  std::vector<std::int32_t> bonds;
  bonds.reserve(6 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (tk::bonded(tk::position(xyz.data(), i), tk::position(xyz.data(), j), radii[static_cast<std::size_t>(i)],
                     radii[static_cast<std::size_t>(j)]))
        bonds.insert(bonds.end(), {i, j, 1});
  tk::store_bonds(static_cast<int>(bonds.size() / tk::kBondWords), bonds.data(), handle);
  return 1;
}
