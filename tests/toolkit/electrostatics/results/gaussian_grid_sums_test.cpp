#include "toolkit/electrostatics/results/gaussian_grid_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/atom_records.h"
#include "tests/support/printed.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"

namespace {

namespace tk = vlt::toolkit;
using vlt_test::atom_at;

constexpr int kN = 21;
constexpr float kH = 0.4F;
constexpr std::size_t kNodes = static_cast<std::size_t>(kN) * kN * kN;

plain_grid grid_of(std::vector<float>& values) {
  plain_grid g;
  g.values = values.data();
  g.nx = g.ny = g.nz = kN;
  g.spacing = kH;
  g.inverse_spacing = 1.0F / kH;
  return g;
}

class GaussianGridSumsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    qel_ = vq_make_qel();
    quantity_.resize(kNodes);
    for (std::size_t n = 0; n < kNodes; ++n) quantity_[n] = 1.0F + 0.001F * static_cast<float>(n % 97);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }

  // The sum of the atoms' Gaussians on the grid, as the dielectric set-up makes it.
  std::vector<float> gaussian_sum(std::vector<pdb_atom_record>& atoms) {
    std::vector<float> map(kNodes, 0.0F);
    grid_gaussian_map(qel_, static_cast<int>(atoms.size()), atoms.data(), widths_.data(), prefactors_.data(), kCut,
                      tk::kGaussianSum, grid_of(map), nullptr);
    return map;
  }

  std::vector<float> shares(const std::vector<pdb_atom_record>& atoms, std::vector<float>& divisor,
                            std::vector<float>& quantity) {
    std::vector<float> out(atoms.size(), 7.0F);
    std::vector<float> unused(kNodes, 0.0F);
    gaussian_grid_to_atoms(qel_, static_cast<int>(atoms.size()), atoms.data(), widths_.data(), prefactors_.data(),
                           kCut, kShareQuantity, grid_of(unused), grid_of(divisor), grid_of(quantity), out.data());
    return out;
  }

  static constexpr float kCut = 0.001F;
  int qel_ = 0;
  std::vector<float> quantity_;
  std::vector<float> widths_{0.9F, 0.6F};
  std::vector<float> prefactors_{1.0F, 1.5F};
};

// Divided by its own Gaussian, one atom takes the whole quantity of every
// node it reaches.
TEST_F(GaussianGridSumsTest, OneAtomTakesTheQuantityOverItsReach) {
  std::vector<pdb_atom_record> atoms{atom_at(0.13F, -0.07F, 0.21F)};
  std::vector<float> divisor = gaussian_sum(atoms);
  double expected = 0.0;
  int reached = 0;
  for (std::size_t n = 0; n < kNodes; ++n) {
    if (divisor[n] > 0.0F) {
      expected += quantity_[n];
      ++reached;
    }
  }
  // The reach sqrt(ln(1000) / 0.9) = 2.77 A is about 7 steps: a ball of
  // some 1400 nodes.
  EXPECT_GT(reached, 1000);
  EXPECT_LT(reached, 2000);
  const std::vector<float> out = shares(atoms, divisor, quantity_);
  EXPECT_NEAR(out[0], expected, 1e-5 * expected);
}

// Two atoms share a node in proportion to their Gaussians there, and their
// shares of the whole grid add up to the quantity they reach.
TEST_F(GaussianGridSumsTest, TwoAtomsShareInProportion) {
  std::vector<pdb_atom_record> atoms{atom_at(-0.5F, 0.1F, 0.0F), atom_at(0.6F, -0.2F, 0.3F)};
  std::vector<float> divisor = gaussian_sum(atoms);

  std::vector<float> one_node(kNodes, 0.0F);
  const int i = 11, j = 10, k = 10;  // node at (0.4, 0, 0)
  one_node[static_cast<std::size_t>(i + kN * (j + kN * k))] = 2.0F;
  const std::vector<float> split = shares(atoms, divisor, one_node);
  const double g0 = 1.0 * std::exp(-0.9 * (0.9 * 0.9 + 0.1 * 0.1));
  const double g1 = 1.5 * std::exp(-0.6 * (0.2 * 0.2 + 0.2 * 0.2 + 0.3 * 0.3));
  EXPECT_NEAR(split[0], 2.0 * g0 / (g0 + g1), 1e-5);
  EXPECT_NEAR(split[1], 2.0 * g1 / (g0 + g1), 1e-5);

  double reached = 0.0;
  for (std::size_t n = 0; n < kNodes; ++n)
    if (divisor[n] > 0.0F) reached += quantity_[n];
  const std::vector<float> out = shares(atoms, divisor, quantity_);
  EXPECT_NEAR(static_cast<double>(out[0]) + out[1], reached, 1e-5 * reached);
}

TEST_F(GaussianGridSumsTest, EdgesAndRefusals) {
  // Beyond its reach of every face: skipped, its output set to 0. A zero
  // divisor gives nothing rather than a division by zero.
  std::vector<pdb_atom_record> atoms{atom_at(9.0F, 0.0F, 0.0F), atom_at(0.0F, 0.0F, 0.0F)};
  std::vector<float> zeros(kNodes, 0.0F);
  const std::vector<float> out = shares(atoms, zeros, quantity_);
  EXPECT_EQ(out, std::vector<float>(2, 0.0F));

  // Kind 4 with no atoms: 1 - 1 everywhere.
  std::vector<float> map(kNodes, 5.0F);
  std::vector<float> none;
  gaussian_grid_to_atoms(qel_, 0, nullptr, nullptr, nullptr, kCut, kPaintProduct, grid_of(map), grid_of(none),
                         grid_of(none), nullptr);
  EXPECT_EQ(map, std::vector<float>(kNodes, 0.0F));

  vq_set_verbosity("standard", qel_);
  const int errors = error_count();
  std::vector<float> kept(2, 3.0F);
  const std::string text = vlt_test::printed([&] {
    gaussian_grid_to_atoms(qel_, 2, atoms.data(), widths_.data(), prefactors_.data(), kCut, kShareQuantity,
                           grid_of(map), grid_of(zeros), plain_grid{}, kept.data());
  });
  EXPECT_EQ(text, "Calculating Sum of Gaussians\n");
  EXPECT_EQ(error_count(), errors + 1);
  EXPECT_EQ(kept, std::vector<float>(2, 3.0F));
  atoms[1].x = NAN;
  gaussian_grid_to_atoms(qel_, 2, atoms.data(), widths_.data(), prefactors_.data(), kCut, kShareQuantity,
                         grid_of(map), grid_of(zeros), grid_of(quantity_), kept.data());
  EXPECT_EQ(error_count(), errors + 2);
  EXPECT_EQ(kept, std::vector<float>(2, 3.0F));
  EXPECT_EQ(get_named_array("g_rad", qel_), nullptr);
  EXPECT_EQ(get_named_array("isqrt", qel_), nullptr);
}

// The sum map of kind 6 with its x derivative per grid step: the block is
// the map's slope along x at the node (minus its change as the atom moves,
// times h), and the product of one Gaussian is the Gaussian itself.
TEST_F(GaussianGridSumsTest, DerivativeBlocksFollowTheAtom) {
  std::vector<pdb_atom_record> atoms{atom_at(0.11F, 0.05F, -0.03F)};
  std::vector<float> map(4 * kNodes, 0.0F);
  std::vector<float> none;
  gaussian_grid_to_atoms(qel_, 1, atoms.data(), widths_.data(), prefactors_.data(), kCut, kPaintSumDerivatives,
                         grid_of(map), grid_of(none), grid_of(none), nullptr);
  std::vector<float> product(4 * kNodes, 0.0F);
  gaussian_grid_to_atoms(qel_, 1, atoms.data(), widths_.data(), prefactors_.data(), kCut, kPaintProductDerivatives,
                         grid_of(product), grid_of(none), grid_of(none), nullptr);
  const float step = 1e-3F;
  const std::size_t node = 12 + kN * (10 + kN * 11);  // (0.8, 0, 0.4)
  const auto gaussian = [&](float x) {
    const double dx = 0.8 - x, dy = 0.0 - 0.05, dz = 0.4 + 0.03;
    return std::exp(-0.9 * (dx * dx + dy * dy + dz * dz));
  };
  const double moved = (gaussian(0.11F + step) - gaussian(0.11F - step)) / (2.0 * step) * kH;
  EXPECT_NEAR(map[node], gaussian(0.11F), 1e-6);
  EXPECT_NEAR(map[node + kNodes], -moved, 1e-4);
  EXPECT_NEAR(product[node], map[node], 1e-6);
  EXPECT_NEAR(product[node + kNodes], map[node + kNodes], 1e-6);
}

}  // namespace
