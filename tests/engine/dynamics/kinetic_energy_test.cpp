/*
 * Sums the kinetic energy of 7000 synthetic atoms independently in long double and compares the
 * engine's result with it. The fixture rebuilds an identical engine for each thread count, so the
 * thread request is the only input that differs between runs. The single-thread result is checked
 * against the reference sum and then serves as the bit pattern for the runs on 2, 3 and 8 threads.
 */
#include "engine/dynamics/kinetic_energy.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "tests/engine/setup/engine_fixture.h"

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Enough atoms for several ranges of the threads' loop, every fifth one
// inactive with a velocity that would swamp the sum.
class KineticEnergyTest : public vlt_test::EngineFixture {
 protected:
  static constexpr int kAtoms = 7000;

  void fresh(int threads) {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    auto& e = this->e();
    for (int i = 1; i <= kAtoms; ++i) {
      vlt_test::placeActiveAtom(e, i, {0.1 * i, 0.0, 0.0});
      e.atom_identities.mass[at(i)] = 1.0 + (i % 7);
      e.motion_arrays.velocity[at(i)] = {0.001 * (i % 13), -0.5 + 0.0003 * i, 2.0 / i};
      if (i % 5 == 0) {
        // Comes after the ordinary set-up of the atom, so the cleared flag and the huge velocity
        // are what remain.
        e.active_atoms.flag[at(i)] = 0;
        e.motion_arrays.velocity[at(i)] = {1.0e6, 1.0e6, 1.0e6};
      }
    }
    e.pair_search.threads.requested = threads;
  }
};

TEST_F(KineticEnergyTest, OnEveryThreadCountTheSameBitsOfTheActiveAtomsEnergy) {
  long double expected = 0.0L;
  for (int i = 1; i <= kAtoms; ++i) {
    // Must match the i % 5 rule in fresh(): 1400 atoms drop out and 5600 count.
    if (i % 5 == 0) continue;
    const long double vx = 0.001L * (i % 13), vy = -0.5L + 0.0003L * i, vz = 2.0L / i;
    expected += (1.0L + (i % 7)) * (vx * vx + vy * vy + vz * vz);
  }
  expected *= 0.5L * vlt::engine::kAccelerationToEnergy;
  fresh(1);
  const double one = vlt::engine::kineticEnergy(e());
  EXPECT_NEAR(one, static_cast<double>(expected), 1e-13 * static_cast<double>(expected));
  for (int threads : {2, 3, 8}) {
    fresh(threads);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(vlt::engine::kineticEnergy(e())), std::bit_cast<std::uint64_t>(one))
        << threads << " threads";
  }
}

}  // namespace
