#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/surfaces/area/area_calculation.h"
#include "toolkit/surfaces/points/builtin_sphere.h"

namespace {

using surfaces_testing::Atom;
using surfaces_testing::area_total;
using surfaces_testing::atom_areas;
using surfaces_testing::make_area_on;
using surfaces_testing::make_test_molecule;
using surfaces_testing::SurfacesTest;

constexpr double kPi = 3.141592653589793;
constexpr float kProbe = 1.4F;

// Runs a calculation, keeping what it prints.
std::string calculate(int area) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_calculate_area(area), 0);
  return testing::internal::GetCapturedStdout();
}

float total_of(const std::vector<Atom>& atoms, const char* smoothing, bool tessellated, int level) {
  const int area = make_area_on(make_test_molecule(atoms), smoothing);
  if (tessellated) vq_set_area_tessellation(level, area);
  calculate(area);
  return area_total(area);
}

// The exposed area of two spheres' union: each loses the cap that lies
// inside the other, 2 pi R h with h the cap's height.
double union_area(double r1, double r2, double d) {
  const double x1 = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  return 4 * kPi * (r1 * r1 + r2 * r2) - 2 * kPi * r1 * (r1 - x1) - 2 * kPi * r2 * (r2 - (d - x1));
}

// The Gaussian weight of an unburied point is S exp(-tau/2) from the
// table's first entry: tau = 40 E / trunc(8000 E) is 1/200 up to the
// truncation, a relative 1/(8000 E) (E about 0.8 here).
double gaussian_isolated_area(float radius) {
  const double enlarged = radius + kProbe;
  return 12.56636 * enlarged * enlarged * std::exp(-0.5 / 200.0);
}

TEST_F(SurfacesTest, IsolatedAtomHasTheWholeSphere) {
  const float r = 1.7F;
  const double sphere = 4 * 3.14159 * (r + kProbe) * (r + kProbe);
  EXPECT_NEAR(total_of({{1, 2, 3, r}}, "discrete", false, 0), sphere, 1e-5 * sphere);
  for (const int level : {0, 1, 2, 3, 4, 5, 7, -1, -2, -5})
    EXPECT_NEAR(total_of({{1, 2, 3, r}}, "discrete", true, level), sphere, 1e-5 * sphere) << level;
  const double gaussian = gaussian_isolated_area(r);
  for (const int level : {0, 3, -4}) {
    vlt::toolkit::reset_surfaces_state();
    EXPECT_NEAR(total_of({{1, 2, 3, r}}, "gaussian", true, level), gaussian, 1e-5 * gaussian) << level;
  }
}

// Nothing set but the molecule: the Gaussian kind on the built-in 162
// points with the initial settings, no forces, and nothing printed.
TEST_F(SurfacesTest, ObjectWithOnlyAMoleculeUsesTheDefaults) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.5F}});
  const int area = make_area_on(molecule);
  EXPECT_EQ(calculate(area), "");
  int points = 0;
  EXPECT_EQ(vq_get_area_sphere_points(&points, area), 1);
  EXPECT_EQ(points, 162);
  EXPECT_NEAR(area_total(area), gaussian_isolated_area(1.5F), 1e-5 * gaussian_isolated_area(1.5F));
  EXPECT_EQ(atom_areas(area), std::vector<float>{area_total(area)});
  EXPECT_EQ(vq_get_area_atom_force_count(area), 0);
}

// Two overlapping spheres in twelve orientations, close together (close
// neighbours) and farther apart (found through the proximity lists): the
// union's area to within one row of points along the circle where the
// spheres meet, and a mean error that falls as the point set grows finer.
TEST_F(SurfacesTest, TwoOverlappingSpheresGiveTheAreaOfTheirUnion) {
  const double r1 = 1.8 + kProbe, r2 = 1.5 + kProbe;
  const auto mean_error = [&](double d, int level) {
    double sum = 0;
    for (int o = 0; o < 12; ++o) {
      // Directions on a golden-angle spiral: spread, fixed, and unaligned
      // with any point set.
      const double z = 1.0 - (o + 0.5) / 6.0, rho = std::sqrt(1 - z * z), phi = 2.399963 * o;
      const std::vector<Atom> atoms = {
          {0.3F, -0.2F, 0.1F, 1.8F},
          {static_cast<float>(0.3 + d * rho * std::cos(phi)), static_cast<float>(-0.2 + d * rho * std::sin(phi)),
           static_cast<float>(0.1 + d * z), 1.5F}};
      const int area = make_area_on(make_test_molecule(atoms), "discrete");
      vq_set_area_tessellation(level, area);
      calculate(area);
      int points = 0;
      vq_get_area_sphere_points(&points, area);
      const double exact = union_area(r1, r2, d);
      const double x1 = (d * d + r1 * r1 - r2 * r2) / (2 * d);
      const double row = 2 * 2 * kPi * std::sqrt(r1 * r1 - x1 * x1) * std::sqrt(4 * kPi * r1 * r1 / points);
      const double error = std::fabs(area_total(area) - exact);
      EXPECT_LT(error, row) << "d " << d << " level " << level << " orientation " << o;
      sum += error / exact;
    }
    return sum / 12;
  };
  for (const double d : {1.9, 3.6, 5.0}) {
    SCOPED_TRACE(d);
    std::vector<double> icosahedral, rings;
    for (const int level : {0, 1, 2, 3, 5}) icosahedral.push_back(mean_error(d, level));
    for (const int level : {-2, -5, -10, -40}) rings.push_back(mean_error(d, level));
    for (std::size_t k = 1; k < icosahedral.size(); ++k) EXPECT_LT(icosahedral[k], icosahedral[k - 1]) << k;
    for (std::size_t k = 1; k < rings.size(); ++k) EXPECT_LT(rings[k], rings[k - 1]) << k;
    EXPECT_LT(icosahedral.back(), 1.5e-3);
    EXPECT_LT(rings.back(), 1e-3);
  }
}

// A small cluster of five atoms; its forces, with finite differences of
// its total.
const std::vector<Atom> kCluster = {{0, 0, 0, 1.9F, "C1"},
                                    {2.9F, 0.4F, -0.3F, 1.7F, "C2"},
                                    {0.8F, 3.1F, 0.5F, 1.5F, "N3"},
                                    {-1.2F, -1.0F, 2.6F, 1.8F, "O4"},
                                    {2.2F, 2.4F, 2.9F, 1.6F, "C5"}};

std::vector<float> cluster_forces(const std::vector<Atom>& atoms, float* total) {
  const int area = make_area_on(make_test_molecule(atoms));
  vq_set_area_tessellation(3, area);
  vq_set_area_forces(1, area);
  calculate(area);
  *total = area_total(area);
  std::vector<float> forces(static_cast<std::size_t>(vq_get_area_atom_force_count(area)));
  vq_get_area_atom_force_all(forces.data(), area);
  return forces;
}

float cluster_total(std::vector<Atom> atoms, int component, float shift) {
  float* coordinate = &atoms[static_cast<std::size_t>(component / 3)].x + component % 3;
  *coordinate += shift;
  return total_of(atoms, nullptr, true, 3);
}

// The forces are minus the derivative of the total. The look-up table gives
// each exponential at the middle of an interval of width tau = 1/200 of the
// exponent, so the total is a staircase: an exposed point's weight jumps by
// about 0.5% each time lambda * density crosses an interval, and points
// change state at the burial threshold. A step of 0.05 A moves the
// densities across many intervals so that the jumps average out; what is
// left, with the interval-middle gradients, is of the order of the table's
// resolution (observed below 1% of the largest component): 2% is allowed.
TEST_F(SurfacesTest, GaussianForcesAreMinusTheDerivativeOfTheTotal) {
  float total = 0;
  const std::vector<float> forces = cluster_forces(kCluster, &total);
  ASSERT_EQ(forces.size(), 3 * kCluster.size());
  float largest = 0;
  for (const float f : forces) largest = std::max(largest, std::fabs(f));
  ASSERT_GT(largest, 5.0F);
  const float h = 0.05F;
  for (int k = 0; k < static_cast<int>(forces.size()); ++k) {
    const double difference = -(cluster_total(kCluster, k, h) - cluster_total(kCluster, k, -h)) / (2 * h);
    EXPECT_NEAR(forces[static_cast<std::size_t>(k)], difference, 0.02 * largest) << "component " << k;
  }
  // Every term moves one atom by what it takes from another.
  for (int axis = 0; axis < 3; ++axis) {
    double sum = 0, size = 0;
    for (std::size_t atom = 0; atom < kCluster.size(); ++atom) {
      sum += forces[3 * atom + static_cast<std::size_t>(axis)];
      size += std::fabs(forces[3 * atom + static_cast<std::size_t>(axis)]);
    }
    EXPECT_NEAR(sum, 0.0, 1e-5 * size) << axis;
  }
}

// Alone, an atom's area grows with the square of its enlarged radius R, so
// its radial term is 2 A / R. Radial terms come only with forces.
TEST_F(SurfacesTest, RadialTermOfAnIsolatedAtomIsTwiceItsAreaOverItsRadius) {
  const int area = make_area_on(make_test_molecule({{0, 0, 0, 1.6F}}));
  vq_set_area_forces(1, area);
  vq_set_area_radial_forces(1, area);
  calculate(area);
  float radial = 0;
  ASSERT_EQ(vq_get_area_radial_force_count(area), 1);
  vq_get_area_radial_force_element(&radial, 0, area);
  EXPECT_NEAR(radial, 2 * area_total(area) / (1.6F + kProbe), 1e-3);

  const int without_forces = make_area_on(make_test_molecule(kCluster));
  vq_set_area_radial_forces(1, without_forces);
  calculate(without_forces);
  EXPECT_EQ(vq_get_area_radial_force_count(without_forces), 0);
  EXPECT_EQ(vq_get_area_atom_force_count(without_forces), 0);

  const int cluster = make_area_on(make_test_molecule(kCluster));
  vq_set_area_forces(1, cluster);
  vq_set_area_radial_forces(1, cluster);
  calculate(cluster);
  EXPECT_EQ(vq_get_area_radial_force_count(cluster), static_cast<int>(kCluster.size()));
}

TEST_F(SurfacesTest, SecondCalculationAppendsASecondSetOfForces) {
  const int area = make_area_on(make_test_molecule(kCluster));
  vq_set_area_forces(1, area);
  vq_set_area_tessellation(-3, area);
  calculate(area);
  // The work arrays, the point set and the grid are reused by name: the
  // object's table does not grow from one calculation to the next.
  const int arrays = vlt::toolkit::table_of(area)->length();
  calculate(area);
  EXPECT_EQ(vlt::toolkit::table_of(area)->length(), arrays);
  const std::size_t n3 = 3 * kCluster.size();
  ASSERT_EQ(vq_get_area_atom_force_count(area), static_cast<int>(2 * n3));
  std::vector<float> forces(2 * n3);
  vq_get_area_atom_force_all(forces.data(), area);
  for (std::size_t k = 0; k < n3; ++k) EXPECT_EQ(forces[k], forces[n3 + k]);
  float z = 0;
  EXPECT_EQ(vq_get_area_atom_force_element(&z, static_cast<int>(n3) - 1, area), 1);
  EXPECT_EQ(z, forces[n3 - 1]);
  EXPECT_NE(z, 0.0F);

  const int discrete = make_area_on(make_test_molecule(kCluster), "discrete");
  vq_set_area_forces(1, discrete);
  calculate(discrete);
  EXPECT_EQ(vq_get_area_atom_force_count(discrete), 0);
  EXPECT_EQ(vq_area_total_is_set(discrete), 1);
}

TEST_F(SurfacesTest, TessellationLevelsChooseThePointSet) {
  struct Case {
    bool set;
    int level;
    int points;
  };
  for (const Case c : {Case{true, 7, 20480}, Case{true, 5, 20480}, Case{true, 0, 20}, Case{true, 1, 80},
                       Case{true, -2, 24}, Case{true, -1, 8}, Case{false, 0, 162}}) {
    SCOPED_TRACE(c.level);
    const int area = make_area_on(make_test_molecule({{0, 0, 0, 1.5F}}), "discrete");
    if (c.set) vq_set_area_tessellation(c.level, area);
    const std::string out = calculate(area);
    int points = 0;
    vq_get_area_sphere_points(&points, area);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(out, c.set ? "number of points = " + std::to_string(c.points) + "\n" : "");
  }
  EXPECT_EQ(vlt::toolkit::surfaces_state().area_settings.tessellation, 1);
  // A level whose point set no table array can hold is refused.
  for (const int level : {-50000, INT32_MIN}) {
    const int huge = make_area_on(make_test_molecule({{0, 0, 0, 1.5F}}), "discrete");
    vq_set_area_tessellation(level, huge);
    EXPECT_EQ(calculate(huge), "a tessellation level of " + std::to_string(level) + " gives too many points\n");
    EXPECT_EQ(vq_area_total_is_set(huge), 0);
  }
}

// A hydrogen left out has no area and buries nothing: its carbon keeps the
// area it has alone. Kept, it takes area from the carbon and has its own.
TEST_F(SurfacesTest, HydrogensAreLeftOutUnlessIncluded) {
  const std::vector<Atom> atoms = {{0, 0, 0, 1.7F, "C1"}, {1.0F, 0.2F, 0, 1.2F, "H1"}};
  const int area = make_area_on(make_test_molecule(atoms));
  calculate(area);
  const std::vector<float> areas = atom_areas(area);
  ASSERT_EQ(areas.size(), 2U);
  EXPECT_NEAR(areas[0], gaussian_isolated_area(1.7F), 1e-5 * areas[0]);
  EXPECT_EQ(areas[1], 0.0F);

  const int kept = make_area_on(make_test_molecule(atoms));
  vq_set_area_include_hydrogens(1, kept);
  calculate(kept);
  const std::vector<float> both = atom_areas(kept);
  EXPECT_LT(both[0], 0.9F * areas[0]);
  EXPECT_GT(both[1], 1.0F);
}

TEST_F(SurfacesTest, SettingsCarryOverToLaterObjects) {
  const float r = 1.5F;
  const int first = make_area_on(make_test_molecule({{0, 0, 0, r}}), "discrete");
  vq_set_area_probe_radius(2.0F, first);
  calculate(first);
  const double sphere = 4 * 3.14159 * (r + 2.0) * (r + 2.0);
  EXPECT_NEAR(area_total(first), sphere, 1e-5 * sphere);
  const int second = make_area_on(make_test_molecule({{5, 5, 5, r}}), "discrete");
  calculate(second);
  EXPECT_NEAR(area_total(second), sphere, 1e-5 * sphere);
  EXPECT_EQ(vlt::toolkit::surfaces_state().area_settings.probe_radius, 2.0);
}

TEST_F(SurfacesTest, MissingMoleculeCoordinatesOrRadiiAreReported) {
  const int alone = vq_make_area();
  EXPECT_EQ(calculate(alone), "No molecule associated with area handle \n");

  const int bare = vq_make_molecule();
  vq_set_molecule_atom_number(3, bare);
  const int no_coordinates = make_area_on(bare);
  EXPECT_EQ(calculate(no_coordinates), "Area object has molecule with no coordinates!\n");

  const int zero_radii = make_area_on(make_test_molecule({{0, 0, 0, 0.0F}, {3, 0, 0, 0.0F}}));
  EXPECT_EQ(calculate(zero_radii), "there are no atoms of non-zero radii! radii must be assigned\n");

  // Neither radii nor names to derive them from: nothing to measure, in
  // either kind.
  for (const char* kind : {"gaussian", "discrete"}) {
    const int no_radii = make_area_on(make_test_molecule({{0, 0, 0, 1.0F}}, false, false), kind);
    EXPECT_EQ(calculate(no_radii), "there are no atoms of non-zero radii! radii must be assigned\n");
    EXPECT_EQ(vq_area_total_is_set(no_radii), 0);
  }
  for (const int area : {alone, no_coordinates, zero_radii}) {
    EXPECT_EQ(vq_area_total_is_set(area), 0);
    EXPECT_EQ(vq_get_area_atom_area_count(area), 0);
  }
}

// Radii come from the elements when the molecule has none.
TEST_F(SurfacesTest, MissingRadiiAreAssignedByElement) {
  const int molecule = make_test_molecule({{0, 0, 0, 0.0F, "C1"}, {8, 0, 0, 0.0F, "O1"}}, false, true);
  const int area = make_area_on(molecule, "discrete");
  calculate(area);
  EXPECT_EQ(vq_has_molecule_radii(molecule), 1);
  float carbon = 0;
  vq_get_molecule_radius(&carbon, 0, molecule);
  ASSERT_GT(carbon, 0.0F);
  const std::vector<float> areas = atom_areas(area);
  EXPECT_NEAR(areas[0], 4 * 3.14159 * (carbon + kProbe) * (carbon + kProbe), 1e-3);
}

// Every saved dot lies on its atom's enlarged sphere and outside the other
// one; the dots account for the whole discrete area.
TEST_F(SurfacesTest, SavedDotsAreTheExposedPoints) {
  const std::vector<Atom> atoms = {{0, 0, 0, 1.8F}, {2.5F, 0.5F, 0, 1.5F}};
  const int area = make_area_on(make_test_molecule(atoms), "discrete");
  vq_set_area_save_points(area);
  EXPECT_EQ(calculate(area), "set to save points\n");
  int total = 0;
  ASSERT_EQ(vq_get_area_saved_dot_total(&total, area), 1);
  std::vector<float> dots(3 * static_cast<std::size_t>(total));
  int counts[2] = {0, 0};
  ASSERT_EQ(vq_get_area_saved_dots(dots.data(), nullptr, counts, area), 1);
  EXPECT_EQ(counts[0] + counts[1], total);
  double expected = 0;
  int dot = 0;
  for (int a = 0; a < 2; ++a) {
    const Atom& own = atoms[static_cast<std::size_t>(a)];
    const Atom& other = atoms[static_cast<std::size_t>(1 - a)];
    const double radius = own.radius + kProbe;
    expected += counts[a] * radius * radius * 4 * 3.14159 / 162;
    for (int k = 0; k < counts[a]; ++k, ++dot) {
      const float* p = &dots[3 * static_cast<std::size_t>(dot)];
      EXPECT_NEAR(std::hypot(p[0] - own.x, p[1] - own.y, p[2] - own.z), radius, 1e-4);
      EXPECT_GE(std::hypot(p[0] - other.x, p[1] - other.y, p[2] - other.z), other.radius + kProbe);
    }
  }
  EXPECT_NEAR(area_total(area), expected, 1e-3);
  EXPECT_GT(counts[0], 81);
  EXPECT_LT(counts[0], 162);
}

// 150 atoms all within the close-neighbour distance of one another: every
// atom keeps all 149 of them, and the result is that of testing every
// point against every other atom.
TEST_F(SurfacesTest, AtomsWithMoreThanAHundredCloseNeighboursKeepThemAll) {
  std::srand(5);
  std::vector<Atom> atoms;
  const auto jitter = [] { return static_cast<float>(std::rand()) / RAND_MAX * 1.6F - 0.8F; };
  for (int i = 0; i < 150; ++i) atoms.push_back({jitter(), jitter(), jitter(), 1.0F + 0.005F * static_cast<float>(i)});
  const int area = make_area_on(make_test_molecule(atoms), "discrete");
  calculate(area);
  const std::vector<float> areas = atom_areas(area);
  ASSERT_EQ(areas.size(), atoms.size());

  const auto sphere = vlt::toolkit::builtin_sphere_points();
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const float radius = atoms[i].radius + kProbe;
    int exposed = 0;
    for (std::size_t k = 0; k < 162; ++k) {
      const float p[3] = {static_cast<float>(atoms[i].x + radius * static_cast<double>(sphere[3 * k])),
                          static_cast<float>(atoms[i].y + radius * static_cast<double>(sphere[3 * k + 1])),
                          static_cast<float>(atoms[i].z + radius * static_cast<double>(sphere[3 * k + 2]))};
      bool buried = false;
      for (std::size_t m = 0; m < atoms.size() && !buried; ++m) {
        if (m == i) continue;
        const float dx = p[0] - atoms[m].x, dy = p[1] - atoms[m].y, dz = p[2] - atoms[m].z;
        const float enlarged = kProbe + atoms[m].radius;
        buried = dx * dx + dy * dy + dz * dz < enlarged * enlarged;
      }
      exposed += buried ? 0 : 1;
    }
    EXPECT_NEAR(areas[i], exposed * radius * radius * 4.0F * 3.14159F / 162.0F, 1e-4) << i;
  }
}

}  // namespace
