// Hydrogens that can turn about a single bond: a charged hydrogen whose
// heavy atom has exactly one other bond, and that one single (hydroxyl and
// thiol hydrogens). Blocks 2 and 3 of the list give the axis it turns about.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/chemistry/atom_work_arrays.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

// Walks the bond list of a molecule and keeps each bond whose hydrogen qualifies as a rotor.
// Charges, elements and bonds are first copied out of the molecule into a MoleculeCopy, then
// rotor_of tests one bond at a time against that copy. The hits go back to the caller as one int
// array of three equal blocks. rotor_of indexes the charges and elements by atom number, so it
// depends on bonds_of having replaced numbers outside 0 to n - 1 by -1.
constexpr int kManyRotatable = 20;

struct Bond {
  int a;
  int b;
  int order;
};

struct Rotor {
  int hydrogen;
  int heavy;
  int third;
};

struct MoleculeCopy {
  std::vector<float> charges;
  std::vector<char> elements;
  std::vector<Bond> bonds;
};

// Any failure gives an empty list, which the caller cannot tell from a molecule without bonds:
// either way no rotor is found. Bad bonds are overwritten rather than erased, so positions in the
// list still match the stored order.
std::vector<Bond> bonds_of(int n, int handle) {
  int count = 0;
  if (vq_get_molecule_bond_number(&count, handle) != 1 || count <= 0) return {};
  std::vector<std::int32_t> triples(3 * static_cast<std::size_t>(count));
  if (vq_get_molecule_bonds(triples.data(), handle) != 1) return {};
  std::vector<Bond> bonds;
  for (std::size_t k = 0; k < triples.size(); k += 3) bonds.push_back({triples[k], triples[k + 1], triples[k + 2]});
  // A stored atom number outside the molecule names no atom.
  for (Bond& bond : bonds)
    if (bond.a < 0 || bond.a >= n || bond.b < 0 || bond.b >= n) bond = {-1, -1, bond.order};
  return bonds;
}

std::optional<std::vector<char>> elements_of(int n, int handle) {
  if (vq_has_molecule_element(handle) != 1 && assign_elements_from_names(handle) != 1) return std::nullopt;
  std::vector<char> codes(static_cast<std::size_t>(n));
  if (vq_get_molecule_element(codes.data(), handle) != 1) return std::nullopt;
  return codes;
}

// The test for -1 must come first, as it would otherwise index before the start of elements.
bool is_hydrogen(const MoleculeCopy& molecule, int atom) {
  return atom >= 0 && molecule.elements[static_cast<std::size_t>(atom)] == 'H';
}

// The rotor of bond k, when its hydrogen qualifies.
std::optional<Rotor> rotor_of(const MoleculeCopy& molecule, std::size_t k) {
  const Bond& bond = molecule.bonds[k];
  if (!is_hydrogen(molecule, bond.a) && !is_hydrogen(molecule, bond.b)) return std::nullopt;
  const int hydrogen = is_hydrogen(molecule, bond.b) ? bond.b : bond.a;
  const int heavy = hydrogen == bond.b ? bond.a : bond.b;
  if (molecule.charges[static_cast<std::size_t>(hydrogen)] == 0.0f) return std::nullopt;
  // weight adds 1 for each other single bond at the heavy atom and 2 for a bond of any other
  // order, so only one lone single bond gives 1. In C-O-H the C-O bond gives 1 and the hydrogen
  // passes; an NH2 nitrogen bound to a carbon gets 1 + 1 = 2 and fails.
  int weight = 0;
  int third = -1;
  for (std::size_t m = 0; m < molecule.bonds.size(); ++m) {
    const Bond& other = molecule.bonds[m];
    if (m == k) continue;
    const int ends = (other.a == heavy ? 1 : 0) + (other.b == heavy ? 1 : 0);
    if (ends == 0) continue;
    weight += ends * (other.order == 1 ? 1 : 2);
    // Later bonds overwrite third, which does no harm: it is used only when weight is 1, and then
    // a single bond has set it.
    third = other.a == heavy ? other.b : other.a;
  }
  if (weight != 1) return std::nullopt;
  return Rotor{hydrogen, heavy, third};
}

void print_bonds(const std::vector<Bond>& bonds) {
  std::printf("Warning: more than 20 rotatable hydrogens!\n");
  for (std::size_t k = 0; k < bonds.size(); ++k)
    std::printf("%d: %d %d %d\n", static_cast<int>(k), bonds[k].a, bonds[k].b, bonds[k].order);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// *list is handed to malloc_Z_array as the earlier array, so the caller must initialise it before
// the first call. When 0 is returned the pointer in *list has not been changed.
int find_rotatable_hydrogens(int** list, int handle) {
  int n = 0;
  if (list == nullptr || vq_get_molecule_atom_number(&n, handle) != 1 || n <= 0) return 0;
  tk::MoleculeCopy molecule;
  molecule.charges.resize(static_cast<std::size_t>(n));
  if (vq_has_molecule_charges(handle) != 1 || vq_get_molecule_charges(molecule.charges.data(), handle) != 1) {
    std::printf("will not find rotatable hydrogens that have no charge!\n");
    return 0;
  }
  auto elements = tk::elements_of(n, handle);
  if (!elements) return 0;
  molecule.elements = std::move(*elements);
  molecule.bonds = tk::bonds_of(n, handle);
  std::vector<tk::Rotor> rotors;
  for (std::size_t k = 0; k < molecule.bonds.size(); ++k)
    if (const auto rotor = tk::rotor_of(molecule, k)) rotors.push_back(*rotor);
  if (rotors.empty()) return 0;
  const int count = static_cast<int>(rotors.size());
  auto* blocks = static_cast<int*>(malloc_Z_array(handle, 3 * count, sizeof(int), "rhlist", *list));
  if (blocks == nullptr) return 0;
  // With count = 2 the array reads h0 h1, heavy0 heavy1, third0 third1, so the heavy atom of rotor
  // 1 is at index 2 + 1 = 3. make_rotor_positions reads the same layout.
  for (int r = 0; r < count; ++r) {
    blocks[r] = rotors[static_cast<std::size_t>(r)].hydrogen;
    blocks[count + r] = rotors[static_cast<std::size_t>(r)].heavy;
    blocks[2 * count + r] = rotors[static_cast<std::size_t>(r)].third;
  }
  *list = blocks;
  if (count > tk::kManyRotatable) tk::print_bonds(molecule.bonds);
  return count;
}
