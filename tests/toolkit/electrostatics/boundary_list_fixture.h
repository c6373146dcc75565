#pragma once
// What the boundary-list tests share: a QEL object for the memory table, a
// 7^3 grid of spacing 0.5 about (1, -2, 3) and a boundary list on it, to
// which a test adds entries node by node.

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/plain/plain_grid.h"

namespace qel_testing {

inline constexpr int kBoundaryGridNodes = 7;  // nodes per axis

inline int boundary_grid_node(int i, int j, int k) {
  return i + kBoundaryGridNodes * (j + kBoundaryGridNodes * k);
}

class BoundaryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_electrostatics_state();
    qel_ = vq_make_qel();
    vq_set_verbosity("standard", qel_);
    const int n = kBoundaryGridNodes;
    values_.assign(n * n * n, 0.0F);
    grid_.values = values_.data();
    grid_.nx = grid_.ny = grid_.nz = n;
    grid_.spacing = 0.5F;
    grid_.inverse_spacing = 2.0F;
    grid_.centre[0] = 1.0F;
    grid_.centre[1] = -2.0F;
    grid_.centre[2] = 3.0F;
    boundary_.nx = boundary_.ny = boundary_.nz = n;
    boundary_.inner_dielectric = 2.0F;
    boundary_.outer_dielectric = 80.0F;
  }
  void TearDown() override { vlt::toolkit::reset_electrostatics_state(); }

  void add_boundary(int index) {
    boundary_entry e;
    e.index = index;
    entries_.push_back(e);
    boundary_.entries = entries_.data();
    boundary_.count = static_cast<int>(entries_.size());
  }

  int qel_ = 0;
  std::vector<float> values_;
  plain_grid grid_;
  std::vector<boundary_entry> entries_;
  dielectric_boundary_list boundary_;
};

}  // namespace qel_testing
