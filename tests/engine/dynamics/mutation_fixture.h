#pragma once
// Two systems for the tests of mutation runs, set up from their key lines
// as the dynamics driver does (the run keywords first, then the whole
// set-up): the shared 41-atom system, and a small solvated one whose six
// rigid waters come last, as FAST-WATER needs them.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/dynamics/free_energy_keywords.h"
#include "engine/dynamics/mutating_nonbonded.h"
#include "engine/dynamics/set_up_driver.h"
#include "tests/engine/dynamics/shared_system.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace vlt_test {

// The solvated system, types of the shared force field:
//   1-2   CH3-CH2, the mutate-in region (MUTATE-IN 2)
//   3-4   two sodium ions, the mutate-out region (MUTATE-OUT 4); ion 3
//         sits 1.4 Angstrom from the first water's oxygen, where only
//         the soft core keeps the energy finite
//   5-7   propane CH3-CH2-CH3, environment
//   8-25  six TIP3P waters, oxygen first, in a 16 Angstrom cell: some pairs
//         within the water taper start, some beyond it, two across a face
inline constexpr int kFirstWater = 8;
inline constexpr int kWaters = 6;
inline constexpr int kSolvatedAtoms = kFirstWater - 1 + 3 * kWaters;

struct WaterPlacement {
  vlt::engine::Vector3 oxygen, u, v;  // u, v orthonormal: the hydrogens lie in their plane
};

inline const std::vector<WaterPlacement> kWaterPlacements = {
    {{-5.5, -5.0, -5.0}, {-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}}, {{5.5, -5.5, -4.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
    {{-5.0, 5.5, 4.5}, {0.6, 0.8, 0.0}, {0.0, 0.0, -1.0}},    {{5.0, 5.0, -5.5}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}},
    {{-1.0, 1.5, 5.5}, {0.8, 0.0, 0.6}, {0.0, 1.0, 0.0}},     {{0.0, -0.5, -5.0}, {-0.6, 0.0, -0.8}, {0.0, -1.0, 0.0}},
};

inline const std::vector<vlt::engine::Vector3> kSolutePositions = {
    {0.3, 0.2, 0.1},  {1.8, 0.3, -0.1}, {-4.2, -5.0, -4.6}, {-3.6, 2.7, -1.4},
    {0.5, -4.2, 2.0}, {1.9, -4.8, 2.4}, {3.2, -4.1, 2.0},
};

// What every solvated run states: the regions, the cell, the reach and
// the charges of the united-atom groups (the propane is neutral).
inline const std::vector<std::string> kSolvatedKeys = {"MUTATE-IN 2",  "MUTATE-OUT 4", "A-AXIS 16.0",
                                                       "CUTOFF 7.5",   "TAPER 5.0",    "NEUTRAL-GROUPS",
                                                       "CHARGE 1 0.2", "CHARGE 2 -0.4"};

// The fast path of the waters, with its shorter reach.
inline const std::vector<std::string> kFastWaterKeys = {"FAST-WATER 8",     "MOLECULAR-VIRIAL",      "NEIGHBOR-LIST",
                                                        "NEIGHBOR-CUT 7.9", "NEIGHBOR-FREQ 1",       "WATER-CUTOFF 7.0",
                                                        "WATER-TAPER 5.5",  "NEIGHBOR-WATER-CUT 7.5"};

inline std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class MutationFixture : public EngineFixture {
 protected:
  // The shared system with these key lines after DELTAG (or without it:
  // a plain run).
  void prepareShared(const std::vector<std::string>& keys, bool mutation = true) {
    engine_ = vlt::engine::makeEngine(host_);
    write("shared.prm", std::string(kSharedParameters));
    connectShared(e());
    typeShared(e());
    placeShared(e());
    runSetUp(mutation ? joined({"DELTAG"}, keys) : keys);
  }

  // The solvated system with these key lines after DELTAG.
  void prepareSolvated(const std::vector<std::string>& keys) {
    engine_ = vlt::engine::makeEngine(host_);
    write("shared.prm", std::string(kSharedParameters));
    std::vector<Bond> bonds = {{1, 2}, {5, 6}, {6, 7}};
    for (int w = 0; w < kWaters; ++w) addWater(bonds, kFirstWater + 3 * w);
    connect(e(), kSolvatedAtoms, bonds);
    const std::vector<int> solute_types = {1, 2, 8, 8, 1, 2, 1};
    auto& c = e().atom_coordinates;
    for (std::size_t i = 0; i < kSolutePositions.size(); ++i) {
      c.type[i + 1] = solute_types[i];
      place(static_cast<int>(i + 1), kSolutePositions[i]);
    }
    for (int w = 0; w < kWaters; ++w) placeWater(kFirstWater + 3 * w, kWaterPlacements[static_cast<std::size_t>(w)]);
    runSetUp(joined({"DELTAG"}, keys));
  }

  // A CH3-CH2 pair (atoms 1-2) among per_edge^3 TIP3P waters on a lattice
  // 3.1 Angstrom apart, each turned its own way, with these key lines after
  // DELTAG (the cell edge is per_edge * 3.1).
  void prepareWaterLattice(const std::vector<std::string>& keys, int per_edge) {
    engine_ = vlt::engine::makeEngine(host_);
    write("shared.prm", std::string(kSharedParameters));
    constexpr double kSpacing = 3.1;
    const int waters = per_edge * per_edge * per_edge;
    std::vector<Bond> bonds = {{1, 2}};
    for (int w = 0; w < waters; ++w) addWater(bonds, 3 + 3 * w);
    connect(e(), 2 + 3 * waters, bonds);
    auto& c = e().atom_coordinates;
    c.type[1] = 1;
    c.type[2] = 2;
    place(1, {0.4, 0.3, 1.6});
    place(2, {1.9, 0.4, 1.4});
    const double half = 0.5 * kSpacing * per_edge;
    for (int w = 0; w < waters; ++w) {
      const vlt::engine::Vector3 o{kSpacing * (w % per_edge) - half, kSpacing * (w / per_edge % per_edge) - half,
                                   kSpacing * (w / (per_edge * per_edge)) - half};
      const double turn = 0.7 * w;
      placeWater(3 + 3 * w, {o, {std::cos(turn), std::sin(turn), 0.0}, {0.0, 0.0, 1.0}});
    }
    runSetUp(joined({"DELTAG"}, keys));
  }

  // The term as the energy driver runs it: what it only adds to is cleared
  // first. Returns its energy.
  double evaluate() {
    e().virial_tensor = {};
    e().intermolecular_energy = {};
    e().free_energy_state.accumulators.fill(0.0);
    e().free_energy_state.more_accumulators.fill(0.0);
    vlt::engine::enbn1mut(e());
    return energy();
  }

  double energy() {
    const auto& slots = e().energy_components.slot;
    return slots[vlt::engine::slot::vdw] + slots[vlt::engine::slot::charge];
  }

  // The four current couplings C_in, C_out, VDW_in, VDW_out, with the
  // derived table.
  void couple(double c_in, double c_out, double vdw_in, double vdw_out) {
    auto& f = e().free_energy_state;
    f.coupling[0] = c_in;
    f.coupling[1] = c_out;
    f.coupling[2] = vdw_in;
    f.coupling[3] = vdw_out;
    vlt::engine::fillSoftcoreTable(f);
  }

 private:
  // A TIP3P water led by its oxygen, its bonds at 104.52 degrees.
  void placeWater(int oxygen, const WaterPlacement& p) {
    constexpr double kBond = 0.9572;                         // Angstrom
    const double bend = 104.52 * 3.141592653589793 / 180.0;  // radians
    vlt::engine::Vector3 h1{}, h2{};
    for (std::size_t a = 0; a < 3; ++a) {
      h1[a] = p.oxygen[a] + kBond * p.u[a];
      h2[a] = p.oxygen[a] + kBond * (std::cos(bend) * p.u[a] + std::sin(bend) * p.v[a]);
    }
    place(oxygen, p.oxygen);
    place(oxygen + 1, h1);
    place(oxygen + 2, h2);
    auto& type = e().atom_coordinates.type;
    type[static_cast<std::size_t>(oxygen)] = 6;
    type[static_cast<std::size_t>(oxygen + 1)] = 7;
    type[static_cast<std::size_t>(oxygen + 2)] = 7;
  }

  void place(int atom, const vlt::engine::Vector3& r) {
    auto& c = e().atom_coordinates;
    const auto i = static_cast<std::size_t>(atom);
    c.x[i] = r[0];
    c.y[i] = r[1];
    c.z[i] = r[2];
  }

  void runSetUp(const std::vector<std::string>& keys) {
    setSharedKeys(e(), keys);
    openLog();
    vlt::engine::kdeltag(e());
    vlt::engine::mechanic(e());
    openLog();  // without the set-up's own lines
  }
};

}  // namespace vlt_test
