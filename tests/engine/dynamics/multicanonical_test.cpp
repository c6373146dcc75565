/*
 * Checks the multicanonical ensemble from its key line to its effect on forces. The first tests
 * write a configuration file, pass its name through a MULTICANONICAL key line to kmcanon, and
 * compare the stored settings and the exact log text. The later ones skip the file and set the
 * window and coefficients directly, then compare the energy transform and its slope with a
 * hand-written cubic, and the gradient with and without the ensemble.
 */
#include "engine/dynamics/multicanonical.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dynamics/energy_gradient.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Vector3;

class MulticanonicalTest : public vlt_test::EngineFixture {
 protected:
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  // Sets the state directly and does not check that emin lies below emax, which lets a test pass a
  // reversed window.
  void window(double emin, double emax, double c0, double c1, double c2, double c3) {
    auto& m = e().mcanon_settings;
    m.emin = emin;
    m.emax = emax;
    m.c = {c0, c1, c2, c3};
    m.on = 1;
  }
};

const std::string kName = "window.cfg";
// Longer than the 80 columns the failure message pads a name to.
const std::string kLongName = "window-" + std::string(79, 'w') + ".cfg";
std::string failure(const std::string& name) {
  // The size test guards the unsigned subtraction, which would wrap for a name over 80 characters.
  // The 10 characters of window.cfg get 70 spaces, a 90-character name none.
  const std::size_t padding = name.size() < 80 ? 80 - name.size() : 0;
  return "\n KMCANON -- Error Reading Config File: " + name + std::string(padding, ' ') + "\n\n";
}

TEST_F(MulticanonicalTest, ConfigurationFileSwitchesTheEnsembleOn) {
  // Values sought over blank lines; anything after a value is ignored.
  write(kName, "-100.5 lower edge\n\n  250.25\n1.0\n0.5, 9\n\n\n0.25\n0.125\n");
  openLog();
  keys({"multicanonical " + kName});
  vlt::engine::kmcanon(e());
  const auto& m = e().mcanon_settings;
  EXPECT_EQ(m.on, 1);
  EXPECT_EQ(m.emin, -100.5);
  EXPECT_EQ(m.emax, 250.25);
  EXPECT_EQ(m.c, (std::array<double, 4>{1.0, 0.5, 0.25, 0.125}));
  // F24.16 of -100.5 and 250.25, checked by hand.
  EXPECT_EQ(log(),
            "\n Using Multicanonical Ensemble Dynamics \n"
            " MCEMIN =    -100.5000000000000000 MCEMAX =     250.2500000000000000\n\n");
}

TEST_F(MulticanonicalTest, ANameLongerThanEightyColumnsIsReadWhole) {
  // 7 for the prefix, 79 for the w's and 4 for the extension; this keeps the name above the
  // 80-column padding limit if it is edited.
  ASSERT_EQ(kLongName.size(), 90u);
  write(kLongName, "1\n2\n3\n4\n5\n6\n");
  openLog();
  keys({"MULTICANONICAL " + kLongName});
  vlt::engine::kmcanon(e());
  EXPECT_EQ(e().mcanon_settings.on, 1);
  EXPECT_EQ(e().mcanon_settings.emax, 2.0);
}

TEST_F(MulticanonicalTest, FailuresLeaveTheEnsembleOff) {
  struct Case {
    std::string what;
    std::vector<std::string> keys;
    std::string file;  // empty: no file
    std::string log;
  };
  const std::vector<Case> cases = {
      {"no keyword", {"MULTICANONICALX " + kName}, "1\n2\n3\n4\n5\n6\n", ""},
      {"five values", {"MULTICANONICAL " + kName}, "1\n2\n3\n4\n5\n", failure(kName)},
      {"a word", {"MULTICANONICAL " + kName}, "1\n2\nthree\n4\n5\n6\n", failure(kName)},
      {"no file", {"MULTICANONICAL missing.cfg"}, "", failure("missing.cfg")},
      {"no file of a long name", {"MULTICANONICAL " + kLongName}, "", failure(kLongName)},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps settings from an earlier case out of the next one's check
    // that the ensemble is off.
    engine_ = vlt::engine::makeEngine(host_);
    if (!c.file.empty()) write(kName, c.file);
    openLog();
    keys(c.keys);
    vlt::engine::kmcanon(e());
    EXPECT_EQ(e().mcanon_settings.on, 0) << c.what;
    EXPECT_EQ(log(), c.log) << c.what;
  }
}

TEST_F(MulticanonicalTest, TransformIsACubicInsideAndStraightOutside) {
  e().bath_settings.target_temperature = 300.0;
  window(-10.0, 20.0, 1.0, 2.0, 0.5, 0.25);
  const double rt = 0.00198717623 * 300.0;
  // The expected cubic and its derivative, before scaling by rt. At the upper edge p(20) = 2241
  // and dp(20) = 322, so energy 30 expects rt * (2241 + 322 * 10) = rt * 5461. At the lower edge
  // p(-10) = -219 and dp(-10) = 67, so -12 expects rt * (-219 - 134) = rt * -353.
  const auto p = [](double x) { return 1.0 + 2.0 * x + 0.5 * x * x + 0.25 * x * x * x; };
  const auto dp = [](double x) { return 2.0 + x + 0.75 * x * x; };
  struct Case {
    double energy, f, slope;
  };
  const std::vector<Case> cases = {
      {5.0, rt * p(5.0), rt * dp(5.0)},
      {20.0, rt * p(20.0), rt * dp(20.0)},
      {-10.0, rt * p(-10.0), rt * dp(-10.0)},
      {30.0, rt * p(20.0) + rt * dp(20.0) * 10.0, rt * dp(20.0)},
      {-12.0, rt * p(-10.0) - rt * dp(-10.0) * 2.0, rt * dp(-10.0)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(vlt::engine::mcanon_energy(e(), c.energy), c.f, 1e-12 * std::abs(c.f)) << c.energy;
    EXPECT_NEAR(vlt::engine::mcanon_slope(e(), c.energy), c.slope, 1e-12 * std::abs(c.slope)) << c.energy;
  }
  // MCEMIN above MCEMAX: below MCEMIN the line through MCEMIN, at or above
  // it the line through MCEMAX.
  window(20.0, -10.0, 1.0, 2.0, 0.5, 0.25);
  // 5 is below the emin of 20, so the slope is rt * 322; 25 is above it and takes the slope at
  // -10, rt * 67.
  EXPECT_DOUBLE_EQ(vlt::engine::mcanon_slope(e(), 5.0), rt * dp(20.0));
  EXPECT_DOUBLE_EQ(vlt::engine::mcanon_slope(e(), 25.0), rt * dp(-10.0));
}

TEST_F(MulticanonicalTest, GradientIsScaledByTheSlopeAndTheEnergyIsNot) {
  // One stretched bond; no charges or van der Waals parameters.
  auto& c = e().atom_coordinates;
  c.count = 2;
  c.x[2] = 1.75;
  e().active_atoms.flag[1] = e().active_atoms.flag[2] = 1;
  e().bond_list.count = 1;
  e().bond_list.atoms[1] = {1, 2};
  e().bond_list.force_constant[1] = 300.0;
  e().bond_list.ideal_length[1] = 1.5;
  e().term_settings.bond_unit = 1.0;
  e().term_settings.bond_type.assign("HARMONIC");
  e().vdw_settings.vdw_type.assign("LENNARD-JONES");
  e().potential_switches.bond = 1;
  e().md_run_state.current_step = 1;
  e().bath_settings.target_temperature = 300.0;

  // Atoms count from 1, so two atoms need three entries and entry 0 goes unused.
  std::vector<Vector3> plain(3), scaled(3);
  double plain_energy = 0.0, scaled_energy = 0.0;
  // Has to run before window(), which switches the ensemble on; this is the unscaled reference.
  vlt::engine::gradient(e(), plain_energy, plain);
  // With only the linear coefficient set, the slope is 3 * rt, about 1.788, at whatever energy the
  // bond has.
  window(0.0, 100.0, 0.0, 3.0, 0.0, 0.0);
  vlt::engine::gradient(e(), scaled_energy, scaled);
  EXPECT_EQ(scaled_energy, plain_energy);
  // A zero gradient would satisfy the scaled comparison below whatever the slope.
  ASSERT_NE(plain[1][0], 0.0);
  const double slope = vlt::engine::mcanon_slope(e(), plain_energy);
  for (std::size_t i = 1; i <= 2; ++i) EXPECT_EQ(scaled[i][0], slope * plain[i][0]) << i;
}

}  // namespace
