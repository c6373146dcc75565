/*
 * Checks the forces that a potential grid exerts on charged atoms, and those that come from a step
 * in the dielectric. The simpler tests fill a grid with a potential whose gradient is known and
 * call the reaction-field routine directly, so the expected force is the charge times that
 * gradient. The boundary tests run the whole force calculation on an object, with face dielectrics
 * and a hand-made boundary entry, and mostly compare runs with each other. The global state, which
 * also holds the lookup tables, is reset around each test, so a test that reads a table unpacks it
 * first.
 */
#include "toolkit/electrostatics/results/grid_forces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/atom_records.h"
#include "tests/support/printed.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"

namespace {

namespace tk = vlt::toolkit;
using vlt_test::atom_at;

// An n^3 potential grid of spacing h centred at the origin.
struct PotentialGrid {
  int n = 0;
  float h = 0.0F;
  std::vector<float> values;
  std::vector<std::int32_t> integers;

  // The values start at zero and the integers stay empty, which grid() turns into a null pointer.
  // The cast comes first so that the product is formed in size_t.
  PotentialGrid(int nodes, float spacing)
      : n(nodes), h(spacing), values(static_cast<std::size_t>(nodes) * nodes * nodes, 0.0F) {}

  // Node 0 of an 11-node grid with h = 0.5 lies at (0 - 5) * 0.5 = -2.5 and node 5 at 0. With an
  // even n the origin falls between two nodes.
  float position(int i) const { return (static_cast<float>(i) - static_cast<float>(n - 1) / 2.0F) * h; }
  // x runs fastest, so a step in y is n entries and a step in z is n * n.
  int index(int i, int j, int k) const { return i + n * (j + n * k); }
  // The lower face of the box; the upper one is its negative because the grid is centred. Nine
  // nodes at 0.5 give -2.
  float low() const { return -static_cast<float>(n - 1) * h / 2.0F; }

  // f receives node indices, not coordinates; callers convert with position() where they need a
  // place in space.
  template <class F>
  void fill(F f) {
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(index(i, j, k))] = f(i, j, k);
  }
  // phi = g . r in kT/e at every node.
  void fill_linear_field(const std::array<float, 3>& g) {
    fill([&](int i, int j, int k) { return g[0] * position(i) + g[1] * position(j) + g[2] * position(k); });
  }

  // The result borrows the vectors, so it holds only until they are resized or destroyed. Call it
  // again after filling integers, since the null or non-null choice is made here.
  plain_grid grid() {
    plain_grid g;
    g.values = values.data();
    g.integers = integers.empty() ? nullptr : integers.data();
    g.nx = g.ny = g.nz = n;
    g.spacing = h;
    g.inverse_spacing = 1.0F / h;
    return g;
  }
};

// Runs the reaction-field routine alone and returns x, y, z for each atom in turn. The forces
// start at zero, so an atom the routine skips shows up as three exact zeros.
std::vector<float> gradient(PotentialGrid& p, const std::vector<pdb_atom_record>& atoms, const std::vector<float>& q,
                            grid_charge_list list, int kind, float inner = 2.0F) {
  std::vector<float> forces(3 * atoms.size(), 0.0F);
  plain_grid g = p.grid();
  reaction_field_gradient_at_atoms(atoms.data(), static_cast<int>(atoms.size()), q.data(), g.values, g.integers,
                                   g.centre, g.nx, g.ny, g.nz, g.spacing, g.inverse_spacing, forces.data(), list,
                                   inner, kind);
  return forces;
}

// Reads the Coulomb table directly with strides 33 and 33 * 33 = 1089, so (1, 2, 3) is entry 1 +
// 66 + 3267 = 3334. It takes offsets without sign and unpacks nothing itself.
float octant(int x, int y, int z) {
  return tk::electrostatics_state().lookup_tables.octant[static_cast<std::size_t>(x + 33 * y + 1089 * z)];
}

class GridForcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset precedes the creation of the object, so the handle belongs to the fresh state.
    tk::reset_electrostatics_state();
    qel_ = vq_make_qel();
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
  int qel_ = 0;
};

// A linear potential has the same gradient everywhere, so both kinds must reproduce it up to
// rounding. The sign is plus: the first atom, with charge 2, gets (0.6, -1.4, 2.2). The third atom
// sits exactly on the middle node.
TEST_F(GridForcesTest, LinearFieldGivesChargeTimesFieldInBothKinds) {
  PotentialGrid p(11, 0.5F);
  const std::array<float, 3> g{0.3F, -0.7F, 1.1F};
  p.fill_linear_field(g);
  const std::vector<pdb_atom_record> atoms{atom_at(0.13F, -0.41F, 0.77F), atom_at(-1.9F, 1.6F, -0.2F),
                                           atom_at(0.0F, 0.0F, 0.0F)};
  const std::vector<float> q{2.0F, -0.5F, 1.0F};
  for (const int kind : {kGradientQuadratic, kGradientLinear}) {
    const std::vector<float> f = gradient(p, atoms, q, grid_charge_list{}, kind);
    for (std::size_t a = 0; a < atoms.size(); ++a)
      for (std::size_t axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(f[3 * a + axis], q[a] * g[axis], 2e-5) << "kind " << kind << " atom " << a << " axis " << axis;
  }
}

// Which atoms are placed: the quadratic kind needs the atom strictly inside
// the box shrunk by h/2, the linear kind strictly inside the box; an atom
// of charge 0 is never written; the unknown kind writes nothing.
TEST_F(GridForcesTest, PlacementIsStrictAtTheEdges) {
  // The box runs from -2 to 2, and the quadratic kind accepts only positions strictly between
  // -1.75 and 1.75.
  PotentialGrid p(9, 0.5F);
  p.fill_linear_field({1.0F, 1.0F, 1.0F});
  const float lo = p.low();
  const float hi = -lo;
  const float h = p.h;
  struct Case {
    pdb_atom_record atom;
    float charge;
    int kind;
    bool placed;
  };
  // Cases come in pairs just on and just inside a limit, spread over the axes and over the low and
  // high sides.
  const Case cases[] = {
      {atom_at(lo + h / 2.0F, 0.1F, 0.1F), 1.0F, kGradientQuadratic, false},
      {atom_at(lo + h / 2.0F + 0.01F, 0.1F, 0.1F), 1.0F, kGradientQuadratic, true},
      {atom_at(0.1F, hi - h / 2.0F, 0.1F), 1.0F, kGradientQuadratic, false},
      {atom_at(0.1F, 0.1F, hi - h / 2.0F - 0.01F), 1.0F, kGradientQuadratic, true},
      {atom_at(lo, 0.1F, 0.1F), 1.0F, kGradientLinear, false},
      {atom_at(lo + 0.001F, 0.1F, 0.1F), 1.0F, kGradientLinear, true},
      {atom_at(0.1F, 0.1F, hi), 1.0F, kGradientLinear, false},
      {atom_at(0.1F, hi - 0.001F, 0.1F), 1.0F, kGradientLinear, true},
      // Inside the box, but its scaled position rounds onto the last node.
      {atom_at(0.1F, std::nextafter(hi, 0.0F), 0.1F), 1.0F, kGradientLinear, false},
      {atom_at(0.1F, 0.1F, 0.1F), 0.0F, kGradientLinear, false},
      {atom_at(0.1F, 0.1F, 0.1F), 0.0F, kGradientQuadratic, false},
      {atom_at(0.1F, 0.1F, 0.1F), 1.0F, 2, false},
  };
  for (const Case& c : cases) {
    const std::vector<float> f = gradient(p, {c.atom}, {c.charge}, grid_charge_list{}, c.kind);
    // Unit charge in a field of (1, 1, 1) makes the x component 1, which is enough to tell a
    // placed atom from a skipped one.
    if (c.placed) {
      EXPECT_NEAR(f[0], 1.0F, 1e-4F) << c.atom.x << " " << c.atom.y << " " << c.atom.z << " kind " << c.kind;
    } else {
      // Exact comparison, because a skipped atom's entries must keep their initial zeros.
      EXPECT_EQ(f, std::vector<float>(3, 0.0F)) << c.atom.x << " " << c.atom.y << " " << c.atom.z << " kind "
                                                << c.kind;
    }
  }
}

// A grid charge list of two nodes on a 41^3 grid.
struct TwoCharges {
  std::vector<grid_charge_entry> entries;
  // The list points into entries, so this object has to outlive it.
  grid_charge_list list() {
    grid_charge_list l;
    l.entries = entries.data();
    l.count = static_cast<std::int32_t>(entries.size());
    l.even_count = 0;
    l.nx = l.ny = l.nz = 41;
    return l;
  }
};

// Charges of 1.5 at node (5, 5, 5) and -0.5 at node (7, 5, 5), two steps apart along x. The first
// index is 5 + 41 * 210 = 8615.
TwoCharges two_charges() {
  TwoCharges t;
  grid_charge_entry a;
  a.index = 5 + 41 * (5 + 41 * 5);
  a.charge = 1.5F;
  grid_charge_entry b;
  b.index = 7 + 41 * (5 + 41 * 5);
  b.charge = -0.5F;
  t.entries = {a, b};
  return t;
}

TEST_F(GridForcesTest, LatticePotentialTakesTheTableInsideAndCoulombBeyond) {
  // octant() reads the table as it stands, so the expected values below need it unpacked.
  tk::ensure_lookup_unpacked(0);
  TwoCharges t = two_charges();
  const grid_charge_list list = t.list();
  struct Case {
    int i, j, k;
    double expected;
  };
  // Offsets enter the table by absolute value: node (4, 7, 8) is (-1, 2, 3) from the first charge
  // and (-3, 2, 3) from the second. Node (6, 6, 6) is one step per axis from both, which leaves a
  // net 1.0 * octant(1, 1, 1).
  const Case cases[] = {
      {5, 5, 5, 1.5 * octant(0, 0, 0) - 0.5 * octant(2, 0, 0)},
      {6, 6, 6, 1.5 * octant(1, 1, 1) - 0.5 * octant(1, 1, 1)},
      {4, 7, 8, 1.5 * octant(1, 2, 3) - 0.5 * octant(3, 2, 3)},
      // 32 steps from the first charge (|d|^2 = 1024): plain Coulomb; 30
      // from the second: still the table.
      {37, 5, 5, 1.5 * 560.737 / 32.0 - 0.5 * octant(30, 0, 0)},
      {38, 5, 5, 1.5 * 560.737 / 33.0 - 0.5 * octant(31, 0, 0)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(lattice_coulomb_potential_at_node(c.i, c.j, c.k, list), c.expected, 1e-3)
        << c.i << " " << c.j << " " << c.k;
  // Far beyond the table the table's values meet 560.737/r.
  EXPECT_NEAR(octant(31, 0, 0), 560.737 / 31.0, 0.05);

  // A negative count gives zero even though the entries are still there, as does a default list
  // without entries.
  grid_charge_list disabled = list;
  disabled.count = -1;
  EXPECT_EQ(lattice_coulomb_potential_at_node(5, 5, 5, disabled), 0.0);
  EXPECT_EQ(lattice_coulomb_potential_at_node(5, 5, 5, grid_charge_list{}), 0.0);
}

// phi = g . r plus the charges' own lattice potential: the linear kind
// removes the lattice part and sees g alone, unless the nodes are marked;
// the grid is left bit for bit as it was.
TEST_F(GridForcesTest, LinearKindRemovesTheLatticePotentialAndLeavesTheGrid) {
  tk::ensure_lookup_unpacked(0);
  TwoCharges t = two_charges();
  const grid_charge_list list = t.list();
  PotentialGrid p(41, 0.5F);
  const float inner = 4.0F;
  const std::array<float, 3> g{0.2F, 0.4F, -0.3F};
  // Brings the lattice potential, which is in grid steps, to the units of the grid: 1 / (0.5 * 4)
  // = 0.5. The same inner value goes to gradient() below, or the part removed would not match the
  // part added.
  const float scale = 1.0F / (p.h * inner);
  p.fill([&](int i, int j, int k) {
    return g[0] * p.position(i) + g[1] * p.position(j) + g[2] * p.position(k) +
           static_cast<float>(scale * lattice_coulomb_potential_at_node(i, j, k, list));
  });
  const std::vector<float> before = p.values;
  // Next to the charges, where their lattice field is strong.
  const std::vector<pdb_atom_record> atoms{atom_at(p.position(5) + 0.2F, p.position(6) + 0.1F, p.position(5) + 0.3F),
                                           atom_at(p.position(6) + 0.25F, p.position(5) + 0.4F, p.position(5) + 0.1F)};
  const std::vector<float> q{1.0F, -2.0F};
  const std::vector<float> f = gradient(p, atoms, q, list, kGradientLinear, inner);
  for (std::size_t a = 0; a < atoms.size(); ++a)
    for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(f[3 * a + axis], q[a] * g[axis], 2e-4);
  // A bitwise comparison also catches the last-digit changes that subtracting and adding back a
  // potential could leave.
  EXPECT_EQ(std::memcmp(before.data(), p.values.data(), before.size() * sizeof(float)), 0);

  // Marking every node switches the removal off. The vector is no longer empty, so the next grid()
  // passes it on.
  p.integers.assign(p.values.size(), kLatticeCorrectionMarker);
  const std::vector<float> marked = gradient(p, atoms, q, list, kGradientLinear, inner);
  // With the removal off, the charges' own lattice field stays in the force, and close to them it
  // exceeds the tolerance used above by far.
  EXPECT_GT(std::fabs(marked[0] - q[0] * g[0]), 1.0F);
}

// A 17^3 grid with a dielectric step and one or two boundary entries made by
// hand, uncharged atoms (no reaction-field part) carrying Gaussians.
class BoundaryForcesTest : public GridForcesTest {
 protected:
  static constexpr int kN = 17;
  void SetUp() override {
    // The base set-up comes first because it creates the object that forces() uses.
    GridForcesTest::SetUp();
    const std::size_t nodes = static_cast<std::size_t>(kN) * kN * kN;
    fx_.assign(nodes, inner_);
    fy_.assign(nodes, inner_);
    fz_.assign(nodes, inner_);
    density_.assign(nodes, 1.0F);
    // Unlike a linear potential, this one has a field that changes with position.
    potential_.fill([&](int i, int j, int k) {
      const float x = potential_.position(i), y = potential_.position(j), z = potential_.position(k);
      return 0.5F * x + 0.2F * y * y - 0.1F * x * z;
    });
    // Node c's x+, y- and z+ faces are solvent.
    const int c = centre_node();
    // A face is stored under the node on its low side. The x+ and z+ faces of c are therefore at c
    // itself, while its y- face belongs to the neighbour one y stride, kN entries, back.
    fx_[static_cast<std::size_t>(c)] = 80.0F;
    fy_[static_cast<std::size_t>(c - kN)] = 80.0F;
    fz_[static_cast<std::size_t>(c)] = 80.0F;
    entries_.resize(1);
    entries_[0].index = c;
  }

  // Node (8, 8, 8) is the middle of 17 and lies at the origin, near both atoms.
  int centre_node() const { return potential_.index(8, 8, 8); }

  dielectric_boundary_list boundary() {
    dielectric_boundary_list b;
    b.entries = entries_.data();
    b.count = static_cast<std::int32_t>(entries_.size());
    b.nx = b.ny = b.nz = kN;
    return b;
  }

  // Runs the full calculation at a given B. Without charges the atoms get zeros, so only the
  // boundary part remains. The result is copied into a vector, so one run can be compared with a
  // later one; a null result fails the test and returns an empty vector.
  std::vector<float> forces(float b, std::vector<float> charges = {}, std::string* out = nullptr) {
    if (charges.empty()) charges.assign(atoms_.size(), 0.0F);
    plain_grid density;
    density.values = density_.data();
    float* result = nullptr;
    const std::string text = vlt_test::printed([&] {
      grid_forces(qel_, potential_.grid(), static_cast<int>(atoms_.size()), atoms_.data(), charges.data(),
                  grid_charge_list{}, boundary(), inner_, 80.0F, 0.6F, {fx_.data(), fy_.data(), fz_.data()},
                  widths_.empty() ? nullptr : widths_.data(), prefactors_.empty() ? nullptr : prefactors_.data(),
                  0.001F, b, density, &result, kGradientQuadratic);
    });
    if (out != nullptr) *out = text;
    EXPECT_NE(result, nullptr);
    if (result == nullptr) return {};
    return {result, result + 3 * atoms_.size()};
  }

  // Serves both as the dielectric of the unchanged faces and as the inner value passed to the
  // calculation, which must agree.
  float inner_ = 2.0F;
  PotentialGrid potential_{kN, 0.5F};
  std::vector<float> fx_, fy_, fz_, density_;
  std::vector<boundary_entry> entries_;
  std::vector<pdb_atom_record> atoms_{atom_at(0.3F, -0.2F, 0.1F), atom_at(-0.6F, 0.45F, 0.35F)};
  // Clearing these two vectors makes forces() pass null pointers, which the bad-input test uses.
  std::vector<float> widths_{0.8F, 1.1F};
  std::vector<float> prefactors_{1.0F, 1.0F};
};

TEST_F(BoundaryForcesTest, EmptyListOrNegativeBGivesTheReactionFieldAlone) {
  const std::vector<float> charges{1.0F, -0.5F};
  std::vector<float> expected(6, 0.0F);
  const plain_grid g = potential_.grid();
  // The reference comes from the same routine with the same inputs, so the comparisons below can
  // be exact.
  reaction_field_gradient_at_atoms(atoms_.data(), 2, charges.data(), g.values, nullptr, g.centre, kN, kN, kN,
                                   g.spacing, g.inverse_spacing, expected.data(), grid_charge_list{}, inner_,
                                   kGradientQuadratic);
  std::string out;
  EXPECT_EQ(forces(-1.0F, charges, &out), expected);
  const std::string message = "dielectric component of force not yet calculated for quadratic correction!!\n";
  EXPECT_EQ(out, "");  // the object starts silent
  // Only the verbosity changes between these two runs: the forces stay equal and the message
  // appears.
  vq_set_verbosity("standard", qel_);
  EXPECT_EQ(forces(-1.0F, charges, &out), expected);
  EXPECT_EQ(out, message);
  // Without boundary entries there is no dielectric part to compute, so a positive B gives the
  // same forces and no message.
  entries_.clear();
  EXPECT_EQ(forces(0.5F, charges, &out), expected);
  EXPECT_EQ(out, "");
  // After a run the object still holds the forces and the integer grid under these names, while
  // the temporary grid is gone.
  EXPECT_NE(get_named_array("aforce", qel_), nullptr);
  EXPECT_NE(get_named_array("grid.ival", qel_), nullptr);
  EXPECT_EQ(get_named_array("grid_temp.val", qel_), nullptr);
}

// B = 0.5 weights a face W = 0.75 O, against 0.5005 O for B = 0.001, and a
// third of that where the node's density is the greater.
TEST_F(BoundaryForcesTest, BAveragingWeights) {
  // The weights fit (1 + B) / 2, which is 0.75 for B = 0.5 and 0.5005 for B = 0.001, and (1 - B) /
  // 2 = 0.25 at a density peak.
  const std::vector<float> small = forces(0.001F);
  const std::vector<float> half = forces(0.5F);
  // The surrounding nodes keep density 1, so the centre now exceeds its neighbours.
  density_[static_cast<std::size_t>(centre_node())] = 2.0F;
  const std::vector<float> peaked = forces(0.5F);
  const std::vector<float> peaked_small = forces(0.001F);
  ASSERT_EQ(small.size(), 6U);
  // Guards against a vacuous pass, since the ratios below would also hold if the forces were all
  // zero.
  EXPECT_GT(std::fabs(small[0]), 1e-6F);
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_NEAR(half[c], small[c] * 0.75F / 0.5005F, 1e-6F + 1e-5F * std::fabs(half[c]));
    EXPECT_NEAR(peaked[c], half[c] / 3.0F, 1e-6F + 1e-5F * std::fabs(half[c]));
    EXPECT_EQ(peaked_small[c], small[c]);  // below 0.002 the density is not read
  }
}

// The midpoint model moves the atoms and puts them back bit for bit, even
// where x - h/2 + h/2 would round; an entry on the grid's face is skipped.
TEST_F(BoundaryForcesTest, MidpointModelRestoresAtomsAndSkipsFaceEntries) {
  // With h / 2 = 0.25, 1e-9 - 0.25 rounds to -0.25 and adding 0.25 gives 0, so moving back by
  // arithmetic would lose this value.
  atoms_[0].x = 1e-9F;
  atoms_[1].y = 0.1F + 1e-8F;
  const std::vector<pdb_atom_record> before = atoms_;
  const std::vector<float> f = forces(0.0F);
  EXPECT_EQ(std::memcmp(before.data(), atoms_.data(), before.size() * sizeof(pdb_atom_record)), 0);
  ASSERT_EQ(f.size(), 6U);
  EXPECT_GT(std::fabs(f[0]) + std::fabs(f[1]) + std::fabs(f[2]), 1e-6F);
  for (const float v : f) EXPECT_TRUE(std::isfinite(v));

  entries_.push_back(boundary_entry{});  // node 0, a corner
  entries_.push_back(boundary_entry{});
  // Index 16 is the last of 17 along x, so this entry lies on the high face, as the corner lies on
  // the low ones.
  entries_.back().index = potential_.index(16, 8, 8);
  const int errors = error_count();
  // Exact equality shows that the added entries contribute nothing, and the error count shows that
  // they are skipped quietly.
  EXPECT_EQ(forces(0.0F), f);
  EXPECT_EQ(forces(0.5F), forces(0.5F));
  EXPECT_EQ(error_count(), errors);
}

TEST_F(BoundaryForcesTest, BadInputIsRefused) {
  const int errors = error_count();
  // A boundary entry is present but widths and prefactors are null: one error is counted and the
  // forces come back as zeros, not as a null pointer.
  widths_.clear();
  prefactors_.clear();
  const std::vector<float> f = forces(0.5F);
  EXPECT_EQ(f, std::vector<float>(6, 0.0F));
  EXPECT_EQ(error_count(), errors + 1);

  float* result = nullptr;
  // With object 0 and no atoms the result pointer keeps its null value, and one more error is
  // counted.
  grid_forces(0, potential_.grid(), 0, nullptr, nullptr, grid_charge_list{}, dielectric_boundary_list{}, 2.0F, 80.0F,
              0.6F, {}, nullptr, nullptr, 0.001F, 0.0F, plain_grid{}, &result, 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(error_count(), errors + 2);
}

}  // namespace
