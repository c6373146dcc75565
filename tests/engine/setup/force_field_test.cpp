/*
 * Checks how field builds the force-field settings and how katom and kcharge then use the tables
 * it loads. Settings come in layers: defaults first, then the parameter file named by a PARAMETERS
 * key line, then the other key lines, which win. Key lines must therefore be set before field, and
 * field must run before katom and kcharge. The first test pins the defaults, the second the
 * precedence of the layers, and the third follows atoms from type to class, mass and charge.
 */
#include "engine/setup/force_field.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/setup/atom_types.h"
#include "engine/setup/partial_charges.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

// The square of pi / 180, which turns a force constant per square radian into one per square
// degree.
constexpr double kPerDegreeSquared = 0.00030461741978670857;

class ForceFieldTest : public vlt_test::EngineFixture {
 protected:
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  // Gathers the flags in a fixed order so that one comparison covers them all. It reads engine_
  // directly because e() is not a const method.
  std::array<int, 24> switches() const {
    const auto& s = engine_->potential_switches;
    return {s.bond,        s.angle,        s.stretch_bend,    s.urey,
            s.angle_angle, s.opbend,       s.opdist,          s.improper,
            s.imptors,     s.torsion,      s.stretch_torsion, s.torsion_torsion,
            s.vdw,         s.charge,       s.charge_dipole,   s.dipole,
            s.multipole,   s.polarization, s.reaction_field,  s.solvation,
            s.born,        s.metal,        s.restraint,       s.extra};
  }
};

TEST_F(ForceFieldTest, DefaultsWithoutAParameterFile) {
  openLog();
  keys({"PARAMETERS none"});
  // What an earlier run or a fresh engine may have left: field must replace
  // all of it except the Born-radius flag and the Gaussian fit.
  e().potential_switches.torsion_torsion = 1;
  // field does not touch this flag, so the 1 must still be there afterwards, while torsion_torsion
  // has to fall back to 0.
  e().potential_switches.born = 1;
  e().term_settings.neutral_groups = 1;
  e().vdw_settings.gaussian_coefficient[0] = 2.5;
  e().vdw_settings.gaussian_terms = 4;
  vlt::engine::field(e());

  // In the order of switches() the four zeros are torsion_torsion, reaction_field, metal and
  // extra.
  EXPECT_EQ(switches(), (std::array<int, 24>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0}));

  const auto& t = e().term_settings;
  EXPECT_EQ((std::array<double, 3>{t.bond_cubic, t.bond_quartic, t.bond_unit}), (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(t.bond_type.view(), "HARMONIC");
  EXPECT_EQ((std::array<double, 2>{t.dielectric, t.charge_scale}), (std::array<double, 2>{1, 1}));
  EXPECT_EQ((std::array<int, 5>{t.charge_use12, t.charge_use13, t.charge_use14, t.neighbor_groups, t.neutral_groups}),
            (std::array<int, 5>{1, 1, -1, 0, 0}));
  EXPECT_EQ((std::array<double, 3>{t.urey_cubic, t.urey_quartic, t.urey_unit}), (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ((std::array<double, 4>{t.angle_cubic, t.angle_quartic, t.angle_pentic, t.angle_sextic}),
            (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(
      (std::array<double, 5>{t.angle_unit, t.stretch_bend_unit, t.angle_angle_unit, t.opbend_unit, t.opdist_unit}),
      (std::array<double, 5>{kPerDegreeSquared, 1, kPerDegreeSquared, kPerDegreeSquared, 1}));
  // The comparison above is exact; this one ties the constant to pi independently, with room for
  // rounding.
  EXPECT_NEAR(t.angle_unit, (3.141592653589793 / 180.0) * (3.141592653589793 / 180.0), 1e-19);
  EXPECT_EQ(t.mm2_stretch_bend, 0);
  EXPECT_EQ((std::array<double, 4>{t.improper_unit, t.imptors_unit, t.torsion_unit, t.stretch_torsion_unit}),
            (std::array<double, 4>{1, 1, 1, 1}));

  const auto& v = e().vdw_settings;
  EXPECT_EQ((std::array<double, 6>{v.exp_a, v.exp_b, v.exp_c, v.gamma_halgren, v.delta_halgren, v.vdw_scale}),
            (std::array<double, 6>{0, 0, 0, 0.12, 0.07, 1}));
  // The coefficient keeps its old 2.5 while the number of terms drops from 4 to 0.
  EXPECT_EQ(v.gaussian_coefficient[0], 2.5);
  EXPECT_EQ(v.gaussian_terms, 0);
  EXPECT_EQ((std::array<int, 3>{v.vdw_use12, v.vdw_use13, v.vdw_use14}), (std::array<int, 3>{1, 1, -1}));
  EXPECT_EQ(v.vdw_type.view(), "LENNARD-JONES");
  EXPECT_EQ(v.radius_type.view(), "R-MIN");
  // view() includes the padding blanks of the fixed-width text, so they belong to the expected
  // value; str(), used in the next test, leaves them out.
  EXPECT_EQ(v.radius_size.view(), "RADIUS  ");
  EXPECT_EQ(v.radius_rule.view(), "ARITHMETIC");
  EXPECT_EQ(v.epsilon_rule.view(), "GEOMETRIC ");
  EXPECT_EQ(v.gauss_type.view(), "NONE    ");
  EXPECT_EQ(e().forcefield_tables.forcefield.view(), std::string(20, ' '));
  EXPECT_EQ(log(), "");
}

TEST_F(ForceFieldTest, KeyFileWinsOverTheParameterFile) {
  // The extra lines switch two terms off and set a dielectric, giving the key lines something to
  // override.
  write("shared.prm", std::string(vlt_test::kSharedParameters) + "bondterm none\nangleterm none\ndielectric 2.0\n");
  openLog();
  // BONDTERM without an argument switches the term on again, and upper and lower case are mixed
  // because keywords match in either.
  keys({"PARAMETERS shared.prm", "BONDTERM", "radiussize radius", "DIELECTRIC 4.0", "vdwterm none",
        "RESTRAINTERM NONE"});
  vlt::engine::field(e());
  const auto& s = e().potential_switches;
  EXPECT_EQ(s.bond, 1);   // off in the file, on by the key line
  EXPECT_EQ(s.angle, 0);  // off in the file only
  EXPECT_EQ(s.vdw, 0);
  EXPECT_EQ(s.restraint, 0);
  EXPECT_EQ(s.torsion, 1);  // the default
  EXPECT_DOUBLE_EQ(e().term_settings.dielectric, 4.0);
  EXPECT_EQ(e().vdw_settings.radius_type.str(), "SIGMA");
  EXPECT_EQ(e().vdw_settings.radius_size.str(), "RADIUS");
  EXPECT_EQ(e().forcefield_tables.forcefield.str(), "TEST-FIELD");
  EXPECT_EQ(e().forcefield_tables.type_class[6], 6);
  EXPECT_DOUBLE_EQ(e().forcefield_tables.type_charge[6], -0.834);
}

TEST_F(ForceFieldTest, SharedSystemTypedAndChargedFromTheParameterFile) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  // Connectivity and atom types must exist before katom and kcharge, which look up each atom's
  // parameters by its type.
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  keys({"PARAMETERS shared.prm", "NEUTRAL-GROUPS"});
  vlt::engine::field(e());
  // Opened after field, so the log checked at the end covers katom and kcharge.
  openLog();
  vlt::engine::katom(e());
  vlt::engine::kcharge(e());

  struct Expected {
    int atom;
    int atom_class;
    std::string name;
    double mass;
    double charge;
    int neutral_centre;
  };
  // Atoms 20 and 22 share centre 20, the oxygen of a water molecule whose charges cancel: -0.834 +
  // 2 * 0.417 = 0. Atoms 29 and 33 likewise share 29, while the ion at 39 is its own centre. The
  // carbon masses include their hydrogens: CH3 is 12.011 + 3 * 1.008 = 15.035.
  const std::vector<Expected> expected = {
      {1, 3, "CH", 13.019, 0.0, 1},    {4, 1, "CH3", 15.035, 0.0, 1},   {20, 6, "OW", 15.999, -0.834, 20},
      {22, 7, "HW", 1.008, 0.417, 20}, {29, 4, "C", 12.011, 0.0, 29},   {33, 5, "H", 1.008, 0.0, 29},
      {39, 8, "Na+", 22.990, 1.0, 39}, {41, 2, "CH2", 14.027, 0.0, 41},
  };
  for (const Expected& x : expected) {
    const auto i = static_cast<std::size_t>(x.atom);
    EXPECT_EQ(e().atom_identities.atom_class[i], x.atom_class) << x.atom;
    EXPECT_EQ(e().atom_identities.name[i].str(), x.name) << x.atom;
    EXPECT_DOUBLE_EQ(e().atom_identities.mass[i], x.mass) << x.atom;
    EXPECT_DOUBLE_EQ(e().charge_list.charge[i], x.charge) << x.atom;
    EXPECT_EQ(e().charge_list.neutral_centre[i], x.neutral_centre) << x.atom;
  }
  // Atoms with zero charge, such as 1 and 4, stay in the list, so the count equals the number of
  // atoms.
  EXPECT_EQ(e().charge_list.count, vlt_test::kSharedAtoms);
  // No abort request and an empty log together mean that neither call complained about a missing
  // parameter.
  EXPECT_EQ(e().output_switches.abort, 0);
  EXPECT_EQ(log(), "");
}

}  // namespace
