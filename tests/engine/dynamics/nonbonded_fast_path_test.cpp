#include "engine/dynamics/nonbonded_fast_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dynamics/cluster_kernels.h"
#include "engine/dynamics/cluster_pair_lists.h"
#include "engine/dynamics/energy_gradient.h"
#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/nonbonded_energy.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/set_up_driver.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using vlt::engine::Vector3;
namespace slot = vlt::engine::slot;

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

constexpr int kWaterOxygenType = 6;
constexpr int kWaterHydrogenType = 7;

// Everything the non-bonded term writes: the energies (with the
// intermolecular one), the gradient arrays and the virial.
struct TermOutputs {
  std::vector<double> energy, gradient, virial;

  std::vector<std::uint64_t> bits() const {
    std::vector<std::uint64_t> out;
    for (const auto* part : {&energy, &gradient, &virial}) {
      for (double v : *part) out.push_back(std::bit_cast<std::uint64_t>(v));
    }
    return out;
  }
};

double largest(const std::vector<double>& values) {
  double most = 0.0;
  for (double v : values) most = std::max(most, std::fabs(v));
  return most;
}

// Against the plain loop, which sums in another order: each energy to
// 1e-12 of itself, each gradient and virial component to 1e-10 and 1e-12
// of the largest one.
void expectCloseToPlainLoop(const TermOutputs& fast, const TermOutputs& plain, const std::string& what) {
  for (std::size_t i = 0; i < plain.energy.size(); ++i) {
    EXPECT_NEAR(fast.energy[i], plain.energy[i], 1.0e-12 * std::fabs(plain.energy[i])) << what << ", energy " << i;
  }
  const double g = largest(plain.gradient);
  for (std::size_t i = 0; i < plain.gradient.size(); ++i) {
    ASSERT_NEAR(fast.gradient[i], plain.gradient[i], 1.0e-10 * g) << what << ", gradient value " << i;
  }
  const double v = largest(plain.virial);
  for (std::size_t i = 0; i < plain.virial.size(); ++i) {
    EXPECT_NEAR(fast.virial[i], plain.virial[i], 1.0e-12 * v) << what << ", virial " << i;
  }
}

class NonbondedFastPathTest : public vlt_test::EngineFixture {
 protected:
  void setUpFromKeys(const std::vector<std::string>& keys) {
    write("shared.prm", std::string(vlt_test::kSharedParameters));
    vlt_test::setSharedKeys(e(), keys);
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    ASSERT_EQ(e().output_switches.abort, 0);
  }

  void prepareShared(const std::vector<std::string>& keys) {
    engine_ = vlt::engine::makeEngine(host_);
    vlt_test::connectShared(e());
    vlt_test::typeShared(e());
    vlt_test::placeShared(e());
    setUpFromKeys(keys);
  }

  // Waters on a cubic lattice of the given spacing, each turned its own
  // way, centred on the origin.
  void prepareWaters(int per_side, double spacing, const std::vector<std::string>& keys) {
    engine_ = vlt::engine::makeEngine(host_);
    auto& c = e().atom_coordinates;
    std::vector<vlt_test::Bond> bonds;
    const double bond = 0.9572;
    const double half_angle = 0.5 * 104.52 * 3.14159265358979323846 / 180.0;
    int atom = 0;
    for (int m = 0; m < per_side * per_side * per_side; ++m) {
      const Vector3 o = {(m % per_side + 0.5) * spacing - 0.5 * per_side * spacing + 0.2 * std::sin(1.3 * m),
                         ((m / per_side) % per_side + 0.5) * spacing - 0.5 * per_side * spacing,
                         (m / (per_side * per_side) + 0.5) * spacing - 0.5 * per_side * spacing};
      const double turn = 2.1 * m, tilt = 0.7 * m;
      const Vector3 axis = {std::cos(turn) * std::cos(tilt), std::sin(turn) * std::cos(tilt), std::sin(tilt)};
      const Vector3 side = {-std::sin(turn), std::cos(turn), 0.0};
      vlt_test::addWater(bonds, atom + 1);
      for (int h = 0; h < 3; ++h) {
        const double sign = h == 1 ? 1.0 : -1.0;
        const double along = h == 0 ? 0.0 : bond * std::cos(half_angle);
        const double across = h == 0 ? 0.0 : sign * bond * std::sin(half_angle);
        ++atom;
        c.x[at(atom)] = o[0] + along * axis[0] + across * side[0];
        c.y[at(atom)] = o[1] + along * axis[1] + across * side[1];
        c.z[at(atom)] = o[2] + along * axis[2] + across * side[2];
        c.type[at(atom)] = h == 0 ? kWaterOxygenType : kWaterHydrogenType;
      }
    }
    vlt_test::connect(e(), atom, bonds);
    setUpFromKeys(keys);
  }

  // One evaluation as the energy driver runs the term, through the plain
  // loop or the fast path with the given thread count and instruction set
  // (0 the widest).
  TermOutputs evaluate(bool plain, int threads, int isa = 0) {
    vlt::engine::Engine& en = e();
    en.virial_tensor = {};
    en.intermolecular_energy = {};
    if (en.periodic_box.use_box != 0 && keep_in_cell_) vlt::engine::bounds(en);
    en.pair_search.threads.requested = threads;
    en.pair_search.vector_isa = isa;
    if (plain) vlt::engine::enbn1a(en);
    else vlt::engine::enbn1(en);
    TermOutputs out;
    for (int s : {slot::vdw, slot::vdw14, slot::charge}) out.energy.push_back(en.energy_components.slot[at(s)]);
    out.energy.push_back(en.intermolecular_energy.value);
    for (int array = 7; array <= 9; ++array) {
      for (int atom = 1; atom <= en.atom_coordinates.count; ++atom) {
        for (double v : en.gradient_components.array[at(array)][at(atom)]) out.gradient.push_back(v);
      }
    }
    for (double v : en.virial_tensor.component) out.virial.push_back(v);
    return out;
  }

  // The fast path close to the plain loop, and the same bits with 1, 2 and
  // 5 threads on every instruction set this processor has.
  void expectFastPathMatchesPlainLoop(const std::string& what) {
    ASSERT_TRUE(vlt::engine::nonbondedFastPathApplies(e())) << what;
    const TermOutputs plain = evaluate(true, 1);
    ASSERT_NE(plain.energy[0], 0.0) << what;
    const TermOutputs reference = evaluate(false, 1);
    expectCloseToPlainLoop(reference, plain, what);
    const int widest = static_cast<int>(vlt::engine::widestVectorIsa());
    for (int isa = 1; isa <= widest; ++isa) {
      for (int threads : {1, 2, 5}) {
        EXPECT_EQ(evaluate(false, threads, isa).bits(), reference.bits())
            << what << ", " << threads << " threads, instruction set " << isa;
      }
    }
  }

  bool keep_in_cell_ = true;

  void moveAll(double amount) {
    auto& c = e().atom_coordinates;
    for (int i = 1; i <= c.count; ++i) {
      c.x[at(i)] += amount * std::sin(0.37 * i);
      c.y[at(i)] += amount * std::cos(0.91 * i);
      c.z[at(i)] += amount * std::sin(1.73 * i + 0.4);
    }
  }
};

// The shared system and water boxes whose grids have one, two and several
// cells along an edge, with and without a cell and neutral groups.
TEST_F(NonbondedFastPathTest, MatchesThePlainLoopWithTheSameBitsForEveryThreadCountAndVectorWidth) {
  struct Case {
    const char* what;
    bool waters;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"shared system in vacuum", false, {"CUTOFF 8.0"}},
      {"shared system in a cell", false, {"A-AXIS 30.0"}},
      {"shared system with neutral groups", false, {"A-AXIS 30.0", "NEUTRAL-GROUPS", "TAPER 0.4"}},
      {"waters, one grid cell along an edge", true, {"A-AXIS 18.6"}},
      {"waters, three grid cells along an edge", true, {"A-AXIS 24.8", "CUTOFF 6.0"}},
      {"waters with neutral groups", true, {"A-AXIS 24.8", "CUTOFF 6.0", "NEUTRAL-GROUPS"}},
      {"a water cluster in vacuum", true, {"CUTOFF 6.0"}},
      {"waters with bonded pairs counted", true, {"A-AXIS 24.8", "CUTOFF 6.0", "CHG-12-USE 0", "CHG-13-USE -1"}},
  };
  for (const Case& c : cases) {
    if (c.waters) {
      const int per_side = 8;
      const double spacing = c.keys.front() == "A-AXIS 18.6" ? 18.6 / per_side : 24.8 / per_side;
      prepareWaters(per_side, spacing, c.keys);
    } else {
      prepareShared(c.keys);
    }
    expectFastPathMatchesPlainLoop(c.what);
  }
}

// A small water cluster whose centre distances spread over the whole taper
// zone (3.1 to 10.7 Angstrom against a taper from 5.85 to 9): on every
// instruction set the gradient is the slope of the energy, so that each
// coefficient of the taper, the charge correction and their slopes counts.
TEST_F(NonbondedFastPathTest, GradientIsTheSlopeOfTheEnergyAcrossTheTaperOnEveryInstructionSet) {
  const int widest = static_cast<int>(vlt::engine::widestVectorIsa());
  for (const bool groups : {false, true}) {
    std::vector<std::string> keys = {"CUTOFF 9.0"};
    if (groups) keys.emplace_back("NEUTRAL-GROUPS");
    prepareWaters(3, 3.1, keys);
    ASSERT_TRUE(vlt::engine::nonbondedFastPathApplies(e()));
    for (int isa = 1; isa <= widest; ++isa) {
      const std::string what = std::string(groups ? "groups" : "atoms") + ", instruction set " + std::to_string(isa);
      const auto energy = [this, isa](vlt::engine::Engine& en) {
        evaluate(false, 1, isa);
        return en.energy_components.slot[at(slot::vdw)] + en.energy_components.slot[at(slot::charge)];
      };
      vlt_test::expectGradientMatchesDifferences(e(), vlt::engine::term_array::nonbonded, energy, what);
    }
  }
}

// The cluster lists are kept while no atom has moved half their
// buffer, and remade after; a molecule moved by a whole cell edge needs no
// new lists. The results stay close to the plain loop's throughout.
TEST_F(NonbondedFastPathTest, CandidateListsFollowTheAtoms) {
  prepareWaters(8, 3.1, {"A-AXIS 24.8", "CUTOFF 6.0"});
  expectFastPathMatchesPlainLoop("at the start");
  EXPECT_EQ(vlt::engine::candidateListRebuilds(e()), 1);

  moveAll(0.2);
  expectFastPathMatchesPlainLoop("every atom moved a little");
  EXPECT_EQ(vlt::engine::candidateListRebuilds(e()), 1);

  for (int atom = 1; atom <= 3; ++atom) e().atom_coordinates.x[at(atom)] += 24.8;
  expectFastPathMatchesPlainLoop("a water moved by a cell edge");
  EXPECT_EQ(vlt::engine::candidateListRebuilds(e()), 1);

  e().atom_coordinates.y[at(100)] += 1.0;
  expectFastPathMatchesPlainLoop("one atom moved beyond half the margin");
  EXPECT_EQ(vlt::engine::candidateListRebuilds(e()), 2);

  e().periodic_box.length[0] = e().replica_cells.edge[0] = 25.0;
  e().periodic_box.half_length[0] = e().replica_cells.half_edge[0] = 12.5;
  expectFastPathMatchesPlainLoop("a longer cell");
  EXPECT_EQ(vlt::engine::candidateListRebuilds(e()), 3);
}

// The next lists' buffer is chosen from how fast the atoms moved during
// the last ones, so that lists last about kListEvaluations evaluations:
// slow atoms get a thin buffer, fast ones a wide one, within the bounds.
TEST_F(NonbondedFastPathTest, TheBufferFollowsTheAtomsSpeed) {
  struct Case {
    double step;  // Angstrom per evaluation along each axis
    double buffer;
  };
  const double lasting = 2.0 * 0.02 * std::sqrt(3.0) * vlt::engine::kListEvaluations;
  for (const Case& c : {Case{0.002, vlt::engine::kLeastBuffer}, Case{0.02, lasting},
                        Case{0.5, vlt::engine::kMostBuffer}}) {
    prepareWaters(8, 3.1, {"A-AXIS 24.8", "CUTOFF 6.0"});
    evaluate(false, 1);
    ASSERT_EQ(vlt::engine::clusterListBuffer(e()), vlt::engine::kFirstBuffer);
    auto& a = e().atom_coordinates;
    while (vlt::engine::candidateListRebuilds(e()) < 2) {
      for (int atom = 1; atom <= a.count; ++atom) {
        a.x[at(atom)] += c.step;
        a.y[at(atom)] += c.step;
        a.z[at(atom)] += c.step;
      }
      evaluate(false, 1);
    }
    EXPECT_NEAR(vlt::engine::clusterListBuffer(e()), c.buffer, 1.0e-9) << c.step << " Angstrom a step";
  }
}

// The whole energy driver on a box of a few thousand atoms, so that the
// atom ranges it clears and sums on the threads, and those of the layout
// and lists it remakes, are more than one: the same bits for every thread
// count and instruction set, over evaluations that move the atoms far
// enough for the clusters and lists to be remade (each run makes its own).
TEST_F(NonbondedFastPathTest, TheEnergyDriverGivesTheSameBitsForEveryThreadCount) {
  prepareWaters(11, 3.1, {"A-AXIS 34.1", "CUTOFF 6.0"});
  ASSERT_GT(e().atom_coordinates.count, 2048);
  // The driver keeps molecules in the cell, which may move one by an edge
  // (and its coordinates by a rounding): every run starts from the same
  // coordinates.
  const auto start = e().atom_coordinates;
  struct Case {
    int threads;
    int isa;  // 0 the widest
  };
  constexpr int kEvaluations = 8;
  std::vector<std::uint64_t> reference;
  for (const Case& c : {Case{1, 0}, Case{3, 0}, Case{8, 0}, Case{8, 1}}) {
    e().atom_coordinates = start;
    e().pair_search.state.reset();
    e().pair_search.threads.requested = c.threads;
    e().pair_search.vector_isa = c.isa;
    std::vector<std::uint64_t> bits;
    for (int evaluation = 0; evaluation < kEvaluations; ++evaluation) {
      std::vector<Vector3> derivs(at(e().atom_coordinates.count + 1));
      double energy = 0.0;
      vlt::engine::gradient(e(), energy, derivs);
      bits.push_back(std::bit_cast<std::uint64_t>(energy));
      for (const Vector3& g : derivs) {
        for (double v : g) bits.push_back(std::bit_cast<std::uint64_t>(v));
      }
      moveAll(0.5);
    }
    EXPECT_GE(vlt::engine::candidateListRebuilds(e()), 3) << c.threads << " threads";
    if (reference.empty()) reference = bits;
    EXPECT_EQ(bits, reference) << c.threads << " threads, instruction set " << c.isa;
  }
}

// The pairs the kernel took up, counted over its lists and slots: within
// the cutoff exactly the pairs of atoms of different waters that lie
// within it (those of one water are left out), and no more of them than
// of the lanes it computed, on every instruction set.
TEST_F(NonbondedFastPathTest, CountsThePairsWithinTheCutoffThatTheKernelComputed) {
  prepareWaters(8, 3.1, {"A-AXIS 24.8", "CUTOFF 6.0"});
  const auto& c = e().atom_coordinates;
  const double edge = 24.8, cutoff = 6.0;
  std::int64_t expected = 0;
  for (int i = 1; i <= c.count; ++i) {
    for (int j = i + 1; j <= c.count; ++j) {
      if ((i - 1) / 3 == (j - 1) / 3) continue;
      std::array<double, 3> d = {c.x[at(i)] - c.x[at(j)], c.y[at(i)] - c.y[at(j)], c.z[at(i)] - c.z[at(j)]};
      for (double& u : d) u -= edge * std::nearbyint(u / edge);
      if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= cutoff * cutoff) ++expected;
    }
  }
  ASSERT_GT(expected, 0);
  EXPECT_EQ(vlt::engine::fastPathPairCounts(e()).computed, 0) << "before any evaluation";
  const int widest = static_cast<int>(vlt::engine::widestVectorIsa());
  for (int isa = 1; isa <= widest; ++isa) {
    evaluate(false, 2, isa);
    const vlt::engine::ClusterPairCounts counts = vlt::engine::fastPathPairCounts(e());
    EXPECT_EQ(counts.inside, expected) << "instruction set " << isa;
    EXPECT_LE(counts.evaluated, counts.computed) << "instruction set " << isa;
    EXPECT_LT(counts.inside, counts.evaluated) << "instruction set " << isa;
  }
}

// Molecules left far outside the cell: separations of many cell edges
// wrap as the plain loop wraps them.
TEST_F(NonbondedFastPathTest, SeparationsOfManyEdgesWrapAsInThePlainLoop) {
  prepareWaters(8, 3.1, {"A-AXIS 24.8", "CUTOFF 6.0"});
  keep_in_cell_ = false;
  for (int atom = 1; atom <= 3; ++atom) e().atom_coordinates.x[at(atom)] += 3.0 * 24.8;
  for (int atom = 31; atom <= 33; ++atom) e().atom_coordinates.z[at(atom)] -= 5.0 * 24.8;
  expectFastPathMatchesPlainLoop("waters many cell edges away");
}

// Cells the fast path does not cover go to the plain loop, which alone
// reports what it finds wrong with them.
TEST_F(NonbondedFastPathTest, LeavesOtherCellsAndNonFiniteCoordinatesToThePlainLoop) {
  prepareShared({"A-AXIS 30.0", "BETA 110.0"});
  EXPECT_FALSE(vlt::engine::nonbondedFastPathApplies(e()));
  prepareShared({"A-AXIS 30.0", "OCTAHEDRON"});
  EXPECT_FALSE(vlt::engine::nonbondedFastPathApplies(e()));
  prepareShared({"A-AXIS 30.0"});
  EXPECT_TRUE(vlt::engine::nonbondedFastPathApplies(e()));
  e().atom_coordinates.z[at(7)] = std::nan("");
  EXPECT_FALSE(vlt::engine::nonbondedFastPathApplies(e()));
  EXPECT_THROW(vlt::engine::enbn1(e()), vlt_test::FatalStop);
}

}  // namespace
