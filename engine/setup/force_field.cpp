#include "engine/setup/force_field.h"

#include "engine/setup/engine_context.h"
#include "engine/setup/forcefield_keywords.h"
#include "engine/setup/parameter_file.h"

namespace vlt::engine {
namespace {

// Angle-type energies are written per degree squared.
constexpr double kPerDegreeSquared = 0.00030461741978670857;

// Every term on except torsion-torsion, reaction field, metal and the
// extra term; the Born-radius flag belongs to the solvation set-up.
void setSwitchDefaults(PotentialSwitches& s) {
  s.bond = s.angle = s.stretch_bend = s.urey = s.angle_angle = 1;
  s.opbend = s.opdist = s.improper = s.imptors = s.torsion = s.stretch_torsion = 1;
  s.torsion_torsion = 0;
  s.vdw = s.charge = s.charge_dipole = s.dipole = s.multipole = s.polarization = 1;
  s.reaction_field = 0;
  s.solvation = 1;
  s.metal = 0;
  s.restraint = 1;
  s.extra = 0;
}

void setTermDefaults(TermSettings& t) {
  t.bond_cubic = t.bond_quartic = 0.0;
  t.bond_unit = 1.0;
  t.bond_type.assign("HARMONIC");
  t.dielectric = 1.0;
  t.charge_scale = 1.0;
  t.charge_use12 = t.charge_use13 = 1;
  t.charge_use14 = -1;
  t.neighbor_groups = t.neutral_groups = 0;
  t.urey_cubic = t.urey_quartic = 0.0;
  t.urey_unit = 1.0;
  t.angle_cubic = t.angle_quartic = t.angle_pentic = t.angle_sextic = 0.0;
  t.angle_unit = kPerDegreeSquared;
  t.stretch_bend_unit = 1.0;
  t.angle_angle_unit = kPerDegreeSquared;
  t.opbend_unit = kPerDegreeSquared;
  t.opdist_unit = 1.0;
  t.mm2_stretch_bend = 0;
  t.improper_unit = t.imptors_unit = t.torsion_unit = t.stretch_torsion_unit = 1.0;
}

// The Gaussian fit coefficients are left to the van der Waals set-up.
void setVdwDefaults(VdwSettings& v) {
  v.exp_a = v.exp_b = v.exp_c = 0.0;
  v.gamma_halgren = 0.12;
  v.delta_halgren = 0.07;
  v.vdw_scale = 1.0;
  v.gaussian_terms = 0;
  v.vdw_use12 = v.vdw_use13 = 1;
  v.vdw_use14 = -1;
  v.vdw_type.assign("LENNARD-JONES");
  v.radius_type.assign("R-MIN");
  v.radius_size.assign("RADIUS");
  v.radius_rule.assign("ARITHMETIC");
  v.epsilon_rule.assign("GEOMETRIC");
  v.gauss_type.assign("NONE");
}

}  // namespace

void field(Engine& e) {
  setSwitchDefaults(e.potential_switches);
  setTermDefaults(e.term_settings);
  setVdwDefaults(e.vdw_settings);
  getprm(e);
  for (int k = 1; k <= e.key_lines.count; ++k) prmkey(e, e.key_lines.lines[static_cast<std::size_t>(k)].view());
}

}  // namespace vlt::engine
