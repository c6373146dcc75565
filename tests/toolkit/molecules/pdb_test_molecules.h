#pragma once
// Small molecules and PDB texts for the PDB record, reader and writer tests.

#include <string>
#include <vector>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt_test {

struct TestAtom {
  std::string name;
  std::string residue;
  std::string chain;
  int serial;
  int residue_number;
  float x, y, z;
  float radius;
  float charge;
};

// Three residues in two chains; the last residue name is one character.
inline std::vector<TestAtom> three_residues() {
  return {
      {"N", "ALA", "A", 1, 1, 11.104f, 6.134f, -6.504f, 1.65f, -0.3f},
      {"CA", "ALA", "A", 2, 1, 11.639f, 6.071f, -5.147f, 1.7f, 0.1f},
      {"N", "GLY", "A", 3, 2, -9.5f, 0.25f, 100.125f, 1.65f, -0.45f},
      {"HD21", "GLY", "A", 4, 2, 0.0f, -0.001f, 999.999f, 1.0f, 0.25f},
      {"OXT", "K", "B", 5, 3, -999.999f, 12.5f, 3.75f, 1.6f, -0.8f},
  };
}

inline std::string packed(const std::vector<TestAtom>& atoms, std::string TestAtom::*field) {
  std::string names;
  for (const TestAtom& atom : atoms) names += atom.*field + '\0';
  return names;
}

// A molecule holding the atoms; radii and charges only when asked for.
inline int make_test_molecule(const std::vector<TestAtom>& atoms, bool with_values) {
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), molecule);
  std::vector<float> xyz, radii, charges;
  std::vector<int> serials, residues;
  for (const TestAtom& atom : atoms) {
    xyz.insert(xyz.end(), {atom.x, atom.y, atom.z});
    radii.push_back(atom.radius);
    charges.push_back(atom.charge);
    serials.push_back(atom.serial);
    residues.push_back(atom.residue_number);
  }
  vq_set_molecule_coordinates(xyz.data(), molecule);
  vq_set_molecule_atom_names(packed(atoms, &TestAtom::name).c_str(), molecule);
  vq_set_molecule_residue_names(packed(atoms, &TestAtom::residue).c_str(), molecule);
  vq_set_molecule_chain_names(packed(atoms, &TestAtom::chain).c_str(), molecule);
  vq_set_molecule_sequence_number(serials.data(), molecule);
  vq_set_molecule_residue_number(residues.data(), molecule);
  if (with_values) {
    vq_set_molecule_radii(radii.data(), molecule);
    vq_set_molecule_charges(charges.data(), molecule);
  }
  return molecule;
}

// The field's text with trailing blanks cut (readers keep the columns'
// blanks).
template <std::size_t N>
std::string trimmed(const char (&field)[N]) {
  std::string text(vlt::toolkit::field_text(field));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline pdb_atom_record record_named(const char* atom_name) {
  pdb_atom_record record{};
  vlt::toolkit::set_field(record.atom_name, atom_name);
  return record;
}

}  // namespace vlt_test
