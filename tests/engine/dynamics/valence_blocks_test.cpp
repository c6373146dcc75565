/*
 * Checks that the valence energy routines, which work through their terms in blocks on several
 * threads, give results that do not depend on the thread count. A table of kinds lets the same
 * tests drive each routine, and a fixed seed builds the same random system whenever it is asked
 * for. Results are captured as energy, virial and gradient and compared bit by bit, both between
 * thread counts and with a sum rebuilt one term at a time. The last test covers which bad term is
 * reported when several blocks contain one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/dynamics/valence_blocks.h"
#include "engine/dynamics/valence_energies.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

namespace slot = vlt::engine::slot;
namespace term_array = vlt::engine::term_array;
using vlt::engine::Engine;
using vlt::engine::Vector3;
using vlt_test::FatalStop;

// Many terms on few atoms: every kind fills five blocks, and each atom
// collects a dozen or more terms, so the order it adds them in shows.
constexpr int kAtoms = 600;
// With 1024 terms in a block this is 4 * 1024 + 404 = 4500, so the fifth block is only partly
// filled. A bond has two atoms, which makes 4500 * 2 / 600 = 15 bonds per atom on average.
constexpr int kTerms = 4 * vlt::engine::kTermsPerBlock + 404;
constexpr int kInactive = 40;  // atoms 1..40 are inactive

// Compares the stored bytes, so 0.0 and -0.0 count as different, and a NaN equals another with the
// same bits, unlike with ==.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One kind of valence term: its routine, where it books, and how to copy
// term `from` of one engine into slot 1 of another.
struct Kind {
  // The first roles entries that atoms returns are real atom numbers; the rest are 0 and must not
  // be used as atoms. count returns a reference, so the tests can shorten or restore a list
  // through it. copy_term copies only per-term data: the units and the bond type have to match in
  // both engines already.
  const char* name;
  void (*run)(Engine&);
  int energy_slot;
  int gradient_array;
  int roles;
  std::function<int&(Engine&)> count;
  std::function<std::array<int, 4>(const Engine&, int)> atoms;
  std::function<void(const Engine&, int, Engine&)> copy_term;
};

// A new kind needs an entry here, and its copy_term has to carry over each per-term parameter its
// routine reads. A forgotten one would keep the value already in slot 1 of the target, and the
// rebuilt sum would differ.
std::vector<Kind> kinds() {
  return {
      {"bond", vlt::engine::ebond1, slot::bond, term_array::bond, 2, [](Engine& e) -> int& { return e.bond_list.count; },
       [](const Engine& e, int t) {
         const auto& a = e.bond_list.atoms[static_cast<std::size_t>(t)];
         return std::array<int, 4>{a[0], a[1], 0, 0};
       },
       [](const Engine& from, int t, Engine& to) {
         const auto i = static_cast<std::size_t>(t);
         to.bond_list.atoms[1] = from.bond_list.atoms[i];
         to.bond_list.force_constant[1] = from.bond_list.force_constant[i];
         to.bond_list.ideal_length[1] = from.bond_list.ideal_length[i];
       }},
      {"urey", vlt::engine::eurey1, slot::urey, term_array::urey, 2, [](Engine& e) -> int& { return e.urey_list.count; },
       [](const Engine& e, int t) {
         const auto& a = e.urey_list.atoms[static_cast<std::size_t>(t)];
         return std::array<int, 4>{a[0], a[1], 0, 0};
       },
       [](const Engine& from, int t, Engine& to) {
         const auto i = static_cast<std::size_t>(t);
         to.urey_list.atoms[1] = from.urey_list.atoms[i];
         to.urey_list.force_constant[1] = from.urey_list.force_constant[i];
         to.urey_list.ideal_distance[1] = from.urey_list.ideal_distance[i];
       }},
      {"angle", vlt::engine::eangle1, slot::angle, term_array::angle, 3,
       [](Engine& e) -> int& { return e.angle_list.count; },
       [](const Engine& e, int t) {
         const auto& a = e.angle_list.atoms[static_cast<std::size_t>(t)];
         return std::array<int, 4>{a[0], a[1], a[2], 0};
       },
       [](const Engine& from, int t, Engine& to) {
         const auto i = static_cast<std::size_t>(t);
         to.angle_list.atoms[1] = from.angle_list.atoms[i];
         to.angle_list.force_constant[1] = from.angle_list.force_constant[i];
         to.angle_list.ideal_angle[1] = from.angle_list.ideal_angle[i];
         to.angle_list.fourier_fold[1] = from.angle_list.fourier_fold[i];
         to.angle_list.type[1] = from.angle_list.type[i];
       }},
      {"improper", vlt::engine::eimprop1, slot::improper, term_array::improper, 4,
       [](Engine& e) -> int& { return e.improper_list.count; },
       [](const Engine& e, int t) { return e.improper_list.atoms[static_cast<std::size_t>(t)]; },
       [](const Engine& from, int t, Engine& to) {
         const auto i = static_cast<std::size_t>(t);
         to.improper_list.atoms[1] = from.improper_list.atoms[i];
         to.improper_list.force_constant[1] = from.improper_list.force_constant[i];
         to.improper_list.ideal_angle[1] = from.improper_list.ideal_angle[i];
       }},
      {"imptor", vlt::engine::eimptor1, slot::imptors, term_array::imptors, 4,
       [](Engine& e) -> int& { return e.imptor_list.count; },
       [](const Engine& e, int t) { return e.imptor_list.atoms[static_cast<std::size_t>(t)]; },
       [](const Engine& from, int t, Engine& to) {
         const auto i = static_cast<std::size_t>(t);
         to.imptor_list.atoms[1] = from.imptor_list.atoms[i];
         for (std::size_t f = 0; f < 3; ++f) to.imptor_list.fold[f][1] = from.imptor_list.fold[f][i];
       }},
      {"torsion", vlt::engine::etors1, slot::torsion, term_array::torsion, 4,
       [](Engine& e) -> int& { return e.torsion_list.count; },
       [](const Engine& e, int t) { return e.torsion_list.atoms[static_cast<std::size_t>(t)]; },
       [](const Engine& from, int t, Engine& to) {
         const auto i = static_cast<std::size_t>(t);
         to.torsion_list.atoms[1] = from.torsion_list.atoms[i];
         for (std::size_t f = 0; f < vlt::engine::kTorsionFolds; ++f) {
           to.torsion_list.fold[f][1] = from.torsion_list.fold[f][i];
         }
       }},
  };
}

// Four distinct atoms; every 50th term lies among the inactive atoms and
// so is skipped, and the mutate-in and mutate-out regions (41..60, 61..80)
// make the region rule skip others.
std::array<int, 4> pickAtoms(std::mt19937& rng, int term) {
  // Drawing from 1..40 makes all four atoms inactive, whichever of them a kind uses. That affects
  // 4500 / 50 = 90 terms.
  std::uniform_int_distribution<int> any(1, term % 50 == 0 ? kInactive : kAtoms);
  std::array<int, 4> atoms{};
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    bool repeated = true;
    // Draws again until atom k differs from those before it. This ends only if the range holds at
    // least four numbers, which 40 does. Distinct atoms also matter to the serial sum, which would
    // otherwise add a repeated atom's share twice.
    while (repeated) {
      atoms[k] = any(rng);
      repeated = false;
      for (std::size_t j = 0; j < k; ++j) repeated = repeated || atoms[j] == atoms[k];
    }
  }
  return atoms;
}

void buildSystem(Engine& e) {
  // The seed is fixed so that two engines built in one run hold identical systems; the serial
  // comparison relies on that.
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> coordinate(-6.0, 6.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int atom = 1; atom <= kAtoms; ++atom) {
    vlt_test::placeActiveAtom(e, atom, {coordinate(rng), coordinate(rng), coordinate(rng)});
    // Placing an atom makes it active, so the flag has to be cleared afterwards.
    if (atom <= kInactive) e.active_atoms.flag[static_cast<std::size_t>(atom)] = 0;
  }
  e.mutation_ranges.first_atom = {41, 61, 0};
  e.mutation_ranges.last_atom = {60, 80, 0};
  auto& t = e.term_settings;
  t.bond_type.assign("HARMONIC");
  t.bond_unit = 1.0;
  t.bond_cubic = -2.55;
  t.bond_quartic = 3.79;
  t.urey_unit = 1.0;
  t.angle_unit = 0.0003046;
  t.angle_cubic = -0.014;
  t.improper_unit = 0.0003046;
  t.imptors_unit = 1.0;
  t.torsion_unit = 1.0;
  for (int term = 1; term <= kTerms; ++term) {
    const auto i = static_cast<std::size_t>(term);
    const std::array<int, 4> a = pickAtoms(rng, term);
    e.bond_list.atoms[i] = {a[0], a[1]};
    e.bond_list.force_constant[i] = 300.0 + 100.0 * unit(rng);
    e.bond_list.ideal_length[i] = 1.0 + 8.0 * unit(rng);
    // The kinds use the four drawn atoms in different orders, so their lists do not all give an
    // atom the same role.
    e.urey_list.atoms[i] = {a[2], a[1]};
    e.urey_list.force_constant[i] = 20.0 + 10.0 * unit(rng);
    e.urey_list.ideal_distance[i] = 2.0 + 6.0 * unit(rng);
    e.angle_list.atoms[i] = {a[0], a[1], a[2], 0};
    e.angle_list.force_constant[i] = 40.0 + 20.0 * unit(rng);
    e.angle_list.ideal_angle[i] = 100.0 + 20.0 * unit(rng);
    // Every fifth angle takes the FOURIER form, so both forms occur in each block. The fold of 3
    // is set for all of them, since a FOURIER angle with a fold of 0 is rejected.
    e.angle_list.type[i].assign(term % 5 == 0 ? "FOURIER" : "HARMONIC");
    e.angle_list.fourier_fold[i] = 3.0;
    e.improper_list.atoms[i] = a;
    e.improper_list.force_constant[i] = 10.0 + 10.0 * unit(rng);
    e.improper_list.ideal_angle[i] = 360.0 * unit(rng) - 180.0;
    e.imptor_list.atoms[i] = {a[3], a[1], a[0], a[2]};
    e.torsion_list.atoms[i] = {a[2], a[0], a[3], a[1]};
    for (std::size_t f = 0; f < vlt::engine::kTorsionFolds; ++f) {
      const double phase = f % 2 == 0 ? 0.0 : 180.0;
      // Amplitudes between -0.5 and 0.5 have mixed signs, so contributions partly cancel and the
      // order of adding affects the last bits.
      const std::array<double, 4> fold = {unit(rng) - 0.5, phase, std::cos(phase * std::numbers::pi / 180.0),
                                          std::sin(phase * std::numbers::pi / 180.0)};
      e.torsion_list.fold[f][i] = fold;
      // Improper torsions have three folds, the same as the first three of the torsion with this
      // number.
      if (f < 3) e.imptor_list.fold[f][i] = fold;
    }
  }
  // The lists were filled by index, so their counts are still unset until here; without them the
  // routines would see no terms.
  for (const Kind& kind : kinds()) kind.count(e) = kTerms;
}

// What a term leaves behind: its energy, the diagonal virial and its
// gradient array.
struct Outputs {
  double energy = 0.0;
  std::array<double, 3> virial{};
  std::vector<Vector3> gradient;
};

// The virial holds what earlier terms added; this term adds onto it.
Outputs evaluate(Engine& e, const Kind& kind, const std::array<double, 3>& virial = {}) {
  e.virial_tensor.component.fill(0.0);
  // The diagonal sits in components 1 to 3. It is reset before each run because a term adds to it,
  // and a second run would otherwise start from the first one's sum. The energy slot needs no
  // reset, as the routine overwrites it.
  for (std::size_t k = 0; k < 3; ++k) e.virial_tensor.component[k + 1] = virial[k];
  kind.run(e);
  Outputs out;
  out.energy = e.energy_components.slot[static_cast<std::size_t>(kind.energy_slot)];
  for (std::size_t k = 0; k < 3; ++k) out.virial[k] = e.virial_tensor.component[k + 1];
  const auto& g = e.gradient_components.array[static_cast<std::size_t>(kind.gradient_array)];
  // The range runs up to and including atom kAtoms. Entry 0 belongs to no atom but is copied too,
  // so that indices stay equal to atom numbers.
  out.gradient.assign(g.begin(), g.begin() + kAtoms + 1);
  return out;
}

void expectSameBits(const Outputs& got, const Outputs& want, const std::string& what) {
  EXPECT_TRUE(sameBits(got.energy, want.energy)) << what << ": " << got.energy << " " << want.energy;
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(sameBits(got.virial[k], want.virial[k])) << what << " virial " << k;
  // Differences are counted and reported once; a single misplaced term could otherwise print a
  // failure for many of the 601 * 3 = 1803 components.
  int differing = 0;
  for (std::size_t atom = 0; atom < want.gradient.size(); ++atom) {
    for (std::size_t k = 0; k < 3; ++k) differing += sameBits(got.gradient[atom][k], want.gradient[atom][k]) ? 0 : 1;
  }
  EXPECT_EQ(differing, 0) << what << ": gradient components that differ";
}

class ValenceBlocksTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    // The base class has to run first, since it provides the engine that buildSystem fills.
    EngineFixture::SetUp();
    buildSystem(e());
  }
};

// Every kind over five blocks, on 1, 2, 3 and 8 threads, twice each (the
// second time from the index the first one made): the same bits.
TEST_F(ValenceBlocksTest, SameBitsOnEveryThreadCount) {
  for (const Kind& kind : kinds()) {
    e().pair_search.threads.requested = 1;
    const Outputs one = evaluate(e(), kind);
    // An energy that is NaN or zero could match bit for bit on every thread count and prove
    // nothing, so both are ruled out first.
    ASSERT_TRUE(std::isfinite(one.energy)) << kind.name;
    ASSERT_NE(one.energy, 0.0) << kind.name;
    for (int threads : {2, 3, 8, 1}) {
      e().pair_search.threads.requested = threads;
      for (int round = 1; round <= 2; ++round) {
        expectSameBits(evaluate(e(), kind), one,
                       std::string(kind.name) + " on " + std::to_string(threads) + " threads, round " +
                           std::to_string(round));
      }
    }
  }
}

// The serial loop, rebuilt from the terms one at a time: each atom's
// gradient is the sum of its terms' shares in term order, to the bit; the
// energy and virial, summed in blocks, agree to 1e-12, and a system of one
// block (the first 1024 terms) keeps the serial loop's bits for them too.
TEST_F(ValenceBlocksTest, BlocksKeepTheSerialLoopsSums) {
  std::unique_ptr<Engine> single_owner = vlt::engine::makeEngine(host_);
  Engine& single = *single_owner;
  buildSystem(single);
  constexpr int kOneBlock = vlt::engine::kTermsPerBlock;
  const std::array<double, 3> earlier = {12.5, -3.25, 0.1};
  for (const Kind& kind : kinds()) {
    // With a count of 1 the second engine evaluates slot 1 alone, whatever its other slots hold.
    kind.count(single) = 1;
    Outputs serial;
    // The serial virial starts from the same earlier values as the block run, then takes one term
    // at a time. Adding a finished sum to them at the end would round differently.
    serial.virial = earlier;
    serial.gradient.assign(kAtoms + 1, Vector3{});
    Outputs first_block;
    for (int t = 1; t <= kTerms; ++t) {
      // The term in slot 1 changes while the count stays 1, so an index kept from the previous
      // call must not be reused on the strength of the count alone.
      kind.copy_term(e(), t, single);
      const Outputs term = evaluate(single, kind);
      serial.energy += term.energy;
      for (std::size_t k = 0; k < 3; ++k) serial.virial[k] += term.virial[k];
      const std::array<int, 4> atoms = kind.atoms(e(), t);
      // Only the term's own atoms are added, in term order, which is the order the block version
      // has to reproduce for each atom.
      for (int role = 0; role < kind.roles; ++role) {
        const auto atom = static_cast<std::size_t>(atoms[static_cast<std::size_t>(role)]);
        for (std::size_t k = 0; k < 3; ++k) serial.gradient[atom][k] += term.gradient[atom][k];
      }
      // Taken after term 1024 has been added, so it holds exactly the first block.
      if (t == kOneBlock) first_block = serial;
    }
    e().pair_search.threads.requested = 3;
    const Outputs blocks = evaluate(e(), kind, earlier);
    // Energy and virial are copied from the block run so that the bitwise check judges the
    // gradient alone. Summing by blocks rounds differently from one long sum, so those two are
    // compared by tolerance below.
    Outputs summed = serial;
    summed.energy = blocks.energy;
    summed.virial = blocks.virial;
    expectSameBits(blocks, summed, std::string(kind.name) + " gradient");
    EXPECT_NEAR(blocks.energy, serial.energy, 1e-12 * std::fabs(serial.energy)) << kind.name;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(blocks.virial[k], serial.virial[k], 1e-12 * std::fabs(serial.virial[k])) << kind.name;
    }
    // Shortening the list to 1024 terms leaves one block, where no block sums have to be joined.
    // Energy and virial must then match the serial snapshot to the bit as well.
    kind.count(e()) = kOneBlock;
    expectSameBits(evaluate(e(), kind, earlier), first_block, std::string(kind.name) + " in one block");
    kind.count(e()) = kTerms;
  }
}

// Terms of unknown form in the second and third blocks: whichever thread
// finds one first, the run stops at the first in term order.
TEST_F(ValenceBlocksTest, FirstBadAngleInTermOrderStops) {
  auto& angles = e().angle_list;
  // Term 1031, the seventh of the second block, which covers 1025 to 2048.
  constexpr std::size_t kBad = vlt::engine::kTermsPerBlock + 7;
  angles.type[kBad].assign("QUARTIC");
  // These atoms lie above the inactive 1..40 and outside the mutated regions 41..80, so neither
  // rule skips the term before its type is looked at. They also give the message known numbers.
  angles.atoms[kBad] = {101, 102, 103, 0};
  angles.type[kBad + 1500].assign("FOURIER");
  // Term 2531, in the third block, is bad in another way: its type is known, but its fold is 0.
  angles.fourier_fold[kBad + 1500] = 0.0;
  // Term 2049 opens the third block, so a thread working there can meet it before another thread
  // has reached the seventh term of the second block. The message must still name term 1031.
  angles.type[2 * vlt::engine::kTermsPerBlock + 1].assign("BAD");
  for (int threads : {1, 8}) {
    openLog();
    e().pair_search.threads.requested = threads;
    EXPECT_THROW(vlt::engine::eangle1(e()), FatalStop) << threads;
    EXPECT_NE(log().find("\n EANGLE1  --  Unknown Angle Type QUARTIC at Atoms 101 102 103; Use HARMONIC or FOURIER\n"),
              std::string::npos)
        << threads;
  }
}

}  // namespace
