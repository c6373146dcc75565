#pragma once
// What the tests of the molecular file readers share: a clean state, a
// scratch directory for the files they write, and an owner molecule whose
// memory table receives what a reader hands back.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace molecule_testing {

class MoleculeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_molecules_state();
    ASSERT_TRUE(dir_.ok());
    owner_ = vq_make_molecule();
    vq_set_verbosity("standard", owner_);
  }
  void TearDown() override { vlt::toolkit::reset_molecules_state(); }

  std::string file(const std::string& name, const std::string& text) {
    const std::string path = dir_ / name;
    vlt_test::writeFile(path, text);
    return path;
  }
  static int entries(int handle) { return vlt::toolkit::table_of(handle)->length(); }

  vlt_test::TempDir dir_;
  int owner_ = 0;
};

}  // namespace molecule_testing
