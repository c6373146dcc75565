#pragma once
// Small systems for the Born-radius and implicit-solvent tests, set into
// the engine as the set-up would leave them: atoms with their charges,
// classes and solvation parameters, bonded and 1-3/1-4 partner lists, the
// non-bonded settings and a charge cutoff.

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dynamics/implicit_solvation.h"
#include "engine/setup/engine_context.h"
#include "tests/engine/dynamics/finite_difference.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/dynamics/topology_links.h"

namespace vlt_test {

inline constexpr double kBornFactor = -327.81303047254147;
inline constexpr double kBornOffset = -0.09;

struct SolvatedAtom {
  vlt::engine::Vector3 r;
  double charge = 0.0;
  double radius = 1.5;  // solvation radius, Angstrom
  int atom_class = 1;
  double volume = 10.0;       // STILL and ACE
  double descreen = 0.8;      // HCT
  double self_term = -100.0;  // STILL
  int molecule = 1;
  bool active = true;
};

class SolvationFixture : public EngineFixture {
 protected:
  static std::size_t at(int index) { return static_cast<std::size_t>(index); }

  void SetUp() override {
    EngineFixture::SetUp();
    defaults();
  }

  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    defaults();
  }

  // Dielectric 1, the 1-4 factors 1/2 and 1/1.25, and a charge cutoff of 8
  // with the taper from 5.
  void defaults() {
    auto& t = e().term_settings;
    t.dielectric = 1.0;
    t.charge_scale = 2.0;
    e().vdw_settings.vdw_scale = 1.25;
    reach(8.0, 5.0);
  }

  void reach(double cutoff, double taper_start) {
    e().cutoff_settings.charge_cutoff = cutoff;
    e().cutoff_settings.charge_taper = taper_start;
  }

  // model: ONION, STILL, HCT or ACE, with the model constants of the
  // solvation set-up.
  void place(const std::vector<SolvatedAtom>& atoms, const std::string& model) {
    auto& c = e().atom_coordinates;
    auto& sites = e().charge_list;
    auto& s = e().solvation_arrays;
    c.count = static_cast<int>(atoms.size());
    sites.count = c.count;
    s.model.assign(model);
    s.born_offset = kBornOffset;
    s.still_constants = {0.073, 0.921, 6.211, 15.236, 1.254};
    const double coefficient = model == "ONION" ? 0.0072 : model == "STILL" ? 0.0049 : model == "HCT" ? 0.0054 : 0.003;
    for (int i = 1; i <= c.count; ++i) {
      const SolvatedAtom& a = atoms[at(i - 1)];
      const auto slot = at(i);
      c.x[slot] = a.r[0];
      c.y[slot] = a.r[1];
      c.z[slot] = a.r[2];
      e().atom_identities.atom_class[slot] = a.atom_class;
      e().molecule_lists.molecule_of[slot] = a.molecule;
      e().active_atoms.flag[slot] = a.active ? 1 : 0;
      sites.atom[slot] = i;
      sites.site_of_atom[slot] = i;
      sites.charge[slot] = a.charge;
      s.radius[slot] = a.radius;
      s.volume[slot] = a.volume;
      s.descreen_scale[slot] = a.descreen;
      s.polarization_self_term[slot] = a.self_term;
      s.surface_coefficient[slot] = coefficient;
    }
  }

  void pairTable(int a, int b, double rv, double eps, double rv14, double eps14) {
    auto& t = e().vdw_pair_tables;
    for (const auto& [p, q] : {std::array{a, b}, std::array{b, a}}) {
      t.radius[at(p)][at(q)] = rv;
      t.depth[at(p)][at(q)] = eps;
      t.radius14[at(p)][at(q)] = rv14;
      t.depth14[at(p)][at(q)] = eps14;
    }
  }

  // The ACE tables of one ordered class pair.
  void aceTable(int ci, int ck, double prefactor, double width, double radius) {
    auto& s = e().solvation_arrays;
    s.ace_prefactor[at(ci)][at(ck)] = prefactor;
    s.ace_width[at(ci)][at(ck)] = width;
    s.ace_radius[at(ci)][at(ck)] = radius;
  }

  void bond(int a, int b) { linkBond(e(), a, b); }
  void partner13(int a, int b) { linkPartner13(e(), a, b); }
  void partner14(int a, int b) { linkPartner14(e(), a, b); }

  double energyOf(int s) const { return engine_->energy_components.slot[at(s)]; }
  double bornRadius(int atom) const { return engine_->solvation_arrays.born_radius[at(atom)]; }
  double chainSum(int atom) const { return engine_->solvation_arrays.born_chain_sum[at(atom)]; }
  const vlt::engine::Vector3& gradientOf(int array, int atom) const {
    return engine_->gradient_components.array[at(array)][at(atom)];
  }

  // As the energy driver leaves them before the term: virial and
  // intermolecular energy cleared, since the term only adds to them.
  void clearDriverSums() {
    e().virial_tensor = {};
    e().intermolecular_energy = {};
  }

  // The term's whole gradient, its pair loop's array and its chain rule's
  // together, gathered into the extra term's array (which neither term
  // writes) for the check against differences of its whole energy.
  void gatherGradient(std::initializer_list<int> arrays) {
    auto& g = e().gradient_components.array;
    auto& whole = g[vlt::engine::term_array::extra];
    for (int i = 1; i <= e().atom_coordinates.count; ++i) {
      whole[at(i)] = {};
      for (int a : arrays) {
        for (std::size_t k = 0; k < 3; ++k) whole[at(i)][k] += g[at(a)][at(i)][k];
      }
    }
  }

  double esolv1Energy() {
    clearDriverSums();
    vlt::engine::esolv1(e());
    gatherGradient({vlt::engine::term_array::nonbonded, vlt::engine::term_array::solvation});
    namespace slot = vlt::engine::slot;
    return energyOf(slot::vdw) + energyOf(slot::vdw14) + energyOf(slot::charge) + energyOf(slot::solvation);
  }

  // The self energy of one charge with Born radius b, shifted at rm.
  static double selfEnergy(double q, double b, double rm) {
    const double qq = kBornFactor * q * q;
    return qq / (2.0 * b) - qq / (2.0 * std::sqrt(b * b * std::exp(-rm * rm / (4.0 * b * b)) + rm * rm));
  }

  static double nonpolarEnergy(double coefficient, double radius, double b) {
    return 4.0 * std::numbers::pi * coefficient * (radius + 1.4) * (radius + 1.4) * std::pow(radius / b, 6);
  }
};

}  // namespace vlt_test
