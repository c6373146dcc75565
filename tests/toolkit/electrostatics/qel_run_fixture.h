#pragma once
// What the run-entry and command tests share: a clean toolkit per test, a
// QEL object that prints at the standard level, and small molecules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace qel_testing {

class QelRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_electrostatics_state();
    qel_ = vq_make_qel();
    vq_set_verbosity("standard", qel_);
  }
  void TearDown() override { vlt::toolkit::reset_electrostatics_state(); }

  // Entries of the QEL object's memory table.
  int table_entries() const {
    const vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(qel_);
    return table == nullptr ? -1 : table->length();
  }

  int qel_ = 0;
};

struct test_atom {
  float x, y, z, radius, charge;
};

// A molecule of the given atoms; radii and charges only when asked for.
inline int make_molecule(const std::vector<test_atom>& atoms, bool with_radii = true, bool with_charges = true) {
  const int h = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), h);
  std::vector<float> xyz;
  std::vector<float> radii;
  std::vector<float> charges;
  for (const test_atom& a : atoms) {
    xyz.insert(xyz.end(), {a.x, a.y, a.z});
    radii.push_back(a.radius);
    charges.push_back(a.charge);
  }
  vq_set_molecule_coordinates(xyz.data(), h);
  if (with_radii) vq_set_molecule_radii(radii.data(), h);
  if (with_charges) vq_set_molecule_charges(charges.data(), h);
  return h;
}

inline int two_atom_molecule() { return make_molecule({{0, 0, 0, 1.5F, 0.5F}, {4, 0, 0, 2.0F, -0.5F}}); }

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace qel_testing
