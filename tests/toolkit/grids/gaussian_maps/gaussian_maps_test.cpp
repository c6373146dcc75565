/*
 * Checks the Gaussian maps, the spreading of values in spheres and the molecule masks against
 * closed forms computed here in double precision. Most map tests build a grid between guard words
 * and a set of Gaussians, run one kind through the fixture's map(), then walk the nodes and
 * compare each with the directly evaluated formula. Tolerances allow for what the cut-off leaves
 * out and for float rounding, while refusals and untouched nodes are compared exactly. The mask
 * tests go through molecule and grid handles instead and read the result back as a plain grid.
 */
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/grids/grid_fixture.h"
#include "tests/support/printed.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace {

using grid_testing::node_index;
using grid_testing::node_position;
using vlt_test::printed;
namespace tk = vlt::toolkit;

// A grid whose value blocks sit between guard words, so a write one node
// beyond the grid shows even where the sanitizer would not see it.
struct GuardedGrid {
  // Number of guard words on each side of the value blocks, so a stray write up to 64 floats away
  // still lands in storage and is seen.
  static constexpr std::size_t kGuard = 64;
  static constexpr float kGuardValue = -12345.0F;
  // Owns the memory that grid.values points into. A copy of the struct would still point into the
  // storage of the original.
  std::vector<float> storage;
  plain_grid grid;
  // Nodes of one block, not of all blocks together.
  std::int64_t nodes = 0;
  int blocks = 1;

  // Blocks lie one behind the other between the guards. The derivative kinds need four of them,
  // the value and then its x, y and z derivatives; fill sets all of them.
  GuardedGrid(int nx, int ny, int nz, float spacing, int value_blocks = 1, float fill = 0.0F) : blocks(value_blocks) {
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.spacing = spacing;
    grid.inverse_spacing = 1.0F / spacing;
    // Starting with a 64-bit factor keeps the whole product in 64 bits.
    nodes = std::int64_t{nx} * ny * nz;
    storage.assign(2 * kGuard + static_cast<std::size_t>(nodes * blocks), fill);
    // Sets the guards at both ends in one pass, index i from the front and its mirror image from
    // the back.
    for (std::size_t i = 0; i < kGuard; ++i) storage[i] = storage[storage.size() - 1 - i] = kGuardValue;
    grid.values = storage.data() + kGuard;
  }
  // Block b starts b * nodes floats after the first, so block 1 holds the x derivative at the same
  // node.
  float& at(int i, int j, int k, int block = 0) { return grid.values[node_index(grid, i, j, k) + block * nodes]; }
  // Exact comparison is right here, as the guard value is stored and not computed.
  bool guards_intact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (storage[i] != kGuardValue || storage[storage.size() - 1 - i] != kGuardValue) return false;
    return true;
  }
};

// Three parallel arrays in the form the map function takes. Index g means the same Gaussian in
// each, so entries are added through add().
struct Gaussians {
  std::vector<pdb_atom_record> atoms;
  std::vector<float> exponents;
  std::vector<float> prefactors;

  void add(float x, float y, float z, float exponent, float prefactor) {
    pdb_atom_record atom{};
    atom.x = x;
    atom.y = y;
    atom.z = z;
    atoms.push_back(atom);
    exponents.push_back(exponent);
    prefactors.push_back(prefactor);
  }
  int count() const { return static_cast<int>(atoms.size()); }
  // The reference value, prefactor * exp(-exponent * r^2), in double precision and without a
  // cut-off. A difference from a map therefore includes what the map left out.
  double value(std::size_t g, double x, double y, double z) const {
    const double dx = x - atoms[g].x;
    const double dy = y - atoms[g].y;
    const double dz = z - atoms[g].z;
    return prefactors[g] * std::exp(-exponents[g] * (dx * dx + dy * dy + dz * dz));
  }
  // Signed distance from the centre along one axis, the factor that gives a derivative its sign.
  double displacement(std::size_t g, int axis, double position) const {
    const float centre[3] = {atoms[g].x, atoms[g].y, atoms[g].z};
    return position - centre[axis];
  }
};

// A fixed seed repeats the set within one build. The order in which the arguments are evaluated
// and the distribution's algorithm are left open by C++, so tests must not rely on particular
// numbers. Prefactors below 1 keep each factor 1 - g of the product kinds positive.
Gaussians random_gaussians(int count, float extent, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> coordinate(-extent, extent);
  std::uniform_real_distribution<float> exponent(0.6F, 2.0F);
  std::uniform_real_distribution<float> prefactor(0.3F, 0.9F);
  Gaussians gaussians;
  for (int g = 0; g < count; ++g)
    gaussians.add(coordinate(generator), coordinate(generator), coordinate(generator), exponent(generator),
                  prefactor(generator));
  return gaussians;
}

class GaussianMaps : public grid_testing::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    handle = vq_make_molecule();
  }
  // Calls the array form. per_gaussian depends on the kind: one charge per Gaussian is read for
  // the charges, three force components per Gaussian are added to for the forces, and the other
  // tests may leave it null.
  void map(Gaussians& gaussians, float threshold, int kind, const plain_grid& grid, float* per_gaussian = nullptr) {
    grid_gaussian_map(handle, gaussians.count(), gaussians.atoms.data(), gaussians.exponents.data(),
                      gaussians.prefactors.data(), threshold, kind, grid, per_gaussian);
  }
  // The newest message in the error queue, read from its offset in the buffer up to the
  // terminating zero, or an empty string if there is none.
  static std::string last_error() {
    const tk::MessageQueue& queue = tk::message_queues().errors;
    return queue.count == 0 ? std::string() : std::string(queue.buffer.data() + queue.last);
  }
  int handle = 0;
};

// Visits the nodes with x running fastest and hands over both the indices and the position, so a
// check can index the grid and evaluate a formula at the same node.
template <class Node>
void for_each_node(const plain_grid& grid, Node&& node) {
  for (int k = 0; k < grid.nz; ++k)
    for (int j = 0; j < grid.ny; ++j)
      for (int i = 0; i < grid.nx; ++i)
        node(i, j, k, node_position(grid, 0, i), node_position(grid, 1, j), node_position(grid, 2, k));
}

TEST_F(GaussianMaps, SumOnANodeMatchesHandValuesAndReachesTheCutOffSphere) {
  // 21 nodes at spacing 0.5 run from -5 to 5, so the Gaussian at the origin sits on node 10 of
  // each axis.
  GuardedGrid owned(21, 21, 21, 0.5F);
  Gaussians one;
  // With exponent and prefactor 1 and threshold 0.001 the squared reach is ln 1000 = 6.908, or
  // 27.63 in squared spacings of 0.25.
  one.add(0.0F, 0.0F, 0.0F, 1.0F, 1.0F);
  vq_set_verbosity("standard", handle);
  EXPECT_EQ(printed([&] { map(one, 0.001F, tk::kGaussianSum, owned.grid); }), "Calculating sum of Gaussians\n");
  EXPECT_FLOAT_EQ(owned.at(10, 10, 10), 1.0F);
  // One spacing away r^2 is 0.25, and exp(-0.25) = 0.7788008.
  EXPECT_NEAR(owned.at(11, 10, 10), 0.7788008F, 1e-6);
  // trunc(b^2) = 27: (5, 1, 1) and (3, 3, 3) are reached, (5, 2, 1) is not.
  EXPECT_NEAR(owned.at(15, 11, 11), std::exp(-0.25 * 27), 1e-7);
  EXPECT_NEAR(owned.at(13, 13, 13), std::exp(-0.25 * 27), 1e-7);
  // Offset (5, 2, 1) has a squared length of 30, above 27, so the node must keep its exact zero.
  // The node below, at offset 6, has 36.
  EXPECT_EQ(owned.at(15, 12, 11), 0.0F);
  EXPECT_EQ(owned.at(16, 10, 10), 0.0F);
}

// Every node of a small grid against the plain sum: a node is left out only
// where the Gaussian is below the threshold.
TEST_F(GaussianMaps, SumMatchesTheDirectSumAtEveryNode) {
  for (const float threshold : {1e-3F, 1e-7F}) {
    // Three different side lengths, so that exchanged axes or strides would show.
    GuardedGrid owned(13, 11, 9, 0.4F);
    Gaussians gaussians = random_gaussians(6, 1.5F, 7);
    map(gaussians, threshold, tk::kGaussianSum, owned.grid);
    for_each_node(owned.grid, [&](int i, int j, int k, double x, double y, double z) {
      double direct = 0.0;
      for (std::size_t g = 0; g < gaussians.atoms.size(); ++g) direct += gaussians.value(g, x, y, z);
      // Each of the six Gaussians may be missing with a value up to the threshold, hence 6 *
      // threshold. The relative part covers float rounding.
      EXPECT_NEAR(owned.at(i, j, k), direct, 6 * threshold + 2e-6 * direct) << i << " " << j << " " << k;
    });
    EXPECT_TRUE(owned.guards_intact());
  }
}

TEST_F(GaussianMaps, RecordFormWritesCutOffRadiiAndMatchesArrayForm) {
  Gaussians gaussians = random_gaussians(4, 1.0F, 3);
  std::vector<gaussian_sphere> records(4);
  for (std::size_t g = 0; g < 4; ++g) {
    records[g].exponent = gaussians.exponents[g];
    records[g].centre[0] = gaussians.atoms[g].x;
    records[g].centre[1] = gaussians.atoms[g].y;
    records[g].centre[2] = gaussians.atoms[g].z;
    records[g].prefactor = gaussians.prefactors[g];
  }
  // Both forms get the same unit Gaussian in place 0, whose cut-off radius is known by hand.
  records[0].prefactor = 1.0F;
  records[0].exponent = 1.0F;
  gaussians.prefactors[0] = 1.0F;
  gaussians.exponents[0] = 1.0F;
  GuardedGrid by_array(9, 9, 9, 0.5F);
  GuardedGrid by_record(9, 9, 9, 0.5F);
  map(gaussians, 0.001F, tk::kGaussianSum, by_array.grid);
  // Handle 0 has no memory table: the work arrays are local.
  grid_gaussian_map(0, 4, records.data(), nullptr, nullptr, 0.001F, tk::kGaussianSum, by_record.grid, nullptr);
  // Equal to the last bit, guard words included: both forms have to add the same numbers in the
  // same order.
  EXPECT_EQ(by_array.storage, by_record.storage);
  EXPECT_NEAR(records[0].radius, 2.6283F, 1e-4);  // sqrt(ln 1000)
}

// 1 - prod(1 - g) and the derivative maps, all against closed forms.
TEST_F(GaussianMaps, ProductAndDerivativeKindsMatchDirectEvaluation) {
  Gaussians gaussians = random_gaussians(5, 1.2F, 11);
  for (const int kind : {tk::kGaussianProduct, tk::kGaussianSumDerivatives, tk::kGaussianProductDerivatives}) {
    SCOPED_TRACE(kind);
    // The product kind gets four blocks as well, though only its first is compared.
    GuardedGrid owned(11, 12, 10, 0.45F, 4);
    map(gaussians, 1e-7F, kind, owned.grid);
    const bool product = kind != tk::kGaussianSumDerivatives;
    for_each_node(owned.grid, [&](int i, int j, int k, double x, double y, double z) {
      const double position[3] = {x, y, z};
      double sum = 0.0;
      double remaining = 1.0;
      double derivative[3] = {0.0, 0.0, 0.0};
      for (std::size_t g = 0; g < gaussians.atoms.size(); ++g) {
        const double value = gaussians.value(g, x, y, z);
        // Product of 1 - g over the other Gaussians. The derivative of 1 - prod(1 - g) is the sum
        // of each Gaussian's own slope times this factor; for the plain sum the factor drops out.
        double others = 1.0;
        for (std::size_t h = 0; h < gaussians.atoms.size(); ++h)
          if (h != g) others *= 1.0 - gaussians.value(h, x, y, z);
        for (int axis = 0; axis < 3; ++axis) {
          // Derivative of p * exp(-a * d^2) along one axis: -2 * a * displacement * value.
          const double slope = -2.0 * gaussians.exponents[g] * gaussians.displacement(g, axis, position[axis]) * value;
          derivative[axis] += product ? slope * others : slope;
        }
        sum += value;
        remaining *= 1.0 - value;
      }
      EXPECT_NEAR(owned.at(i, j, k), product ? 1.0 - remaining : sum, 2e-6);
      // This kind has no derivatives to compare, so the node is done.
      if (kind == tk::kGaussianProduct) return;
      for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(owned.at(i, j, k, axis + 1), derivative[axis], 2e-5);
    });
    EXPECT_TRUE(owned.guards_intact());
  }
}

TEST_F(GaussianMaps, ProductOfTwoHalvesIsThreeQuartersAndUntouchedNodesEndAtZero) {
  GuardedGrid owned(9, 9, 9, 0.5F);
  Gaussians halves;
  halves.add(0.0F, 0.0F, 0.0F, 3.0F, 0.5F);
  halves.add(0.0F, 0.0F, 0.0F, 3.0F, 0.5F);
  map(halves, 0.001F, tk::kGaussianProduct, owned.grid);
  // Both Gaussians are 0.5 at their common centre, node 4, so the product form gives 1 - 0.5 * 0.5
  // = 0.75, where a sum would give 1.
  EXPECT_FLOAT_EQ(owned.at(4, 4, 4), 0.75F);
  // The corner is 2 away on each axis, r^2 = 12, far past the cut-off. It must end at 0 and not at
  // 1, the value of an empty product.
  EXPECT_EQ(owned.at(0, 0, 0), 0.0F);
}

// Spread as sampled Gaussians, the charges keep their total and dipole;
// the caller's exponents come back exactly.
TEST_F(GaussianMaps, ChargesKeepTheirTotalAndDipole) {
  // The grid runs from -7 to 7 and the centres stay within 2, which leaves room for the spread
  // charge before the faces.
  GuardedGrid owned(29, 29, 29, 0.5F);
  Gaussians gaussians = random_gaussians(5, 2.0F, 5);
  gaussians.atoms[0].x = 0.25F;  // exactly half a node off
  gaussians.atoms[1].x = 0.5F;   // on a node
  // Copied before the call, as the comparison below is for exact equality.
  const std::vector<float> exponents = gaussians.exponents;
  std::vector<float> charges = {1.0F, -0.5F, 0.8F, -1.3F, 0.4F};
  map(gaussians, 0.7F, tk::kGaussianCharges, owned.grid, charges.data());
  EXPECT_EQ(gaussians.exponents, exponents);
  double total = 0.0;
  double dipole[3] = {0.0, 0.0, 0.0};
  for_each_node(owned.grid, [&](int i, int j, int k, double x, double y, double z) {
    const double q = owned.at(i, j, k);
    total += q;
    dipole[0] += q * x;
    dipole[1] += q * y;
    dipole[2] += q * z;
  });
  double expected_total = 0.0;
  double expected_dipole[3] = {0.0, 0.0, 0.0};
  for (std::size_t g = 0; g < charges.size(); ++g) {
    expected_total += charges[g];
    expected_dipole[0] += charges[g] * gaussians.atoms[g].x;
    expected_dipole[1] += charges[g] * gaussians.atoms[g].y;
    expected_dipole[2] += charges[g] * gaussians.atoms[g].z;
  }
  // The five charges add up to 0.4, a small remainder of larger terms of both signs, so the
  // tolerance is absolute.
  EXPECT_NEAR(total, expected_total, 1e-5);
  // Wider than for the total, because each term is multiplied by a position of up to 7 and its
  // rounding error grows with it.
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(dipole[axis], expected_dipole[axis], 1e-4);
  EXPECT_TRUE(owned.guards_intact());
}

TEST_F(GaussianMaps, ASteepChargeLandsOnTheEightNodesAroundIt) {
  // Nodes lie at -2, -1, 0, 1 and 2, so index 2 is the origin on each axis.
  GuardedGrid owned(5, 5, 5, 1.0F);
  Gaussians sharp;
  sharp.add(0.25F, -0.5F, 0.0F, 50.0F, 1.0F);  // reaches node N alone
  float charge = 2.0F;
  map(sharp, 1.0F, tk::kGaussianCharges, owned.grid, &charge);
  // Linear weights per axis: x = 0.25 gives 0.75 to node 2 and 0.25 to node 3, y = -0.5 gives half
  // each to nodes 1 and 2, and z = 0 gives everything to node 2. The four products, 0.75, 0.25,
  // 0.75 and 0.25, add up to the charge of 2.
  EXPECT_FLOAT_EQ(owned.at(2, 1, 2), 2.0F * 0.75F * 0.5F);
  EXPECT_FLOAT_EQ(owned.at(3, 1, 2), 2.0F * 0.25F * 0.5F);
  EXPECT_FLOAT_EQ(owned.at(2, 2, 2), 2.0F * 0.75F * 0.5F);
  EXPECT_FLOAT_EQ(owned.at(3, 2, 2), 2.0F * 0.25F * 0.5F);
  // The centre lies on z node 2, so the upper z layer has weight zero.
  EXPECT_EQ(owned.at(2, 2, 3), 0.0F);
}

// E = sum over nodes of V g; the force kind must give -dE/dc.
TEST_F(GaussianMaps, ForcesAreMinusTheGradientOfTheGridEnergy) {
  GuardedGrid owned(12, 13, 11, 0.4F);
  std::mt19937 generator(17);
  std::uniform_real_distribution<float> potential(-1.0F, 1.0F);
  // Only the nodes are filled; the guard words around them keep their value.
  for (std::int64_t n = 0; n < owned.nodes; ++n) owned.grid.values[n] = potential(generator);
  Gaussians gaussians = random_gaussians(3, 1.0F, 23);
  // Starts at 0.5 and not at zero, to show that forces are added to what the array holds. The 0.5
  // is taken off again in the comparison.
  std::vector<float> forces(9, 0.5F);
  map(gaussians, 1e-8F, tk::kGaussianForces, owned.grid, forces.data());

  // The grid energy with uncut Gaussians. It matches the forces only because the threshold of 1e-8
  // makes the part left out negligible.
  const auto energy = [&](const Gaussians& moved) {
    double total = 0.0;
    for_each_node(owned.grid, [&](int i, int j, int k, double x, double y, double z) {
      for (std::size_t g = 0; g < moved.atoms.size(); ++g) total += owned.at(i, j, k) * moved.value(g, x, y, z);
    });
    return total;
  };
  const double step = 1e-3;
  for (std::size_t g = 0; g < 3; ++g) {
    for (int axis = 0; axis < 3; ++axis) {
      Gaussians plus = gaussians;
      Gaussians minus = gaussians;
      float* coordinate_plus[3] = {&plus.atoms[g].x, &plus.atoms[g].y, &plus.atoms[g].z};
      float* coordinate_minus[3] = {&minus.atoms[g].x, &minus.atoms[g].y, &minus.atoms[g].z};
      *coordinate_plus[axis] += static_cast<float>(step);
      *coordinate_minus[axis] -= static_cast<float>(step);
      // The coordinates are floats, so the two shifted positions are not exactly 2 * step apart.
      // Dividing by the distance really moved keeps that rounding out of the gradient.
      const double moved = static_cast<double>(*coordinate_plus[axis]) - *coordinate_minus[axis];
      const double expected = -(energy(plus) - energy(minus)) / moved;
      // Forces lie as x, y, z per Gaussian, so Gaussian 2 has entries 6 to 8. The tolerance is
      // relative for large forces and absolute for small ones.
      EXPECT_NEAR(forces[3 * g + axis] - 0.5F, expected, 2e-3 * (1.0 + std::fabs(expected))) << g << " " << axis;
    }
  }
}

TEST_F(GaussianMaps, ForcesOnAGridOfZerosAddNothing) {
  GuardedGrid owned(8, 8, 8, 0.5F);
  Gaussians gaussians = random_gaussians(2, 1.0F, 2);
  // The result must equal this start value exactly, since zero potentials contribute zero.
  std::vector<float> forces(6, 1.5F);
  map(gaussians, 0.001F, tk::kGaussianForces, owned.grid, forces.data());
  EXPECT_EQ(forces, std::vector<float>(6, 1.5F));
}

// Centres far away, on faces, on corners and half a node beyond or inside
// them: no kind touches a word outside the grid or its value blocks.
TEST_F(GaussianMaps, NoKindTouchesANodeOutsideTheGrid) {
  const float low = -1.0F;  // 5 nodes at spacing 0.5 around 0
  const float high = 1.0F;
  const float h = 0.5F;
  // The first two centres are far off along x and along y. At -1e30 the node number does not fit
  // any integer type, so the range has to be limited before it is converted.
  const float places[][3] = {{1e6F, 0.0F, 0.0F},          {0.0F, -1e30F, 0.0F},   {low, 0.0F, 0.0F},
                             {high, high, high},          {low - h / 2, 0.1F, 0.0F}, {high + h / 2, 0.0F, low},
                             {low + h / 2, low + h / 2, high - h / 2}, {0.0F, high + 3.0F, 0.0F}};
  Gaussians gaussians;
  for (const auto& place : places) gaussians.add(place[0], place[1], place[2], 0.8F, 1.0F);
  for (const int kind : {tk::kGaussianSum, tk::kGaussianProduct, tk::kGaussianSumDerivatives,
                         tk::kGaussianProductDerivatives, tk::kGaussianCharges, tk::kGaussianForces}) {
    // Just the two derivative kinds write four blocks. With one block for the rest, a stray write
    // into a second block hits the guard.
    SCOPED_TRACE(kind);
    const int blocks = kind == tk::kGaussianSumDerivatives || kind == tk::kGaussianProductDerivatives ? 4 : 1;
    // Forces are weighted with the node values, so on a grid of zeros they would vanish and this
    // check would show nothing.
    GuardedGrid owned(5, 5, 5, h, blocks, kind == tk::kGaussianForces ? 1.0F : 0.0F);
    // Sized for the largest use, three force components per Gaussian; the charges kind takes the
    // leading entries, each a charge of 1.
    std::vector<float> per_gaussian(3 * gaussians.atoms.size(), 1.0F);
    map(gaussians, 0.001F, kind, owned.grid, per_gaussian.data());
    EXPECT_TRUE(owned.guards_intact());
    for (std::int64_t n = 0; n < owned.nodes * blocks; ++n) ASSERT_TRUE(std::isfinite(owned.grid.values[n]));
    if (kind == tk::kGaussianForces) {
      // Entry 0 is the x force of the first centre and entry 4 the y force of the second, each
      // along the axis on which that centre is far away.
      EXPECT_EQ(per_gaussian[0], 1.0F);  // the far centres add nothing
      EXPECT_EQ(per_gaussian[4], 1.0F);
    }
  }
}

TEST_F(GaussianMaps, UnknownKindsAndRefusedCallsChangeNothing) {
  // A fill other than zero makes both an added value and a cleared grid visible.
  GuardedGrid owned(6, 6, 6, 0.5F, 1, 0.25F);
  const std::vector<float> before = owned.storage;
  Gaussians gaussians = random_gaussians(2, 0.5F, 1);
  vq_set_verbosity("standard", handle);
  // Kind 3 names no map: even at standard verbosity nothing is printed, and the grid stays as it
  // was.
  EXPECT_EQ(printed([&] { map(gaussians, 0.001F, 3, owned.grid); }), "");
  EXPECT_EQ(owned.storage, before);

  gaussians.exponents[1] = 1e-9F;  // a reach of thousands of nodes
  map(gaussians, 0.001F, tk::kGaussianProduct, owned.grid);
  EXPECT_EQ(owned.storage, before);
  // The refusal is reported in the error queue under the function's name.
  EXPECT_NE(last_error().find("grid_gaussian_map: "), std::string::npos);

  // Put back to a usable value, so the NaN coordinate is the only reason left for refusing the
  // next call.
  gaussians.exponents[1] = 1.0F;
  gaussians.atoms[0].y = std::nanf("");
  map(gaussians, 0.001F, tk::kGaussianSum, owned.grid);
  EXPECT_EQ(owned.storage, before);
  gaussians.atoms[0].y = 0.0F;
  map(gaussians, 0.001F, tk::kGaussianCharges, owned.grid, nullptr);  // no charges
  EXPECT_EQ(owned.storage, before);
}

TEST_F(GaussianMaps, SphereValuesAreSharedAmongTheLatticeNodesInside) {
  // inside_grid is the number of nodes that receive a share, lattice the number the value is
  // divided by; they differ when a sphere sticks out of the grid.
  struct Case {
    float radius_in_steps;
    float centre_x;  // node 0 lies at -2.5
    int inside_grid;
    int lattice;
  };
  // R = 0.75: the node alone; R = 1.8: |d|^2 <= 3, 27 nodes; centred on the
  // low face, 18 of the 27 lie in the grid and the rest of the value is lost.
  for (const Case c : {Case{1.25F, 0.0F, 1, 1}, Case{2.3F, 0.0F, 27, 27}, Case{2.3F, -2.5F, 18, 27}}) {
    GuardedGrid owned(11, 11, 11, 0.5F);
    // The radius is given in spacings and turned into a length here: 2.3 becomes 1.15.
    const float sphere[4] = {c.centre_x, 0.0F, 0.0F, c.radius_in_steps * 0.5F};
    const float value = 5.4F;
    grid_spread_in_spheres(owned.grid, sphere, 1, &value);
    double total = 0.0;
    int touched = 0;
    for (std::int64_t n = 0; n < owned.nodes; ++n) {
      total += owned.grid.values[n];
      if (owned.grid.values[n] != 0.0F) {
        ++touched;
        // The share is divided by all lattice nodes in the sphere, also those off the grid: 5.4 /
        // 27 = 0.2.
        EXPECT_FLOAT_EQ(owned.grid.values[n], value / static_cast<float>(c.lattice));
      }
    }
    EXPECT_EQ(touched, c.inside_grid);
    // With the centre on the low face 18 shares of 0.2 remain, 3.6 out of 5.4.
    EXPECT_NEAR(total, value * c.inside_grid / c.lattice, 1e-5);
    EXPECT_TRUE(owned.guards_intact());
  }
  GuardedGrid owned(5, 5, 5, 0.5F);
  // The first sphere, at x = 40 with radius 1, does not reach the grid, which ends at 1. The
  // second covers it entirely with radius 1e9; its share per node, about 3e-29, would still be a
  // nonzero float, so an exact zero means that nothing was added.
  const float far_and_huge[8] = {40.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1e9F};
  const float values[2] = {1.0F, 1.0F};
  grid_spread_in_spheres(owned.grid, far_and_huge, 2, values);
  for (std::int64_t n = 0; n < owned.nodes; ++n) EXPECT_EQ(owned.grid.values[n], 0.0F);
}

// Works on handles: a molecule is built through its setters, masked onto a grid, and compared with
// density(), which repeats the same atoms in closed form.
class MoleculeMasks : public grid_testing::GridTest {
 protected:
  // Two atoms of radius 1.5 and 1.8 on the x axis.
  int two_atoms() {
    const int molecule = vq_make_molecule();
    // The atom count comes first, as the setters below receive bare pointers and have no other way
    // to know the length.
    vq_set_molecule_atom_number(2, molecule);
    const float xyz[6] = {-0.8F, 0.1F, 0.0F, 0.9F, 0.0F, 0.2F};
    const float radii[2] = {1.5F, 1.8F};
    vq_set_molecule_coordinates(xyz, molecule);
    vq_set_molecule_radii(radii, molecule);
    return molecule;
  }
  // The molecule's density in closed form at one point.
  static double density(double x, double y, double z) {
    // Must stay equal to the coordinates and radii in two_atoms(), or the reference describes
    // another molecule.
    const float xyz[6] = {-0.8F, 0.1F, 0.0F, 0.9F, 0.0F, 0.2F};
    const float prefactors[2] = {2.7F, 2.7F};
    const float radii[2] = {1.5F, 1.8F};
    float exponents[2];
    // Fills exponents from the prefactors and radii, so the reference shares the library's choice
    // of width but sums the Gaussians itself.
    gaussian_prefactors(prefactors, radii, exponents, 2);
    double total = 0.0;
    for (int a = 0; a < 2; ++a) {
      const double dx = x - xyz[3 * a];
      const double dy = y - xyz[3 * a + 1];
      const double dz = z - xyz[3 * a + 2];
      total += 2.7 * std::exp(-exponents[a] * (dx * dx + dy * dy + dz * dz));
    }
    return total;
  }
  // The values are a separate copy that the caller releases with vq_memory_free. It does not
  // follow later changes of the grid behind the handle.
  static plain_grid grid_of(int handle) {
    plain_grid grid{};
    EXPECT_EQ(grid_from_handle(handle, &grid), 1);
    return grid;
  }
};

TEST_F(MoleculeMasks, NewGridHoldsTheDensityAndAnExistingOneAddsToIt) {
  const int molecule = two_atoms();
  // Zero asks for a new grid, whose handle is written back here. Passing that handle again adds to
  // the existing grid.
  int grid = 0;
  ASSERT_EQ(molecule_gaussian_mask(molecule, 0.5F, &grid), 1);
  ASSERT_GT(grid, 0);
  plain_grid first = grid_of(grid);
  // Extents 1.7 + 8, 0.1 + 8, 0.2 + 8 over 0.5, plus 3 nodes.
  EXPECT_EQ(first.nx, 22);
  // Worked out: 9.7 / 0.5 = 19.4 gives 19 + 3 = 22 in x, while 8.1 / 0.5 = 16.2 and 8.2 / 0.5 =
  // 16.4 both give 16 + 3 = 19.
  EXPECT_EQ(first.ny, 19);
  EXPECT_EQ(first.nz, 19);
  for (const std::int64_t n : {node_index(first, 11, 9, 9), node_index(first, 8, 10, 9), node_index(first, 0, 0, 0)}) {
    // Takes the flat index apart again, with x fastest: n = i + nx * (j + ny * k).
    const std::int64_t i = n % first.nx;
    const std::int64_t j = (n / first.nx) % first.ny;
    const std::int64_t k = n / (std::int64_t{first.nx} * first.ny);
    const double expected =
        density(node_position(first, 0, i), node_position(first, 1, j), node_position(first, 2, k));
    // The absolute part allows for tails removed by the cut-off, which matters at the corner node;
    // the relative part covers rounding near the atoms.
    EXPECT_NEAR(first.values[n], expected, 2e-3 + 1e-5 * expected);
  }
  ASSERT_EQ(molecule_gaussian_mask(molecule, 0.5F, &grid), 1);
  plain_grid twice = grid_of(grid);
  const std::int64_t centre = node_index(first, 11, 9, 9);
  // first was copied out before the second call and still holds the single density, so the ratio
  // is exactly what that call added.
  EXPECT_FLOAT_EQ(twice.values[centre], 2.0F * first.values[centre]);
  vq_memory_free(first.values);
  vq_memory_free(twice.values);
}

TEST_F(MoleculeMasks, AtomsWithoutRadiiTakeThemFromTheirElements) {
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(1, molecule);
  const float xyz[3] = {0.0F, 0.0F, 0.0F};
  vq_set_molecule_coordinates(xyz, molecule);
  // The name is the only hint at the element, and no radii are set, so the mask has to find them
  // itself.
  vq_set_molecule_atom_names("C", molecule);
  int grid = 0;
  ASSERT_EQ(molecule_gaussian_mask(molecule, 0.5F, &grid), 1);
  // The radii found are stored in the molecule, not just used for the one mask.
  EXPECT_EQ(vq_has_molecule_radii(molecule), 1);
  float radius = 0.0F;
  ASSERT_EQ(vq_get_molecule_radii(&radius, molecule), 1);
  EXPECT_GT(radius, 0.0F);
}

TEST_F(MoleculeMasks, MaskZeroesOnlyNodesWhereTheDensityPassesOneHalf) {
  const int molecule = two_atoms();
  const int grid = vq_make_grid();
  vq_set_grid_spacing(0.6F, grid);
  vq_set_grid_x_midpoint(0.3F, grid);
  vq_set_grid_x_dimension(15, grid);
  vq_set_grid_y_dimension(12, grid);
  vq_set_grid_z_dimension(11, grid);
  std::vector<float> ones(15 * 12 * 11, 1.0F);
  // The dimensions are set before this call because it gets no length; 15 * 12 * 11 = 1980 floats
  // are expected.
  ASSERT_EQ(vq_set_grid_floats(ones.data(), grid), 1);
  ASSERT_EQ(vq_mask_grid_by_molecule(grid, molecule), 1);
  plain_grid masked = grid_of(grid);
  int zeroed = 0;
  // Since every node started at 1, the result is 1 where the grid was kept and 0 where the
  // molecule covers it.
  for_each_node(masked, [&](int i, int j, int k, double x, double y, double z) {
    const double expected = density(x, y, z);
    const float value = masked.values[node_index(masked, i, j, k)];
    // Within the cut-off's error of one half either outcome is sound.
    if (expected > 0.5 + 2e-3) {
      EXPECT_EQ(value, 0.0F);
    } else if (expected < 0.5 - 2e-3) {
      EXPECT_EQ(value, 1.0F);
    }
    zeroed += value == 0.0F ? 1 : 0;
  });
  // Without this count the loop would also pass if no node lay inside the molecule.
  EXPECT_GT(zeroed, 10);
  vq_memory_free(masked.values);
  const int bare = vq_make_grid();
  vq_set_grid_spacing(0.6F, bare);
  EXPECT_EQ(vq_mask_grid_by_molecule(bare, molecule), 0);  // no floats to mask
}

}  // namespace
