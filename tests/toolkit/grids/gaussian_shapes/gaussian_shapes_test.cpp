/*
 * Molecules built from short atom lists are turned into Gaussian records by the atom, bond and
 * full builders, and the volumes of those records are checked against numerical integration. The
 * full description is an inclusion-exclusion sum: single atoms add, pair products subtract, triple
 * products add again, and the signed total is the volume of the union. A fixture helper runs a
 * builder, captures what it prints and copies the records out of the library's buffer. Later tests
 * cover buffer reuse and growth, the two neighbour searches, shape moments, alignment and failing
 * input. The grids state is reset before and after each test.
 */
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shape_moments.h"
#include "toolkit/grids/gaussian_shapes/grids_state.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

constexpr double kPi = 3.14159265358979;

struct Atom {
  float x, y, z, radius;
  char element;
};

// The atom number has to be set first, because the setters after it take only a pointer and the
// handle and no length. Bonds are not set here; a test that needs given ones adds them itself.
int make_molecule(const std::vector<Atom>& atoms) {
  const int h = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), h);
  std::vector<float> xyz;
  std::vector<float> radii;
  std::string elements;
  for (const Atom& a : atoms) {
    xyz.insert(xyz.end(), {a.x, a.y, a.z});
    radii.push_back(a.radius);
    elements.push_back(a.element);
  }
  vq_set_molecule_coordinates(xyz.data(), h);
  vq_set_molecule_radii(radii.data(), h);
  vq_set_molecule_element(elements.data(), h);
  return h;
}

double sphere_volume(double r) { return 4.0 / 3.0 * kPi * r * r * r; }

// The atom Gaussian's exponent: prefactor 2.7 and the sphere's volume.
double atom_exponent(double r) { return std::pow(2.7 * std::pow(kPi, 1.5) / sphere_volume(r), 2.0 / 3.0); }

// Midpoint sum over a box around the atoms, margin beyond their spheres:
// spacing 0.1 is exact enough for the smooth Gaussian densities, 0.05 for the
// hard-sphere indicator.
double integrate(const std::vector<Atom>& atoms, const std::function<double(const double*)>& density,
                 double kStep = 0.1, double margin = 3.0) {
  // The bounds start inverted, so the first atom replaces all of them.
  double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
  for (const Atom& a : atoms) {
    const double c[3] = {a.x, a.y, a.z};
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], c[k] - a.radius - margin);
      high[k] = std::max(high[k], c[k] + a.radius + margin);
    }
  }
  double sum = 0.0;
  double p[3];
  // Samples sit at cell centres, half a step in from the low corner. The cost grows with the cube
  // of the box side: one atom of radius 1.5 with the default margin and step has a side of 9 and
  // about 90^3 = 729000 samples.
  for (p[0] = low[0] + kStep / 2; p[0] < high[0]; p[0] += kStep)
    for (p[1] = low[1] + kStep / 2; p[1] < high[1]; p[1] += kStep)
      for (p[2] = low[2] + kStep / 2; p[2] < high[2]; p[2] += kStep) sum += density(p);
  return sum * kStep * kStep * kStep;
}

double squared_distance(const Atom& a, const double* p) {
  const double d[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The union of the atom Gaussians g = 2.7 exp(-a r^2): 1 - prod(1 - g).
double gaussian_union_volume(const std::vector<Atom>& atoms) {
  // The exponents are computed once here, since the lambda runs for each sample point.
  std::vector<double> exponents;
  for (const Atom& a : atoms) exponents.push_back(atom_exponent(a.radius));
  return integrate(atoms, [&](const double* p) {
    // For two atoms the product expands to g1 + g2 - g1 * g2, the same alternating signs as the
    // records of the full description. A factor can be negative, because g reaches 2.7 at an
    // atom's centre.
    double rest = 1.0;
    for (std::size_t i = 0; i < atoms.size(); ++i)
      rest *= 1.0 - 2.7 * std::exp(-exponents[i] * squared_distance(atoms[i], p));
    return 1.0 - rest;
  });
}

double hard_union_volume(const std::vector<Atom>& atoms) {
  // Returning at the first sphere that holds the point counts an overlap once. The margin can be
  // as small as 0.1 because the indicator is zero outside the spheres, while a Gaussian has a
  // tail.
  return integrate(atoms, [&](const double* p) {
    for (const Atom& a : atoms)
      if (squared_distance(a, p) <= double(a.radius) * a.radius) return 1.0;
    return 0.0;
  }, 0.05, 0.1);
}

class GaussianShapesTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_grids_state(); }
  void TearDown() override { vlt::toolkit::reset_grids_state(); }

  struct Description {
    int status = 0;
    std::vector<gaussian_sphere> records;
    std::string printed;
  };
  // The records are copied because the pointer refers to storage that belongs to the library and
  // that a later call may reuse or free. Standard output is captured around the builder alone.
  static Description describe(int (*builder)(int, gaussian_sphere**, int*), int molecule) {
    Description d;
    gaussian_sphere* records = nullptr;
    int count = 0;
    ::testing::internal::CaptureStdout();
    d.status = builder(molecule, &records, &count);
    d.printed = ::testing::internal::GetCapturedStdout();
    // After a failure the pointer and the count are not read, since the builder may have left them
    // as they were.
    if (d.status == 1) d.records.assign(records, records + count);
    return d;
  }
  static double signed_sum(const std::vector<gaussian_sphere>& records) {
    double sum = 0.0;
    // The order decides the sign for odd records, whatever sign is stored: the full builder stores
    // negative volumes for them, while the bond builder stores positive ones.
    for (const gaussian_sphere& g : records) sum += (g.order & 1) != 0 ? -std::fabs(g.volume) : g.volume;
    return sum;
  }
};

// C at the origin, O along x, H along y; bonds C-O and C-H.
std::vector<Atom> small_molecule() {
  return {{0, 0, 0, 1.7F, 'C'}, {1.2F, 0, 0, 1.5F, 'O'}, {0, 1.0F, 0, 1.1F, 'H'}};
}

TEST_F(GaussianShapesTest, OneAtomGivesOneRecordInEveryDescription) {
  const int h = make_molecule({{1, 2, 3, 1.5F, 'C'}});
  const Description atoms = describe(vq_atom_gaussians, h);
  ASSERT_EQ(atoms.records.size(), 1U);
  // The expected volume is 4/3 * pi * 1.5^3 = 14.137167.
  EXPECT_NEAR(atoms.records[0].volume, 14.137167F, 1e-4);
  EXPECT_EQ(atoms.records[0].order, 0);
  EXPECT_NEAR(atoms.records[0].exponent, atom_exponent(1.5), 1e-4);
  const Description full = describe(vq_full_gaussians, h);
  ASSERT_EQ(full.records.size(), 1U);
  // The volume table steps by 0.001 of the log-volume range.
  EXPECT_NEAR(full.records[0].volume, 14.137167F, 14.137167F * 0.006F);
  // The looked-up volume may fall short of the exact one by up to 0.6 per cent, to about 14.052,
  // but may not exceed it.
  EXPECT_LE(full.records[0].volume, 14.1372F);
  EXPECT_NE(full.printed.find("time taken for full map= "), std::string::npos);
}

TEST_F(GaussianShapesTest, AtomsAndBondsOfASmallMolecule) {
  const std::vector<Atom> atoms = small_molecule();
  const int h = make_molecule(atoms);
  // Each bond is a group of three numbers that starts with two atom indices: 0, 1 joins C and O,
  // and 0, 2 joins C and H.
  const int bonds[6] = {0, 1, 1, 0, 2, 1};
  vq_set_molecule_bond_number(2, h);
  vq_set_molecule_bonds(bonds, h);
  struct Case {
    int (*builder)(int, gaussian_sphere**, int*);
    std::size_t atom_records;
    std::size_t bond_records;
  };
  // Without hydrogen the H atom and the C-H bond both drop out, leaving two atoms and one bond.
  for (const Case& c : {Case{vq_atom_gaussians_with_h, 3, 0}, Case{vq_atom_gaussians_no_h, 2, 0},
                        Case{vq_bond_gaussians_with_h, 3, 2}, Case{vq_bond_gaussians_no_h, 2, 1}}) {
    const Description d = describe(c.builder, h);
    // The count is asserted because the loop below indexes the records. H is last in the list, so
    // record i still belongs to atom i when hydrogens are left out.
    ASSERT_EQ(d.records.size(), c.atom_records + c.bond_records);
    for (std::size_t i = 0; i < c.atom_records; ++i) {
      EXPECT_EQ(d.records[i].order, 0);
      EXPECT_NEAR(d.records[i].volume, sphere_volume(atoms[i].radius), 1e-3);
    }
    std::size_t printed = 0;
    // The bond builders print this line once for each bond record, so its count is a second check
    // on the number of bonds.
    for (auto at = d.printed.find("in here\n"); at != std::string::npos; at = d.printed.find("in here\n", at + 1))
      ++printed;
    EXPECT_EQ(printed, c.bond_records);
  }
  // The C-O overlap: the integral of the product of the two atom Gaussians.
  const Description d = describe(vq_bond_gaussians_no_h, h);
  // Bond records follow the atom records, so index 2 comes right after C and O.
  const gaussian_sphere& bond = d.records[2];
  EXPECT_EQ(bond.order, 1);
  // The minus sign sits in the prefactor, while the volume stays positive and is compared with the
  // positive overlap below.
  EXPECT_LT(bond.prefactor, 0.0F);
  const double a1 = atom_exponent(1.7);
  const double a2 = atom_exponent(1.5);
  const double overlap = integrate({atoms[0], atoms[1]}, [&](const double* p) {
    return 2.7 * std::exp(-a1 * squared_distance(atoms[0], p)) * 2.7 * std::exp(-a2 * squared_distance(atoms[1], p));
  });
  EXPECT_NEAR(bond.volume, overlap, overlap * 2e-3);
  // The product's centre is the mean of the two centres weighted by exponent. Exponents go as 1 /
  // r^2, so the smaller O pulls harder and the centre lies at about 0.675, beyond the midpoint
  // 0.6.
  EXPECT_NEAR(bond.centre[0], 1.2 * atom_exponent(1.5) / (atom_exponent(1.7) + atom_exponent(1.5)), 1e-3);
  EXPECT_NEAR(bond.radius, std::cbrt(3 * overlap / (4 * kPi)), 1e-2);
}

TEST_F(GaussianShapesTest, FullDescriptionOfOverlappingSpheresIsTheirUnion) {
  const std::vector<std::vector<Atom>> sets = {
      {{0, 0, 0, 1.5F, 'C'}, {2.0F, 0, 0, 1.5F, 'C'}},
      {{0, 0, 0, 1.7F, 'C'}, {2.2F, 0, 0, 1.5F, 'O'}, {1.0F, 1.8F, 0.3F, 1.6F, 'N'}},
  };
  for (const auto& atoms : sets) {
    const int h = make_molecule(atoms);
    const Description full = describe(vq_full_gaussians, h);
    ASSERT_EQ(full.status, 1);
    int highest_order = 0;
    for (const gaussian_sphere& g : full.records) {
      highest_order = std::max(highest_order, g.order);
      EXPECT_EQ(g.volume < 0.0F, g.order % 2 == 1);
    }
    // A product of n atoms has order n - 1, so this requires the product of all atoms to be
    // present: order 1 for the pair and 2 for the triple.
    EXPECT_EQ(highest_order, static_cast<int>(atoms.size()) - 1);
    const double volume = signed_sum(full.records);
    double spheres = 0.0;
    for (const Atom& a : atoms) spheres += sphere_volume(a.radius);
    EXPECT_LT(volume, spheres);
    // The bound against the Gaussian union is tight because the records describe that same
    // density. The hard spheres are a different shape that the Gaussians only approximate, hence
    // the wider 4 per cent.
    EXPECT_NEAR(volume, gaussian_union_volume(atoms), 0.006 * volume);
    EXPECT_NEAR(volume, hard_union_volume(atoms), 0.04 * volume);
    float through_entry = 0.0F;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(vq_gaussian_full_volume(h, &through_entry), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NEAR(through_entry, volume, 1e-3 * volume);
  }
}

// A reset of the libraries below frees the tracked blocks behind the shape
// buffers: the next description must make its own, not write into those.
TEST_F(GaussianShapesTest, BuffersSurviveAResetOfTheLibrariesBelow) {
  const std::vector<Atom> atoms = {{0, 0, 0, 1.7F, 'C'}, {1.2F, 0, 0, 1.5F, 'O'}, {0, 1.0F, 0, 1.1F, 'H'}};
  const Description before = describe(vq_full_gaussians, make_molecule(atoms));
  ASSERT_EQ(before.status, 1);
  vlt::toolkit::reset_molecules_state();
  // A new molecule is made because the reset has discarded the first one. The sums below must then
  // agree exactly, as the same input goes through the same arithmetic.
  const Description after = describe(vq_full_gaussians, make_molecule(atoms));
  ASSERT_EQ(after.status, 1);
  EXPECT_EQ(after.records.size(), before.records.size());
  EXPECT_EQ(signed_sum(after.records), signed_sum(before.records));
}

TEST_F(GaussianShapesTest, FarApartAtomsMakeNoProducts) {
  // The exponent for radius 1.5 is about 1.04, so the product of the pair is scaled by exp(-0.52 *
  // 900), which is far below a usable cut-off.
  const int h = make_molecule({{0, 0, 0, 1.5F, 'C'}, {30, 0, 0, 1.5F, 'C'}});
  const Description full = describe(vq_full_gaussians, h);
  ASSERT_EQ(full.records.size(), 2U);
  EXPECT_EQ(full.records[0].order + full.records[1].order, 0);
}

TEST_F(GaussianShapesTest, DenseClusterGrowsTheRecordBufferPastItsBudget) {
  // Eight coincident atoms: every subset is a product above the cut-off,
  // 255 records against a first budget of 160, products of up to 8 atoms.
  const int h = make_molecule(std::vector<Atom>(8, {0, 0, 0, 1.5F, 'C'}));
  const Description full = describe(vq_full_gaussians, h);
  ASSERT_EQ(full.records.size(), 255U);
  // The subsets of eight number 8, 28, 56, 70, 56, 28, 8 and 1 by size, 255 in all, and only the
  // last has order 7.
  EXPECT_EQ(std::count_if(full.records.begin(), full.records.end(), [](auto& g) { return g.order == 7; }), 1);
  for (const gaussian_sphere& g : full.records) EXPECT_TRUE(std::isfinite(g.volume));
}

TEST_F(GaussianShapesTest, TreeSearchAgreesWithThePlainSearch) {
  // 125 atoms take the plain search, two far copies (250) the k-d tree.
  std::vector<Atom> block;
  // The index is split into base-5 digits: i = 37 gives 2, 2, 1 and the centre (4.8, 4.8, 2.4).
  // The spacing 2.4 is below twice the radius, so neighbours overlap.
  for (int i = 0; i < 125; ++i) block.push_back({2.4F * (i % 5), 2.4F * (i / 5 % 5), 2.4F * (i / 25), 1.6F, 'C'});
  std::vector<Atom> pair = block;
  // The copy is shifted by 100 while a block is only 9.6 wide, so no product joins the two and
  // both counts and volumes must double.
  for (Atom a : block) pair.push_back({a.x + 100.0F, a.y, a.z, a.radius, a.element});
  const Description one = describe(vq_full_gaussians, make_molecule(block));
  const Description two = describe(vq_full_gaussians, make_molecule(pair));
  EXPECT_EQ(two.records.size(), 2 * one.records.size());
  EXPECT_NEAR(signed_sum(two.records), 2 * signed_sum(one.records), 1e-3 * signed_sum(one.records));
}

TEST_F(GaussianShapesTest, ShapeMomentsByKindAndHydrogens) {
  const std::vector<Atom> atoms = small_molecule();
  const int h = make_molecule(atoms);
  float record[kShapeMomentCount];
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(vq_gaussian_shape_moments(h, "atoms", record), 1);
  // The entry without the suffix leaves hydrogens out, so only C and O count here; the next call
  // adds H.
  EXPECT_NEAR(record[0], sphere_volume(1.7) + sphere_volume(1.5), 1e-2);
  EXPECT_EQ(vq_gaussian_shape_moments_with_h(h, "atoms", record), 1);
  EXPECT_NEAR(record[0], sphere_volume(1.7) + sphere_volume(1.5) + sphere_volume(1.1), 1e-2);
  // Bonds by distance are assigned when missing and subtracted.
  EXPECT_EQ(vq_gaussian_shape_moments_with_h(h, "bonds", record), 1);
  EXPECT_GT(vq_has_molecule_bonds(h), 0);
  EXPECT_LT(record[0], sphere_volume(1.7) + sphere_volume(1.5) + sphere_volume(1.1));
  EXPECT_EQ(vq_gaussian_shape_moments(h, "full", record), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(get_named_array("gspheres", h), nullptr);  // freed after use

  const int warnings = warning_count();
  // The kind is matched with its case, so the capital letter makes it unknown: the record is
  // cleared and a warning is counted.
  EXPECT_EQ(vq_gaussian_shape_moments(h, "Atoms", record), 0);
  EXPECT_EQ(record[0], 0.0F);
  EXPECT_GT(warning_count(), warnings);
  float frame[9];
  // The null pointer stands in the place of the axes, and the nine-float array serves as the
  // centroid output. Missing axes give status 0 even though the kind is valid.
  EXPECT_EQ(vq_gaussian_shape_frame(h, "atoms", record, nullptr, frame), 0);
}

TEST_F(GaussianShapesTest, AlignmentSetsTheTransformFromTheFrame) {
  // The atoms lie on the line x = y at uneven distances, so the third moment along it is not zero
  // and the sign of the first axis is determined.
  const int h = make_molecule({{0, 0, 0, 1.5F, 'C'}, {1, 1, 0, 1.5F, 'C'}, {3, 3, 0, 1.5F, 'C'}});
  float record[kShapeMomentCount];
  float frame[9];
  float centroid[3];
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(vq_gaussian_shape_frame(h, "atoms", record, frame, centroid), 1);
  ASSERT_EQ(vq_gaussian_shape_align(h, "atoms"), 1);
  ::testing::internal::GetCapturedStdout();
  float matrix[9];
  float translation[3];
  ASSERT_EQ(vq_get_molecule_transform_matrix(matrix, translation, h), 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(matrix[k], frame[k], 1e-4) << k;
  // The translation is the centroid itself, not its negative.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(translation[k], centroid[k], 1e-5);
}

TEST_F(GaussianShapesTest, HydrogensNeedElementCodes) {
  // The molecule is built by hand because make_molecule would set the element codes.
  const int h = vq_make_molecule();
  const float xyz[3] = {0, 0, 0};
  const float radius = 1.5F;
  vq_set_molecule_atom_number(1, h);
  vq_set_molecule_coordinates(xyz, h);
  vq_set_molecule_radii(&radius, h);
  const int warnings = warning_count();
  gaussian_sphere* records = nullptr;
  // The value -7 is a marker: a builder that fails must leave the caller's count alone.
  int count = -7;
  EXPECT_EQ(vq_full_gaussians_no_h(h, &records, &count), 0);
  EXPECT_EQ(vq_atom_gaussians_no_h(h, &records, &count), 0);
  EXPECT_EQ(count, -7);
  EXPECT_GT(warning_count(), warnings);
  const int empty = vq_make_molecule();
  EXPECT_EQ(vq_full_gaussians(empty, &records, &count), 0);
  EXPECT_EQ(vq_atom_gaussians(empty, &records, &count), 0);
}

TEST_F(GaussianShapesTest, PrintedVolumes) {
  const int h = make_molecule(small_molecule());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(print_gaussian_volumes(h), 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  float printed = 0.0F;
  // The format is matched from the start of the output, so the atom volume has to be printed
  // first.
  ASSERT_EQ(std::sscanf(out.c_str(), "atm vol = %f", &printed), 1) << out;
  EXPECT_NEAR(printed, sphere_volume(1.7) + sphere_volume(1.5) + sphere_volume(1.1), 1e-3);
  // Seven is the number of non-empty subsets of three overlapping atoms, and three that of the two
  // atoms left without H. Each piece is searched for separately, so their order is not checked.
  for (const char* line : {"bond vol = ", "full vol = ", ", num= 7\n", "full vol (h) = ", ", num= 3\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

}  // namespace
