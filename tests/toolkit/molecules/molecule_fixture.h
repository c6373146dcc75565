#pragma once
// What the molecule tests share: a clean state per test, the number of live
// memory tables, and a small molecule whose every field is set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace molecule_testing {

class MoleculeTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_molecules_state(); }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  static int table_count() { return static_cast<int>(vlt::toolkit::foundation_state().memory_tables.tables.size()); }
  static int molecule_count() { return object_type_count(vlt::toolkit::kMoleculeTag); }

  // vq_printf with handle 0 prints at the level of the previous call: one
  // call through a molecule set to "standard" makes that level 1.
  static void print_standard(int handle) {
    vq_set_verbosity("standard", handle);
    vq_printf(handle, "%s", "");
  }
};

// Five atoms in two coordinate sets, with every per-atom field, a name, a
// file name, two bonds and a transform. Atom i has x = 10 set + i in set
// `set` (0-based) and radius 1 + i.
inline int five_atom_molecule() {
  const int h = vq_make_molecule();
  vq_set_molecule_name("penta", h);
  vq_set_molecule_file_name("penta.pdb", h);
  vq_set_molecule_spare_int(42, h);
  vq_set_molecule_atom_number(5, h);
  vq_set_molecule_conformation_count(2, h);
  for (int set = 0; set < 2; ++set) {
    std::vector<float> xyz;
    for (int i = 0; i < 5; ++i) xyz.insert(xyz.end(), {10.0f * set + i, 0.5f * i, -1.0f * i});
    vq_select_molecule_conformation(set, h);
    vq_set_molecule_coordinates(xyz.data(), h);
  }
  vq_select_molecule_conformation(0, h);
  const float radii[5] = {1, 2, 3, 4, 5};
  const float charges[5] = {-1, 0.5f, 0, 0.25f, 1};
  const int types[5] = {11, 12, 13, 14, 15};
  const int serials[5] = {101, 102, 103, 104, 105};
  const int residues[5] = {7, 7, 8, 8, 9};
  const char elements[5] = {'N', 'C', 'C', 'O', 'S'};
  const int bonds[6] = {0, 1, 1, 1, 2, 2};
  const float transform[7] = {1, 0, 0, 0, 1, 2, 3};
  vq_set_molecule_radii(radii, h);
  vq_set_molecule_charges(charges, h);
  vq_set_molecule_atom_type(types, h);
  vq_set_molecule_sequence_number(serials, h);
  vq_set_molecule_residue_number(residues, h);
  vq_set_molecule_element(elements, h);
  vq_set_molecule_atom_names(std::string("N\0CA\0CB\0O\0SG\0", 13).c_str(), h);
  vq_set_molecule_residue_names(std::string("ALA\0ALA\0GLY\0GLY\0CYS\0", 20).c_str(), h);
  vq_set_molecule_chain_names(std::string("A\0A\0A\0B\0B\0", 10).c_str(), h);
  vq_set_molecule_bond_number(2, h);
  vq_set_molecule_bonds(bonds, h);
  vq_set_molecule_transform(transform, h);
  return h;
}

template <class T>
std::vector<T> read_all(int (*get)(T*, int), int length, int handle) {
  std::vector<T> values(static_cast<std::size_t>(length));
  EXPECT_EQ(get(values.data(), handle), 1);
  return values;
}

inline std::vector<std::string> names_of(int (*get)(char*, int, int, int), int n, int handle) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char buffer[16] = {};
    EXPECT_EQ(get(buffer, i, sizeof buffer, handle), 1);
    names.emplace_back(buffer);
  }
  return names;
}

}  // namespace molecule_testing
