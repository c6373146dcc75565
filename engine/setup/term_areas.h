#pragma once
// Which potential terms are on, and the functional forms and unit factors
// of the terms. The struct defaults are those of a fresh engine; `field`
// sets the force-field defaults at the start of every set-up.

#include <array>

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

// One flag per potential term, 1 = on.
struct PotentialSwitches {
  int bond = 0;
  int angle = 0;
  int stretch_bend = 0;
  int urey = 0;
  int angle_angle = 0;
  int opbend = 0;
  int opdist = 0;
  int improper = 0;
  int imptors = 0;
  int torsion = 0;
  int stretch_torsion = 0;
  int torsion_torsion = 0;
  int vdw = 0;
  int charge = 0;
  int charge_dipole = 0;
  int dipole = 0;
  int multipole = 0;
  int polarization = 0;
  int reaction_field = 0;
  int solvation = 0;
  int born = 0;  // Born-radius solvation: set by the solvation set-up only
  int metal = 0;
  int restraint = 0;
  int extra = 0;  // Poisson-Boltzmann and surface-area term
};

struct TermSettings {
  double bond_cubic = 0;
  double bond_quartic = 0;
  double bond_unit = 0;
  FixedText<8> bond_type;
  double dielectric = 0;
  double charge_scale = 0;
  int charge_use12 = 0;
  int charge_use13 = 0;
  int charge_use14 = 0;
  int neighbor_groups = 0;
  int neutral_groups = 0;
  double urey_cubic = 0;
  double urey_quartic = 0;
  double urey_unit = 0;
  double angle_cubic = 0;
  double angle_quartic = 0;
  double angle_pentic = 0;
  double angle_sextic = 0;
  double angle_unit = 0;
  double stretch_bend_unit = 0;
  double angle_angle_unit = 0;
  double opbend_unit = 0;
  double opdist_unit = 0;
  int mm2_stretch_bend = 0;
  double improper_unit = 0;
  double imptors_unit = 0;
  double torsion_unit = 0;
  double stretch_torsion_unit = 0;
};

struct VdwSettings {
  double exp_a = 0;
  double exp_b = 0;
  double exp_c = 0;
  double gamma_halgren = 0;
  double delta_halgren = 0;
  double vdw_scale = 0;
  std::array<double, 8> gaussian_coefficient{};
  int gaussian_terms = 0;
  int vdw_use12 = 0;
  int vdw_use13 = 0;
  int vdw_use14 = 0;
  FixedText<13> vdw_type;
  FixedText<5> radius_type;
  FixedText<8> radius_size;
  FixedText<10> radius_rule;
  FixedText<10> epsilon_rule;
  FixedText<8> gauss_type;
};

template <typename T>
using PerClassPair = std::array<std::array<T, kMaxClasses + 1>, kMaxClasses + 1>;

// Combined van der Waals parameters of every class pair, the atoms that
// carry van der Waals parameters and the classes whose well depth is zero.
struct VdwPairTables {
  PerClassPair<double> radius{};
  PerClassPair<double> depth{};
  PerClassPair<double> radius14{};
  PerClassPair<double> depth14{};
  int site_count = 0;
  std::array<int, kMaxAtoms + 1> site{};
  std::array<int, kMaxClasses + 1> zero_depth{};  // 1: the class's well depth is exactly 0.0
};

}  // namespace vlt::engine
