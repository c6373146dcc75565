/*
 * Checks the table-based electrostatic energies and forces of point charges on a uniform grid, and
 * the direct Coulomb sums beside them. Expected numbers come from the octant table, from 560.737/r
 * and from a finite difference. The table lives in a shared state that the fixture resets around
 * each test, so a test that reads octant() has to fill it first, by unpack_lookup_table() or by a
 * call that unpacks on first use. Two fixture helpers run the same atoms through both lookup
 * routines so that their results can be compared.
 */
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "tests/support/atom_records.h"

namespace {

namespace tk = vlt::toolkit;
using vlt_test::printed;

// Each axis runs from 0 to 32, so the strides are 33 and 33^2 = 1089; (3, 7, 2) reads entry 3 +
// 231 + 2178 = 2412. Arguments outside that range reach a wrong entry or run past the end, hence
// the absolute values in table_at.
float octant(int x, int y, int z) {
  return tk::electrostatics_state().lookup_tables.octant[static_cast<std::size_t>(x + 33 * y + 1089 * z)];
}

// The octant value of any offset, by the lattice's mirror symmetry.
float table_at(int x, int y, int z) { return octant(std::abs(x), std::abs(y), std::abs(z)); }

// 560.737/r plus the first lattice correction, (5 (x^4+y^4+z^4)/r^4 - 3) / (32 pi r^3) in g.
double far_field(int x, int y, int z) {
  // r must not be zero, since both terms divide by it. On an axis the quartic ratio is 1 and the
  // correction comes to 560.737 / (4 r^3): at (32, 0, 0) that is 560.737 / 131072 = 0.0043.
  const double r2 = x * x + y * y + z * z;
  const double r = std::sqrt(r2);
  const double quartic = (std::pow(x, 4) + std::pow(y, 4) + std::pow(z, 4)) / (r2 * r2);
  return 560.737 / r + 4.0 * std::numbers::pi * 560.737 * (5.0 * quartic - 3.0) / (32.0 * std::numbers::pi * r2 * r);
}

using vlt_test::atom_at;

// 65 nodes per axis around the origin: node 32 sits at 0.
plain_grid cube_grid(float spacing) {
  plain_grid g;
  g.nx = g.ny = g.nz = 65;
  g.spacing = spacing;
  g.inverse_spacing = 1.0F / spacing;
  return g;
}

class UniformLookupTest : public ::testing::Test {
 protected:
  // The reset clears the unpacked table, so no test depends on what ran before it; the message
  // test needs this, because only the first use prints.
  void SetUp() override {
    tk::reset_electrostatics_state();
    qel_ = vq_make_qel();
    vq_set_verbosity("standard", qel_);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }

  float uniform_energy(const std::vector<pdb_atom_record>& atoms, const std::vector<float>& q, float eps, float h,
                       int kind = 0) {
    // Starting at -1 exposes a call that never writes its result where zero is expected.
    float e = -1.0F;
    lookup_uniform_energy(qel_, atoms.data(), static_cast<int>(atoms.size()), q.data(), eps, cube_grid(h), kind, &e);
    return e;
  }
  float force_energy(const std::vector<pdb_atom_record>& atoms, const std::vector<float>& q, float eps, float h,
                     std::vector<float>* forces = nullptr, int kind = 0) {
    float e = -1.0F;
    float* f = nullptr;
    lookup_energy_and_forces(qel_, atoms.data(), static_cast<int>(atoms.size()), q.data(), eps, cube_grid(h), kind, &f,
                             &e);
    // The routine hands back its force array through f, three floats per atom, so the copy has to
    // be made before free_Z_array releases it.
    if (forces != nullptr) forces->assign(f, f + 3 * atoms.size());
    free_Z_array(qel_, f);
    return e;
  }

  int qel_ = 0;
};

TEST_F(UniformLookupTest, UnpackFillsTablesAndMatchesKnownValues) {
  EXPECT_EQ(unpack_lookup_table(), 3364);
  EXPECT_EQ(tk::compute_packed_lookup_values().size(), 3364U);
  const tk::UniformLookupTables& t = tk::electrostatics_state().lookup_tables;
  // centred covers offsets -16 to 16 on each axis with the same strides, so offset zero is entry
  // 16 * (1 + 33 + 1089) = 17968.
  EXPECT_EQ(t.centred[17968], t.octant[0]);
  EXPECT_EQ(t.octant[1], octant(1, 0, 0));
  // Mirror and permutation symmetry, and the empty corner beyond radius 32.
  EXPECT_EQ(octant(3, 7, 2), octant(7, 2, 3));
  EXPECT_EQ(t.centred[static_cast<std::size_t>(16 + 33 * 16 + 1089 * 16)], t.centred[17968]);
  EXPECT_EQ(t.centred[0], octant(16, 16, 16));
  // 32^2 + 1 = 1025 lies just past the squared radius 1024, so this entry stays zero.
  EXPECT_EQ(octant(32, 1, 0), 0.0F);
  EXPECT_FLOAT_EQ(t.inverse_sqrt[4], 0.5F);

  // g(0) is Watson's integral.
  EXPECT_NEAR(octant(0, 0, 0), 4.0 * std::numbers::pi * 560.737 * 0.2527310098586, 3e-4);
  struct Known {
    int x, y, z;
    float value;
  };
  for (const Known& k : {Known{0, 0, 0, 1780.8525F}, Known{1, 0, 0, 606.4474F}, Known{1, 1, 0, 388.9037F},
                         Known{1, 1, 1, 307.0729F}, Known{2, 0, 0, 302.2176F}})
    EXPECT_NEAR(octant(k.x, k.y, k.z), k.value, 2e-3) << k.x << k.y << k.z;
  // Far out the values follow 1/r with the lattice's own correction (which
  // puts T(32,0,0) 0.0043 above 560.737/32).
  for (const Known& k : {Known{32, 0, 0, 0}, Known{18, 18, 18, 0}, Known{20, 15, 3, 0}})
    EXPECT_NEAR(octant(k.x, k.y, k.z), far_field(k.x, k.y, k.z), 1e-4) << k.x << k.y << k.z;
}

TEST_F(UniformLookupTest, PlacementNodesAndWeights) {
  // Grid of spacing 0.5 around the origin: node 32 at 0, u = 2 x + 32.
  const std::vector<pdb_atom_record> atoms{atom_at(0.125F, 0.25F, 0.0F), atom_at(0.25F, 0.3F, -0.05F),
                                           atom_at(1.0F, 1.0F, 1.0F)};
  const std::vector<float> q{1.0F, -1.0F, 0.0F};
  float* w = nullptr;
  std::int32_t* nodes = nullptr;
  interpolate_at_atoms(qel_, atoms.data(), 3, q.data(), cube_grid(0.5F), kPlacementLinearDerivatives, &w, &nodes);
  // Atom 0: corner (32, 32, 32), fractions (0.25, 0.5, 0).
  EXPECT_EQ((std::vector<int>{nodes[0], nodes[1], nodes[2]}), (std::vector<int>{32, 32, 32}));
  // The eight corners go round the lower face, then the upper one. With gx = 0.75, fx = 0.25 and
  // gy = fy = 0.5 the lower face gives gx gy = 0.375, fx gy = 0.125, fx fy = 0.125, gx fy = 0.375;
  // fz = 0 empties the upper face.
  const std::vector<float> linear{0.375F, 0.125F, 0.125F, 0.375F, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<float>(w, w + 8), linear);
  // d/dfx block (starts at 8 * 3): -gy gz, gy gz, fy gz, -fy gz on the lower face.
  EXPECT_EQ(std::vector<float>(w + 24, w + 28), (std::vector<float>{-0.5F, 0.5F, 0.5F, -0.5F}));
  // The uncharged atom keeps its node and gets no weight.
  EXPECT_EQ(nodes[6], 34);
  // The array has four blocks of 8 * 3 = 24 floats, the weights and then the derivatives; atom 2
  // occupies entries 16 to 23 of each.
  for (int block = 0; block < 4; ++block)
    for (int a = 0; a < 8; ++a) EXPECT_EQ(w[block * 24 + 16 + a], 0.0F);

  interpolate_at_atoms(qel_, atoms.data(), 3, q.data(), cube_grid(0.5F), kPlacementQuadratic, &w, &nodes);
  // Atom 0: fx = 0.25 stays, fy = 0.5 exactly stays on the lower node; atom 1:
  // u = 32.5, 32.6, 31.9 -> nodes 32, 33, 32.
  EXPECT_EQ((std::vector<int>{nodes[0], nodes[1], nodes[2], nodes[3], nodes[4], nodes[5]}),
            (std::vector<int>{32, 32, 32, 32, 33, 32}));
  float total = 0.0F;
  for (int a = 0; a < 27; ++a) total += w[a];
  EXPECT_NEAR(total, 1.0F, 1e-6);
  // fz = 0: the centre weight is 3/4 on z, and x (f = 0.25) weights 1/32, 11/16, 9/32.
  EXPECT_FLOAT_EQ(w[13], 0.6875F * 0.5F * 0.75F);
  // x runs fastest, so entry 12 is the lower x neighbour of the centre entry 13. Its x weight is
  // (0.5 - 0.25)^2 / 2 = 1/32, against 0.75 - 0.25^2 = 11/16 at the centre; the y centre weight is
  // 0.75 - 0.5^2 = 0.5.
  EXPECT_FLOAT_EQ(w[12], 0.03125F * 0.5F * 0.75F);
  free_Z_array(qel_, w);
  free_Z_array(qel_, nodes);
}

TEST_F(UniformLookupTest, TableSatisfiesTheLatticeLaplacian) {
  unpack_lookup_table();
  double worst = 0.0;
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Skips nodes that could have a neighbour outside radius 32, where the table holds zeros.
        // (17, 17, 17) gives 3 * 18^2 = 972 and is checked; (18, 18, 18) gives 1083 and isn't.
        if ((x + 1) * (x + 1) + (y + 1) * (y + 1) + (z + 1) * (z + 1) > 1024) continue;
        const double laplacian = 6.0 * table_at(x, y, z) - table_at(x + 1, y, z) - table_at(x - 1, y, z) -
                                 table_at(x, y + 1, z) - table_at(x, y - 1, z) - table_at(x, y, z + 1) -
                                 table_at(x, y, z - 1);
        // Six times a node minus its six neighbours vanishes except at the charge, where it is 4
        // pi * 560.737 = 7046.43. The known values agree: 6 * (1780.8525 - 606.4474) = 7046.43.
        if (x + y + z == 0)
          EXPECT_NEAR(laplacian, 7046.43, 2e-3);
        else
          worst = std::max(worst, std::fabs(laplacian));
      }
  EXPECT_LT(worst, 5e-4);  // single-precision rounding of values up to 1781
}

TEST_F(UniformLookupTest, FirstUserUnpacksOnceAndSaysSo) {
  const std::vector<pdb_atom_record> atoms{atom_at(0, 0, 0)};
  const std::vector<float> q{1.0F};
  // The first lookup fills the table and prints; the second goes through the other routine and
  // must find the table ready, since both share one state.
  EXPECT_EQ(printed([&] { uniform_energy(atoms, q, 1.0F, 1.0F); }), "unpacked 3364 elements\n");
  EXPECT_EQ(tk::electrostatics_state().lookup_tables.unpacked, 1);
  EXPECT_EQ(printed([&] { force_energy(atoms, q, 1.0F, 1.0F); }), "");
}

TEST_F(UniformLookupTest, SingleAtomGivesTheGridSelfEnergy) {
  unpack_lookup_table();
  const float t0 = octant(0, 0, 0);
  // On a node the linear weights put the whole charge there: q^2 T0 / (2 h eps).
  const std::vector<pdb_atom_record> on_node{atom_at(0, 0, 0)};
  EXPECT_NEAR(uniform_energy(on_node, {2.0F}, 4.0F, 0.5F), 4.0F * t0 / (2.0F * 0.5F * 4.0F), 1e-3);
  EXPECT_NEAR(force_energy(on_node, {2.0F}, 4.0F, 0.5F), 4.0F * t0 / (2.0F * 0.5F * 4.0F), 1e-3);
  // Off the node, and with the quadratic stencil, the two routines still agree.
  const std::vector<pdb_atom_record> off_node{atom_at(0.13F, -0.21F, 0.37F)};
  for (int kind : {0, 1}) {
    const float e = uniform_energy(off_node, {-1.5F}, 2.0F, 0.7F, kind);
    EXPECT_GT(e, 0.0F);
    EXPECT_LT(e, 2.25F * t0 / (2.0F * 0.7F * 2.0F));  // spreading lowers the self term
    EXPECT_NEAR(force_energy(off_node, {-1.5F}, 2.0F, 0.7F, nullptr, kind), e, 1e-4F * e) << kind;
  }
}

TEST_F(UniformLookupTest, PairsFarApartAreCoulombAndNearPairsUseTheTable) {
  unpack_lookup_table();
  const float t0 = octant(0, 0, 0);
  // Each atom sits on a node and adds T0 / 4, so taking off T0 / 2 leaves the pair term alone.
  const float self = (1.0F + 1.0F) * t0 / (2.0F * 2.0F);  // q = +-1, h = 1, eps = 2
  // The two routines switch from the table to plain 1/r at different radii, both inclusive: 14
  // spacings still uses the table in the energy routine but not in the force routine.
  struct Case {
    float distance;
    bool table_in_uniform;  // r <= 14 spacings
    bool table_in_forces;   // r <= 10 spacings
  };
  for (const Case& c : {Case{20.0F, false, false}, Case{5.0F, true, true}, Case{10.0F, true, true},
                        Case{14.0F, true, false}}) {
    const int steps = static_cast<int>(c.distance);
    const std::vector<pdb_atom_record> atoms{atom_at(0, 0, 0), atom_at(c.distance, 0, 0)};
    const std::vector<float> q{1.0F, -1.0F};
    const float table_pair = -octant(steps, 0, 0) / 2.0F;
    // At 14 spacings the table exceeds Coulomb by about 560.737 / (4 * 14^3) = 0.051, or 0.026
    // after division by eps, so a tolerance of 2e-3 tells the two apart.
    const float coulomb_pair = -560.737F / (2.0F * c.distance);
    EXPECT_NEAR(uniform_energy(atoms, q, 2.0F, 1.0F) - self, c.table_in_uniform ? table_pair : coulomb_pair, 2e-3)
        << c.distance;
    EXPECT_NEAR(force_energy(atoms, q, 2.0F, 1.0F) - self, c.table_in_forces ? table_pair : coulomb_pair, 2e-3)
        << c.distance;
  }
}

TEST_F(UniformLookupTest, PairForceOfDistantChargesIsTheCoulombGradient) {
  // Subtracting each atom's lone run leaves the pair part of the gradient.
  const std::vector<pdb_atom_record> atoms{atom_at(0.2F, 0.1F, 0), atom_at(12.2F, 16.1F, 0)};
  const std::vector<float> q{1.0F, 2.0F};
  std::vector<float> both;
  std::vector<float> alone0;
  std::vector<float> alone1;
  force_energy(atoms, q, 4.0F, 0.8F, &both);
  // Off a node an atom has a gradient from its own spread charge even when alone, so the lone runs
  // are needed to isolate the pair. The pair is 20 apart, 25 spacings of 0.8, well beyond the
  // table.
  force_energy({atoms[0]}, {q[0]}, 4.0F, 0.8F, &alone0);
  force_energy({atoms[1]}, {q[1]}, 4.0F, 0.8F, &alone1);
  // dE/dr_0 = 560.737 q0 q1 (r_1 - r_0) / (eps r^3), r = 20.
  const float scale = 560.737F * 2.0F / (4.0F * 8000.0F);
  // scale is 0.035, so this component is about 0.42. It is positive for like charges because the
  // array holds dE/dr, not the force: moving atom 0 towards atom 1 raises the energy.
  EXPECT_NEAR(both[0] - alone0[0], scale * 12.0F, 1e-4);
  EXPECT_NEAR(both[1] - alone0[1], scale * 16.0F, 1e-4);
  EXPECT_NEAR(both[3] - alone1[0], -scale * 12.0F, 1e-4);
  EXPECT_NEAR(both[4] - alone1[1], -scale * 16.0F, 1e-4);
  EXPECT_NEAR(both[2] - alone0[2], 0.0F, 1e-4);
}

TEST_F(UniformLookupTest, LookupForcesAreTheGradientOfTheEnergy) {
  // A near pair inside the look-up radius: compare with a central difference.
  for (int kind : {0, 1}) {
    std::vector<pdb_atom_record> atoms{atom_at(0.3F, 0.35F, 0.1F), atom_at(2.9F, 1.45F, -0.6F)};
    const std::vector<float> q{1.0F, -0.5F};
    std::vector<float> forces;
    // The forces are taken before atom 1 moves. It then goes to y + 0.01 and, by the double step
    // back, to y - 0.01; index 4 is its y component.
    force_energy(atoms, q, 2.0F, 1.0F, &forces, kind);
    const float step = 0.01F;
    atoms[1].y += step;
    const float up = force_energy(atoms, q, 2.0F, 1.0F, nullptr, kind);
    atoms[1].y -= 2.0F * step;
    const float down = force_energy(atoms, q, 2.0F, 1.0F, nullptr, kind);
    EXPECT_NEAR(forces[4], (up - down) / (2.0F * step), 0.02F) << kind;
  }
}

TEST_F(UniformLookupTest, ZeroChargesGiveNothing) {
  const std::vector<pdb_atom_record> atoms{atom_at(0, 0, 0), atom_at(3, 0, 0), atom_at(0, 25, 0)};
  const std::vector<float> q{0.0F, 0.0F, 0.0F};
  std::vector<float> forces;
  EXPECT_EQ(uniform_energy(atoms, q, 1.0F, 1.0F), 0.0F);
  EXPECT_EQ(force_energy(atoms, q, 1.0F, 1.0F, &forces), 0.0F);
  EXPECT_EQ(forces, std::vector<float>(9, 0.0F));
  std::vector<float> potentials{1.0F, 2.0F, 3.0F};
  lookup_self_potential_correction(qel_, atoms.data(), 3, q.data(), 1.0F, cube_grid(1.0F), 0, potentials.data());
  EXPECT_EQ(potentials, (std::vector<float>{1.0F, 2.0F, 3.0F}));
  float e = -1.0F;
  lookup_cross_energy(qel_, atoms.data(), 3, q.data(), atoms.data(), 3, q.data(), 1.0F, cube_grid(1.0F), 0, &e);
  EXPECT_EQ(e, 0.0F);
  // An empty or negative count is an empty set.
  EXPECT_EQ(uniform_energy({}, {}, 1.0F, 1.0F), 0.0F);
  float* f = nullptr;
  // A negative count still returns 1 and sets the energy to zero.
  EXPECT_EQ(lookup_energy_and_forces(qel_, atoms.data(), -2, q.data(), 1.0F, cube_grid(1.0F), 0, &f, &e), 1);
  EXPECT_EQ(e, 0.0F);
  free_Z_array(qel_, f);
}

TEST_F(UniformLookupTest, SelfCorrectionRemovesOnlyTheOwnTerm) {
  unpack_lookup_table();
  const std::vector<pdb_atom_record> atoms{atom_at(0, 0, 0), atom_at(1, 0, 0)};
  // The uncharged atom is only two spacings from the charged one, yet its potential must not
  // change: the routine takes off an atom's own contribution and leaves its neighbours' alone.
  const std::vector<float> q{2.0F, 0.0F};
  std::vector<float> potentials{10.0F, 10.0F};
  lookup_self_potential_correction(qel_, atoms.data(), 2, q.data(), 4.0F, cube_grid(0.5F), 0, potentials.data());
  EXPECT_NEAR(potentials[0], 10.0F - octant(0, 0, 0), 1e-3);  // q T0 / (h eps) = 2 T0 / (0.5 * 4)
  EXPECT_EQ(potentials[1], 10.0F);
}

TEST_F(UniformLookupTest, CrossEnergyIsHalfTheTablePair) {
  unpack_lookup_table();
  const std::vector<pdb_atom_record> a{atom_at(0, 0, 0)};
  const std::vector<pdb_atom_record> b{atom_at(3, 4, 0), atom_at(0, 0, 20)};
  const std::vector<float> qa{1.0F};
  const std::vector<float> qb{2.0F, 1.0F};
  float e = 0.0F;
  lookup_cross_energy(qel_, a.data(), 1, qa.data(), b.data(), 2, qb.data(), 1.0F, cube_grid(1.0F), 0, &e);
  // The far atom's 1/r comes from the table at the truncated r^2 = 400.
  EXPECT_NEAR(e, 0.5F * (2.0F * octant(3, 4, 0) + 560.737F / 20.0F), 1e-3);
}

TEST_F(UniformLookupTest, GridChargeListEnergyAndPotentials) {
  unpack_lookup_table();
  // The index runs fastest in x, then y, then z: on the 40^3 grid the three nodes are entries
  // 1641, 1644 and 52841.
  std::vector<grid_charge_entry> entries(3);
  // Nodes (1,1,1), (4,1,1) and (1,1,33) of a 40^3 grid; the last is 32 steps away from the first.
  entries[0].index = 1 + 40 * (1 + 40 * 1);
  entries[0].charge = 1.0F;
  entries[1].index = 4 + 40 * (1 + 40 * 1);
  entries[1].charge = -1.0F;
  entries[2].index = 1 + 40 * (1 + 40 * 33);
  entries[2].charge = 0.5F;
  // The 99 shows that the potential written to extra[0] replaces the old value instead of adding
  // to it.
  entries[0].extra[0] = 99.0F;
  grid_charge_list list;
  list.entries = entries.data();
  list.count = 3;
  list.nx = list.ny = list.nz = 40;
  float e = 0.0F;
  const std::string out = printed([&] { grid_charge_lookup_energy(qel_, list, &e, 0.5F, 2.0F); });
  // Entries 0 and 1 are 3 steps apart and use the table. The other two pairs, at 32 and sqrt(1033)
  // = 32.1 steps, count as beyond it, so a distance of exactly 32 already takes 1/r. The first
  // message appears although the table was filled above.
  EXPECT_EQ(out, "unpack\nnumber of grid charges= 3\n3 pairs,2 beyond lookup\n");
  const float t0 = octant(0, 0, 0);
  const float w01 = octant(3, 0, 0);
  const float w02 = 560.737F / 32.0F;
  const float w12 = 560.737F / std::sqrt(9.0F + 1024.0F);
  const float c = 1.0F / (0.5F * 2.0F);
  // c is 1 here. In the energy each self term is halved, q^2 T0 / 2, while the potentials below
  // carry the full q T0.
  EXPECT_NEAR(e, c * (t0 / 2 * (1 + 1 + 0.25F) - w01 + 0.5F * w02 - 0.5F * w12), 2e-3);
  EXPECT_NEAR(entries[0].extra[0], c * (t0 - w01 + 0.5F * w02), 2e-3);
  EXPECT_NEAR(entries[2].extra[0], c * (0.5F * t0 + w02 - w12), 2e-3);

  list.count = -1;
  EXPECT_EQ(printed([&] { grid_charge_lookup_energy(qel_, list, &e, 0.5F, 2.0F); }),
            "unpack\nnumber of grid charges= 0\n0 pairs,0 beyond lookup\n");
  EXPECT_EQ(e, 0.0F);
}

class CoulombSumTest : public UniformLookupTest {
 protected:
  // Makes handle 0 print at the standard level, as the last call did.
  void prime_printer() { vq_printf(qel_, "%s", ""); }
};

TEST_F(CoulombSumTest, PairSumsByHand) {
  const std::vector<pdb_atom_record> atoms{atom_at(0, 0, 0), atom_at(2, 0, 0), atom_at(0, 0, 4)};
  const std::vector<float> q{1.0F, 1.0F, -2.0F};
  // pairs: 1/2, -2/4, -2/sqrt(20)
  const float expected = 560.737F / 2.0F * (0.5F - 0.5F - 2.0F / std::sqrt(20.0F));
  EXPECT_NEAR(coulomb_energy_of_atoms(atoms.data(), q.data(), 3, 2.0F), expected, 1e-3);
  std::vector<float> forces(9, 0.0F);
  EXPECT_NEAR(coulomb_energy_and_forces(atoms.data(), q.data(), 3, 2.0F, forces.data()), expected, 1e-3);
  // Atom 1 is pushed along +x by atom 0 (like charges) and pulled toward atom 2.
  const float r3 = std::pow(20.0F, 1.5F);
  // These are real forces, the negative gradient, unlike the lookup arrays above. With r^3 = 89.44
  // the x component is 280.3685 * (0.25 - 0.0447) = 57.6.
  EXPECT_NEAR(forces[3], 280.3685F * (1.0F / 4.0F - 2.0F * 2.0F / r3), 1e-3);
  EXPECT_NEAR(forces[5], 280.3685F * (2.0F * 4.0F / r3), 1e-3);
  float sum[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) sum[a] += forces[static_cast<std::size_t>(3 * i + a)];
  for (float s : sum) EXPECT_NEAR(s, 0.0F, 1e-4);  // Newton's third law
}

TEST_F(CoulombSumTest, CoincidentChargesAreSkippedAndReported) {
  const std::vector<pdb_atom_record> atoms{atom_at(1, 1, 1), atom_at(1, 1, 1)};
  const std::vector<float> q{1.0F, 1.0F};
  prime_printer();
  float e = -1.0F;
  // The one pair at zero distance would divide by zero, so it is left out and counted. Nothing
  // else remains, and the energy becomes 0 rather than staying at -1.
  EXPECT_EQ(printed([&] { e = coulomb_energy_of_atoms(atoms.data(), q.data(), 2, 1.0F); }),
            "WARNING: 1 charges were coincident. these interactions were ignored\n");
  EXPECT_EQ(e, 0.0F);
  std::vector<float> forces(6, 0.0F);
  prime_printer();
  printed([&] { e = coulomb_energy_and_forces(atoms.data(), q.data(), 2, 1.0F, forces.data()); });
  EXPECT_EQ(e, 0.0F);
  EXPECT_EQ(forces, std::vector<float>(6, 0.0F));
}

TEST_F(CoulombSumTest, MoleculeSums) {
  const int m = vq_make_molecule();
  // The -1 values show whether a refused call, one that returns 0, wrote to its output.
  float out[3] = {-1, -1, -1};
  EXPECT_EQ(molecule_self_coulomb_energy(m, 1.0F, out), 0);  // no atoms
  vq_set_molecule_atom_number(3, m);
  const float xyz[9] = {0, 0, 0, 3, 0, 0, 0, 4, 0};
  vq_set_molecule_coordinates(xyz, m);
  EXPECT_EQ(molecule_coulomb_per_atom(m, 1.0F, out), 0);  // no charges
  EXPECT_EQ(out[0], -1.0F);
  const float charges[3] = {1.0F, -1.0F, 2.0F};
  vq_set_molecule_charges(charges, m);
  float energy = 0.0F;
  ASSERT_EQ(molecule_self_coulomb_energy(m, 2.0F, &energy), 1);
  const float pairs[3] = {-1.0F / 3.0F, 2.0F / 4.0F, -2.0F / 5.0F};  // 01, 02, 12
  EXPECT_NEAR(energy, 280.3685F * (pairs[0] + pairs[1] + pairs[2]), 1e-3);
  ASSERT_EQ(molecule_coulomb_per_atom(m, 2.0F, out), 1);
  // Each pair is counted in full for both its atoms, so the three entries add up to twice the
  // molecule's energy: the factors 0.1667 - 0.7333 + 0.1 give -0.4667, against -0.2333 for the
  // pairs.
  EXPECT_NEAR(out[0], 280.3685F * (pairs[0] + pairs[1]), 1e-3);
  EXPECT_NEAR(out[1], 280.3685F * (pairs[0] + pairs[2]), 1e-3);
  EXPECT_NEAR(out[2], 280.3685F * (pairs[1] + pairs[2]), 1e-3);
}

}  // namespace
