#include "engine/setup/solvation_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/engine/setup/valence_fixture.h"

namespace {

using vlt::engine::ksolv;
using vlt_test::Bond;

constexpr double kPi = std::numbers::pi;

struct Atom {
  int element = 6;
  double mass = 0.0;
  int atom_class = 1;
};

struct ModelCase {
  std::vector<std::string> keys;
  int solvation;
  int born;
  std::string model;
};

class SolvationParametersTest : public vlt_test::ValenceFixture {
 protected:
  void build(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds,
             const std::vector<std::string>& key_lines = {}) {
    smallSystem(static_cast<int>(atoms.size()), bonds,
                [&](int i) {
                  const Atom& a = atoms[static_cast<std::size_t>(i - 1)];
                  return vlt_test::AtomKind{a.atom_class, a.element, "X"};
                },
                key_lines);
    for (std::size_t i = 0; i < atoms.size(); ++i) e().atom_identities.mass[i + 1] = atoms[i].mass;
  }
  void place(int atom, double x, double y, double z) {
    auto& c = e().atom_coordinates;
    const auto i = static_cast<std::size_t>(atom);
    c.x[i] = x;
    c.y[i] = y;
    c.z[i] = z;
  }
  const vlt::engine::SolvationArrays& s() { return e().solvation_arrays; }
  double radius(int atom) { return s().radius[static_cast<std::size_t>(atom)]; }
  double volume(int atom) { return s().volume[static_cast<std::size_t>(atom)]; }
  double selfTerm(int atom) { return s().polarization_self_term[static_cast<std::size_t>(atom)]; }
};

TEST_F(SolvationParametersTest, SolvateLineChoosesModelAndSwitches) {
  const std::vector<ModelCase> cases = {
      {{}, 0, 0, ""},
      {{"SOLVATE"}, 1, 0, "ASP"},
      {{"SOLVATE ASP"}, 1, 0, "ASP"},
      {{"solvate sasa"}, 1, 0, "SASA"},
      {{"SOLVATE GBSA"}, 1, 1, "STILL"},
      {{"SOLVATE GBSA HCT"}, 1, 1, "HCT"},
      {{"Solvate gbsa onion"}, 1, 1, "ONION"},
      {{"SOLVATE GBSA ACE"}, 1, 1, "ACE"},
      {{"SOLVATE GBSA SASA"}, 1, 1, "STILL"},
      {{"SOLVATE STILL"}, 1, 1, "STILL"},
      {{"SOLVATE hct"}, 1, 1, "HCT"},
      {{"SOLVATE ACE"}, 1, 1, "ACE"},
      {{"SOLVATE WATER"}, 1, 0, "ASP"},
      {{"SOLVATE GBSAX"}, 1, 0, "ASP"},
      {{"SOLVATE HCT", "SOLVATE SASA"}, 1, 0, "SASA"},
      {{"SOLVATE SASA", "SOLVATE ONION"}, 1, 1, "ONION"},
      {{"SOLVATE-X GBSA", "SOLVATES HCT"}, 0, 0, ""},
  };
  for (const ModelCase& c : cases) {
    build({}, {}, c.keys);
    // A force-field keyword may have turned them on: only SOLVATE keeps them.
    e().potential_switches.solvation = 1;
    e().potential_switches.born = 1;
    ksolv(e());
    const std::string label = c.keys.empty() ? "no key line" : c.keys.front() + " ...";
    EXPECT_EQ(e().potential_switches.solvation, c.solvation) << label;
    EXPECT_EQ(e().potential_switches.born, c.born) << label;
    EXPECT_EQ(s().model.str(), c.model) << label;
    EXPECT_EQ(s().born_offset, c.born != 0 ? -0.09 : 0.0) << label;
  }
}

// Elements and bonding that the Born radii tell apart, with the radius and
// descreening scale each should get.
struct BornAtom {
  Atom atom;
  double radius;
  double descreen;
};

const std::vector<BornAtom> kBornAtoms = {
    {{6}, 1.9, 0.72},     {{1}, 1.25, 0.85},    {{1}, 1.25, 0.85},   {{1}, 1.25, 0.85},   {{1}, 1.25, 0.85},  // CH4
    {{6}, 1.875, 0.72},   {{1}, 1.25, 0.85},    {{1}, 1.25, 0.85},   {{8}, 1.48, 0.85},                       // H2C=O
    {{6}, 1.825, 0.72},   {{7}, 1.6, 0.79},     {{1}, 1.25, 0.85},                                            // HCN
    {{7}, 1.625, 0.79},   {{1}, 1.15, 0.85},    {{1}, 1.15, 0.85},   {{1}, 1.15, 0.85},   {{1}, 1.15, 0.85},  // NH4
    {{7}, 1.7063, 0.79},  {{1}, 1.15, 0.85},    {{1}, 1.15, 0.85},   {{6}, 1.9, 0.72},                        // H2N-C
    {{8}, 1.535, 0.85},   {{1}, 1.05, 0.85},    {{1}, 1.05, 0.85},                                            // water
    {{1}, 1.25, 0.85},    {{6}, 1.9, 0.72},     {{8}, 1.535, 0.85},  {{7}, 1.7063, 0.79},                     // lone atoms
    {{3}, 1.432, 0.8},    {{9}, 1.47, 0.88},    {{10}, 1.39, 0.8},   {{11}, 1.992, 0.8},  {{12}, 1.7, 0.8},
    {{14}, 1.8, 0.8},     {{15}, 1.87, 0.86},   {{16}, 1.775, 0.96}, {{17}, 1.735, 0.8},  {{18}, 1.7, 0.8},
    {{19}, 2.123, 0.8},   {{20}, 1.817, 0.8},   {{35}, 1.9, 0.8},    {{36}, 1.812, 0.8},  {{37}, 2.26, 0.8},
    {{53}, 2.1, 0.8},     {{54}, 1.967, 0.8},   {{55}, 2.507, 0.8},  {{56}, 2.188, 0.8},  {{26}, 0.0, 0.88},
    {{30}, 0.0, 0.8},     {{2}, 0.0, 0.8},
};

const std::vector<Bond> kBornBonds = {{1, 2},   {1, 3},   {1, 4},   {1, 5},   {6, 7},   {6, 8},  {6, 9},
                                      {10, 11}, {10, 12}, {13, 14}, {13, 15}, {13, 16}, {13, 17}, {18, 19},
                                      {18, 20}, {18, 21}, {22, 23}, {22, 24}};

TEST_F(SolvationParametersTest, BornModelsTakeRadiiByElementAndBonding) {
  struct Case {
    std::string key;
    double coefficient;
  };
  const std::vector<Case> cases = {{"SOLVATE ONION", 0.0072}, {"SOLVATE GBSA", 0.0049}, {"SOLVATE HCT", 0.0054}};
  std::vector<Atom> atoms;
  for (const BornAtom& a : kBornAtoms) atoms.push_back(a.atom);
  for (const Case& c : cases) {
    build(atoms, kBornBonds, {c.key});
    ksolv(e());
    const bool hct = c.key == "SOLVATE HCT";
    for (std::size_t i = 1; i <= kBornAtoms.size(); ++i) {
      const BornAtom& expected = kBornAtoms[i - 1];
      EXPECT_EQ(s().radius[i], expected.radius) << c.key << ", atom " << i;
      EXPECT_EQ(s().surface_coefficient[i], c.coefficient) << c.key << ", atom " << i;
      EXPECT_EQ(s().descreen_scale[i], hct ? expected.descreen : 0.0) << c.key << ", atom " << i;
    }
  }
}

TEST_F(SolvationParametersTest, AreaModelsLeaveRadiiAndCoefficientsEmpty) {
  for (const std::string key : {"SOLVATE", "SOLVATE SASA"}) {
    build({{6}, {8}, {1}}, {{1, 2}, {2, 3}}, {key});
    ksolv(e());
    for (std::size_t i = 1; i <= 3; ++i) {
      EXPECT_EQ(s().radius[i], 0.0) << key;
      EXPECT_EQ(s().surface_coefficient[i], 0.0) << key;
    }
    EXPECT_EQ(s().still_constants[0], 0.0) << key;
  }
}

// The cap that a bonded sphere of radius rk at distance d cuts off a
// sphere of radius r.
double cap(double r, double rk, double d) {
  const double h = r - (r * r + d * d - rk * rk) / (2.0 * d);
  return kPi / 3.0 * h * h * (3.0 * r - h);
}

double sphere(double r) { return 4.0 * kPi / 3.0 * r * r * r; }

TEST_F(SolvationParametersTest, StillVolumesAndSelfTermsOfWater) {
  // O-H ideal length 0.96 from the key line (the bond term is off, so the
  // solvation set-up assigns the bond parameters itself); the first
  // hydrogen at 0.9 Angstrom, the second at 1.0, 1.5 Angstrom from the first.
  build({{8, 16.0, 2}, {1, 1.0, 1}, {1, 1.0, 1}}, {{1, 2}, {1, 3}}, {"SOLVATE GBSA", "BOND 1 2 450.0 0.96"});
  e().potential_switches.bond = 0;
  const double x3 = (1.0 + 0.81 - 2.25) / (2.0 * 0.9);
  place(1, 0, 0, 0);
  place(2, 0.9, 0, 0);
  place(3, x3, std::sqrt(1.0 - x3 * x3), 0);
  ksolv(e());

  const double ro = 1.535;
  const double rh = 1.05;
  const double d = 1.01 * 0.96;
  const double vo = sphere(ro) - 2.0 * cap(ro, rh, d);
  const double vh = sphere(rh) - cap(rh, ro, d);
  EXPECT_NEAR(volume(1), vo, 1e-12);
  EXPECT_NEAR(volume(2), vh, 1e-12);
  EXPECT_NEAR(volume(3), vh, 1e-12);
  EXPECT_EQ(s().still_constants[0], 0.073);
  EXPECT_EQ(s().still_constants[4], 1.254);
  const double offset = -0.09 + 0.073;
  EXPECT_NEAR(selfTerm(1), -166.02691 / (ro + offset) + 0.921 * (vh / std::pow(0.9, 4) + vh / 1.0), 1e-10);
  EXPECT_NEAR(selfTerm(2), -166.02691 / (rh + offset) + 0.921 * vo / std::pow(0.9, 4) + 6.211 * vh / std::pow(1.5, 4),
              1e-10);
  EXPECT_NEAR(selfTerm(3), -166.02691 / (rh + offset) + 0.921 * vo / 1.0 + 6.211 * vh / std::pow(1.5, 4), 1e-10);
}

TEST_F(SolvationParametersTest, StillTakesBondLengthsItFindsAndSkipsWhatWouldDivideByZero) {
  struct Case {
    std::string label;
    int bond_switch;
    double preset_length;  // the bond's ideal length before the set-up
    double used_length;    // the length the caps should be cut with; 0: none cut
  };
  const std::vector<Case> cases = {
      {"bond term on: lengths kept", 1, 1.1, 1.1},
      {"bond term off: assigned from the key line", 0, 1.1, 0.75},
      {"bond without a length cuts no cap", 1, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // Two bonded hydrogens at the same place: the self terms skip the
    // partner rather than dividing by a zero distance.
    build({{1, 1.0}, {1, 1.0}}, {{1, 2}}, {"SOLVATE STILL", "BOND 1 1 300.0 0.75"});
    e().potential_switches.bond = c.bond_switch;
    e().bond_list.ideal_length[1] = c.preset_length;
    ksolv(e());
    const double r = 1.25;
    const double expected = c.used_length == 0.0 ? sphere(r) : sphere(r) - cap(r, r, 1.01 * c.used_length);
    EXPECT_NEAR(volume(1), expected, 1e-12) << c.label;
    EXPECT_NEAR(volume(2), expected, 1e-12) << c.label;
    EXPECT_DOUBLE_EQ(selfTerm(1), -166.02691 / (r - 0.09 + 0.073)) << c.label;
  }
}

// Fragments that the ACE radii and volumes tell apart.
struct AceAtom {
  Atom atom;
  double radius;
  double volume;
};

const std::vector<AceAtom> kAceAtoms = {
    // acetamide: carbonyl C, O, N with two H, methyl C
    {{6, 12.011}, 2.1, 12.403},
    {{8, 15.999}, 1.6, 14.435},
    {{7, 14.007}, 1.6, 18.677},
    {{6, 15.035}, 2.165, 40.947},
    {{1, 1.008}, 0.8, 0.31},
    {{1, 1.008}, 0.8, 0.31},
    // carboxylate C, its two O, a CH2 and an NH3+
    {{6, 12.011}, 2.1, 12.403},
    {{8, 15.999}, 1.6, 16.404},
    {{8, 15.999}, 1.6, 16.404},
    {{6, 14.027}, 2.235, 35.356},
    {{7, 14.007}, 1.6, 15.521},
    {{1, 1.008}, 0.6, 0.529},
    {{1, 1.008}, 0.6, 0.529},
    {{1, 1.008}, 0.6, 0.529},
    // amide N with one H: its carbonyl C and O, a CH with two bonds, a CH with one
    {{7, 14.007}, 1.6, 1.708},
    {{6, 12.011}, 2.1, 12.403},
    {{8, 15.999}, 1.6, 14.435},
    {{6, 13.019}, 2.1, 18.583},
    {{6, 13.019}, 2.365, 12.257},
    {{1, 1.008}, 0.8, 0.31},
    // amide N without H
    {{7, 14.007}, 1.6, 0.0},
    {{6, 12.011}, 2.1, 12.403},
    {{8, 15.999}, 1.6, 14.435},
    {{6, 15.035}, 2.165, 40.947},
    {{6, 15.035}, 2.165, 40.947},
    // amine N with two H on a carbon with three H
    {{7, 14.007}, 1.6, 19.336},
    {{6, 12.011}, 2.49, 0.0},
    {{1, 1.008}, 1.468, 0.0},
    {{1, 1.008}, 1.468, 0.0},
    {{1, 1.008}, 1.468, 0.0},
    {{1, 1.008}, 0.8, 0.31},
    {{1, 1.008}, 0.8, 0.31},
    // water, an ether, a hydroxide
    {{8, 15.999}, 1.6, 29.7},
    {{1, 1.008}, 0.8, 0.31},
    {{1, 1.008}, 0.8, 0.31},
    {{8, 15.999}, 1.6, 21.427},
    {{6, 15.035}, 2.165, 40.947},
    {{6, 15.035}, 2.165, 40.947},
    {{8, 15.999}, 1.6, 20.545},
    {{1, 1.008}, 0.8, 0.31},
    // lone atoms: N, O, S, Fe, Zn, H, and carbons whose masses round to 15 and 13
    {{7, 14.007}, 1.6, 17.16},
    {{8, 15.999}, 1.6, 17.16},
    {{16, 32.06}, 1.89, 15.196},
    {{26, 55.845}, 0.65, 0.411},
    {{30, 65.38}, 0.0, 0.0},
    {{1, 1.008}, 0.8, 0.31},
    {{6, 14.5}, 2.165, 40.947},
    {{6, 13.4999}, 2.365, 12.257},
};

const std::vector<Bond> kAceBonds = {
    {1, 2},   {1, 3},   {1, 4},   {3, 5},   {3, 6},                                 // acetamide
    {7, 8},   {7, 9},   {7, 10},  {10, 11}, {11, 12}, {11, 13}, {11, 14},           // carboxylate
    {15, 16}, {16, 17}, {15, 18}, {18, 19}, {15, 20},                               // N-H amide
    {21, 22}, {22, 23}, {21, 24}, {21, 25},                                         // amide without H
    {26, 27}, {27, 28}, {27, 29}, {27, 30}, {26, 31}, {26, 32},                     // amine
    {33, 34}, {33, 35}, {36, 37}, {36, 38}, {39, 40},                               // water, ether, hydroxide
};

TEST_F(SolvationParametersTest, AceRadiiAndVolumesByElementMassAndBonding) {
  std::vector<Atom> atoms;
  for (const AceAtom& a : kAceAtoms) atoms.push_back(a.atom);
  build(atoms, kAceBonds, {"SOLVATE GBSA ACE"});
  ksolv(e());
  for (std::size_t i = 1; i <= kAceAtoms.size(); ++i) {
    EXPECT_EQ(s().radius[i], kAceAtoms[i - 1].radius) << "atom " << i;
    EXPECT_EQ(s().volume[i], kAceAtoms[i - 1].volume) << "atom " << i;
    EXPECT_EQ(s().surface_coefficient[i], 0.003) << "atom " << i;
  }
  EXPECT_EQ(s().born_offset, -0.09);
}

// The pair-table formulas, written out for one ordered atom pair.
struct AceEntry {
  double prefactor;
  double width;
  double radius;  // only when vk is not 0
};

AceEntry aceEntry(double ri, double rk, double vk, bool same_atom) {
  const double q = std::max(ri / rk, 1.2);
  const double s = q * q * rk * rk;
  const double t = kPi * s / (2.0 * ri * ri);
  const double w = t / std::sqrt(2.0 * t + 1.0);
  const double u = 2.0 / (t + 1.0) - 1.0 / (2.0 * t + 1.0);
  const double a = std::atan(w);
  AceEntry entry{};
  entry.prefactor =
      same_atom ? (4.0 / (3.0 * kPi)) * (w - a) / (std::pow(q, 4) * ri) : (w - a) * vk / (kPi * kPi * s * s);
  entry.width = 3.0 * s * (w - a) / ((3.0 + u) * w - 4.0 * a);
  if (vk != 0.0) {
    entry.radius = 0.6681679418714731 * ri /
                   (1.0 - entry.prefactor * 2.0 * std::pow(kPi, 1.5) * std::pow(entry.width, 1.5) * ri / vk);
  }
  return entry;
}

TEST_F(SolvationParametersTest, AcePairTablesTakeTheLastPairAndSkipEmptyPartners) {
  // Classes: 1 S; 2 a lone O, then an O-H (the later one decides); 3 H on C
  // (no volume); 4 C without a carbonyl (no volume); 5 Zn (no sphere);
  // 7 the H of the O-H, then an H on C (no volume).
  build({{16, 32.06, 1}, {8, 16.0, 2}, {6, 12.011, 4}, {1, 1.008, 3}, {30, 65.38, 5}, {8, 16.0, 2}, {1, 1.008, 7},
         {1, 1.008, 7}},
        {{3, 4}, {6, 7}, {3, 8}}, {"SOLVATE ACE"});
  ksolv(e());
  ASSERT_EQ(volume(6), 20.545);
  ASSERT_EQ(volume(7), 0.31);
  ASSERT_EQ(volume(8), 0.0);

  struct Case {
    int ci, ck;
    AceEntry expected;
  };
  const auto pair = [](double ri, double rk, double vk, bool same) { return aceEntry(ri, rk, vk, same); };
  const auto mixed = [](AceEntry tables, AceEntry radius) {
    tables.radius = radius.radius;
    return tables;
  };
  const std::vector<Case> cases = {
      {1, 1, pair(1.89, 1.89, 15.196, true)},
      {1, 2, pair(1.89, 1.6, 20.545, false)},
      {2, 1, pair(1.6, 1.89, 15.196, false)},
      {2, 2, pair(1.6, 1.6, 20.545, true)},
      {1, 3, pair(1.89, 1.468, 0.0, false)},
      {3, 1, pair(1.468, 1.89, 15.196, false)},
      {3, 3, pair(1.468, 1.468, 0.0, true)},
      {1, 4, pair(1.89, 2.49, 0.0, false)},
      // Class 7 ends with an H on C: its prefactor and width come from that
      // one, its radius entry from the last member with a volume.
      {1, 7, mixed(pair(1.89, 1.468, 0.0, false), pair(1.89, 0.8, 0.31, false))},
      {7, 7, mixed(pair(1.468, 1.468, 0.0, true), pair(1.468, 0.8, 0.31, false))},
      {1, 5, {0.0, 0.0, 0.0}},
      {5, 1, {0.0, 0.0, 0.0}},
      {5, 5, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const auto i = static_cast<std::size_t>(c.ci);
    const auto k = static_cast<std::size_t>(c.ck);
    EXPECT_NEAR(s().ace_prefactor[i][k], c.expected.prefactor, 1e-12) << c.ci << "," << c.ck;
    EXPECT_NEAR(s().ace_width[i][k], c.expected.width, 1e-12) << c.ci << "," << c.ck;
    EXPECT_NEAR(s().ace_radius[i][k], c.expected.radius, 1e-12) << c.ci << "," << c.ck;
  }
  // A hand check of one entry: S with itself, q = 1.2, t = 0.72 pi.
  EXPECT_NEAR(s().ace_prefactor[1][1], 0.0212433, 1e-6);
  for (std::size_t i = 0; i <= 7; ++i) {
    for (std::size_t k = 0; k <= 7; ++k) {
      EXPECT_TRUE(std::isfinite(s().ace_prefactor[i][k]) && std::isfinite(s().ace_width[i][k]) &&
                  std::isfinite(s().ace_radius[i][k]))
          << i << "," << k;
    }
  }
}

}  // namespace
