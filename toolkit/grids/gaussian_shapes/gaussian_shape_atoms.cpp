/*
 * Fills a ShapeAtoms from a molecule handle through pairs of length and get accessors, deriving
 * radii, elements or bonds where the molecule lacks them. read_shape_atoms runs the stages in
 * order, since the atom count sizes the later checks. Coordinates, radii and requested elements
 * are mandatory, while missing bonds merely leave the list empty. shape_atom_qualifies then
 * filters single atoms of the filled result.
 */
#include "toolkit/grids/gaussian_shapes/gaussian_shape_atoms.h"

#include <cstddef>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/chemistry/atom_work_arrays.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

// Reads a per-atom field into values, refusing one shorter than wanted.
template <class T>
bool read_field(int (*length)(int), int (*get)(T*, int), std::size_t wanted, int molecule, std::vector<T>& values) {
  // The getter is given room for the whole stored field, which may exceed wanted, and the surplus
  // is cut afterwards. With 12 stored and 9 wanted, 12 are read and 9 kept.
  const int stored = length(molecule);
  if (stored < 0 || static_cast<std::size_t>(stored) < wanted) return false;
  values.assign(static_cast<std::size_t>(stored), T{});
  if (get(values.data(), molecule) != 1) return false;
  values.resize(wanted);
  return true;
}

bool read_elements(int molecule, ShapeAtoms& atoms) {
  if (vq_has_molecule_element(molecule) != 1) assign_elements_from_names(molecule);
  // Presence is tested again because deriving the codes from the names can fail.
  if (vq_has_molecule_element(molecule) == 1 &&
      read_field(vq_get_molecule_element_length, vq_get_molecule_element, static_cast<std::size_t>(atoms.count),
                 molecule, atoms.elements))
    return true;
  warning_printf("%s", "no element list could be made, cant distinquish hydrogens");
  return false;
}

void read_bonds(int molecule, ShapeAtoms& atoms) {
  if (vq_has_molecule_bonds(molecule) != 1) assign_bonds_by_distance(molecule);
  int bond_count = 0;
  std::vector<int> triples;
  if (vq_get_molecule_bond_number(&bond_count, molecule) != 1 || bond_count < 1 ||
      !read_field(vq_get_molecule_bonds_length, vq_get_molecule_bonds, 3 * static_cast<std::size_t>(bond_count),
                  molecule, triples))
    return;
  // Bonds are stored as triples whose third value is skipped here, so {0, 1, 2} adds the pair 0,
  // 1.
  for (std::size_t b = 0; b < triples.size(); b += 3) {
    const int i = triples[b];
    const int j = triples[b + 1];
    // A pair naming no atom of this molecule is not a bond to model.
    if (i < 0 || j < 0 || i >= atoms.count || j >= atoms.count || i == j) continue;
    atoms.bonds.push_back(i);
    atoms.bonds.push_back(j);
  }
}

}  // namespace

int read_shape_atoms(int molecule, bool with_elements, bool with_bonds, ShapeAtoms& atoms) {
  // Clearing first keeps arrays of an earlier molecule out. After a return of 0 the struct may be
  // partly filled.
  atoms = ShapeAtoms{};
  if (vq_get_molecule_atom_number(&atoms.count, molecule) != 1 || atoms.count < 1) return 0;
  const auto n = static_cast<std::size_t>(atoms.count);
  if (vq_has_molecule_coordinates(molecule) != 1 ||
      !read_field(vq_get_molecule_coordinates_length, vq_get_molecule_coordinates, 3 * n, molecule,
                  atoms.coordinates))
    return 0;
  if (vq_has_molecule_radii(molecule) != 1) assign_radii_by_element(molecule);
  if (vq_has_molecule_radii(molecule) != 1 ||
      !read_field(vq_get_molecule_radii_length, vq_get_molecule_radii, n, molecule, atoms.radii))
    return 0;
  if (with_elements && !read_elements(molecule, atoms)) return 0;
  if (with_bonds) read_bonds(molecule, atoms);
  return 1;
}

// Dropping hydrogens requires atoms read with elements, since that array is otherwise empty, and i
// must lie in 0 to count - 1. The negated comparison also rejects a NaN radius.
bool shape_atom_qualifies(const ShapeAtoms& atoms, int i, bool drop_hydrogens) {
  const auto at = static_cast<std::size_t>(i);
  // A radius of 0 or less stands for no volume (and no finite exponent).
  if (!(atoms.radii[at] > 0.0F)) return false;
  return !drop_hydrogens || atoms.elements[at] != 'H';
}

}  // namespace vlt::toolkit
