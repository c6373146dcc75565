// The term's grid bounds on molecules of every size: sane uses pass, a
// small molecule on a hair-fine grid does not, and a grid without a spacing
// key is held to the same limit under the solver's default spacing.

#include "engine/pb_term/solver_grid_bounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pb_term/pb_term_settings.h"
#include "engine/pb_term/solver_molecule.h"
#include "engine/pb_term/toolkit_object.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace {

using vlt::engine::PbTermSettings;
using vlt::engine::SolverMolecule;

struct Atom {
  std::array<float, 3> position;
  int atomic_number;
};

SolverMolecule molecule(const std::vector<Atom>& atoms) {
  SolverMolecule m;
  m.count = static_cast<int>(atoms.size());
  for (const Atom& a : atoms) {
    m.xyz.insert(m.xyz.end(), a.position.begin(), a.position.end());
    m.radii.push_back(vlt::engine::solverRadius(a.atomic_number));
    m.charges.push_back(0.5F);
  }
  return m;
}

// side^3 united-atom ethanols 5 Angstrom apart, as the benchmark and the
// real-core cluster unit lay them out.
SolverMolecule ethanolCluster(int side) {
  const std::array<Atom, 4> shape = {{{{0.0F, 0.0F, 0.1F}, 6},
                                      {{1.54F, 0.0F, 0.0F}, 6},
                                      {{2.016638F, 1.348227F, 0.0F}, 8},
                                      {{2.961503F, 1.332229F, 0.05F}, 1}}};
  std::vector<Atom> atoms;
  for (int m = 0; m < side * side * side; ++m) {
    const std::array<int, 3> cell = {m % side, (m / side) % side, m / (side * side)};
    for (const Atom& a : shape) {
      Atom placed = a;
      for (std::size_t axis = 0; axis < 3; ++axis) placed.position[axis] += 5.0F * static_cast<float>(cell[axis]);
      atoms.push_back(placed);
    }
  }
  return molecule(atoms);
}

const std::vector<Atom> kWater = {{{0.0F, 0.0F, 0.0F}, 8}, {{0.9572F, 0.0F, 0.0F}, 1}, {{-0.24F, 0.927F, 0.0F}, 1}};

PbTermSettings spacingKey(double spacing) {
  PbTermSettings s;
  s.grid_spacing = spacing;
  s.grid_keyword = "QEL_GRIDSPACING";
  s.grid_key_value = spacing;
  return s;
}

class SolverGridBoundsTest : public ::testing::Test {
 protected:
  std::string fault(const SolverMolecule& m, const PbTermSettings& s) const {
    return vlt::engine::solverGridFault(m, s, quiet_.handle());
  }

  vlt::engine::ToolkitObject quiet_{vq_make_molecule, vq_delete_molecule};
};

TEST_F(SolverGridBoundsTest, TheBenchmarkClusterRunsAtAQuarterAngstrom) {
  // 256 atoms; the solver itself lays this cluster out on 113^3 nodes.
  const SolverMolecule cluster = ethanolCluster(4);
  EXPECT_EQ(vlt::engine::forcesGridNodes(cluster, 0.25F, quiet_.handle()),
            (std::array<std::int64_t, 3>{113, 113, 113}));
  EXPECT_EQ(fault(cluster, spacingKey(0.25)), "");
  EXPECT_EQ(fault(cluster, PbTermSettings{}), "");
  // Its hydroxyl hydrogens, 1 Angstrom, are the smallest atoms.
  EXPECT_EQ(fault(cluster, spacingKey(1.0)), "");
  EXPECT_EQ(fault(cluster, spacingKey(1.01)),
            " EXTRA1  --  QEL_GRIDSPACING 1.01 Gives a Grid Spacing of 1.01 Angstrom, Wider than the Smallest Atom "
            "Radius (1 Angstrom)");
}

TEST_F(SolverGridBoundsTest, AWaterMoleculeOnAHairFineGridIsRefused) {
  const SolverMolecule water = molecule(kWater);
  EXPECT_EQ(fault(water, spacingKey(0.1)), "");
  const std::string refused = fault(water, spacingKey(0.05));
  EXPECT_EQ(refused.rfind(" EXTRA1  --  QEL_GRIDSPACING 0.05 Needs ", 0), 0U) << refused;
}

TEST_F(SolverGridBoundsTest, TheDefaultSpacingIsHeldToTheSameLimit) {
  // Carbons 1.5 Angstrom apart along three edges of a cube of 120 Angstrom:
  // some 257^3 nodes at 0.5 Angstrom.
  std::vector<Atom> edges;
  for (int k = 0; k < 80; ++k) {
    const float t = 1.5F * static_cast<float>(k);
    edges.push_back({{t, 0.0F, 0.0F}, 6});
    edges.push_back({{120.0F, t, 0.0F}, 6});
    edges.push_back({{0.0F, 0.0F, t}, 6});
  }
  const std::string refused = fault(molecule(edges), PbTermSettings{});
  const std::string limit = "; the Limit is 8388608";
  EXPECT_EQ(refused.rfind(" EXTRA1  --  The Default Grid Spacing 0.5 Needs ", 0), 0U) << refused;
  EXPECT_EQ(refused.find(limit), refused.size() - limit.size()) << refused;
}

TEST_F(SolverGridBoundsTest, ASoluteWithoutRadiiHasNoGrid) {
  // The solver's layout would end the process on such a molecule.
  EXPECT_EQ(fault(molecule({{{0.0F, 0.0F, 0.0F}, 0}}), spacingKey(0.5)),
            " EXTRA1  --  No Atom of the Solute has a Radius to Lay Out the Solver's Grid");
}

}  // namespace
