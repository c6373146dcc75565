/*
 * Checks functions over plain point arrays and pdb records: boxes, conversions between the two
 * forms, random rotations, closest-point RMS and the largest radius. Expected values are small
 * numbers worked by hand. The functions that make records from points keep them in a molecule's
 * memory table, so those tests also compare returned pointers and the table's length. Random
 * rotations have no fixed answer and are judged by what a rotation preserves.
 */
#include "toolkit/molecules/geometry/point_sets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "tests/support/printed.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace {

class PointSets : public molecule_testing::MoleculeTest {};

using vlt::toolkit::field_text;
using Vec = std::array<float, 3>;

pdb_atom_record record_at(float x, float y, float z, const char* name) {
  pdb_atom_record record{};
  record.x = x;
  record.y = y;
  record.z = z;
  vlt::toolkit::set_field(record.atom_name, name);
  return record;
}

float distance(const Vec& a, const Vec& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Both functions get the same points and must agree. Extremes are taken per axis, so a corner need
// not be one of the points: in the last case the minimum (-1, -6, 0) takes x from the second
// point, y from the third and z from the first.
TEST_F(PointSets, BoundingBoxesTakeTheComponentwiseExtremes) {
  struct Case {
    std::vector<float> points;
    Vec minimum, maximum;
  } cases[] = {
      {{2, -3, 4}, {2, -3, 4}, {2, -3, 4}},
      {{1, 5, 0, 3, 2, 7}, {1, 2, 0}, {3, 5, 7}},
      {{0, 0, 0, -1, 9, 2, 4, -6, 1}, {-1, -6, 0}, {4, 9, 2}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.points.size() / 3);
    Vec low{}, high{};
    EXPECT_EQ(points_bounding_box(c.points.data(), n, low.data(), high.data()), 1);
    EXPECT_EQ(low, c.minimum);
    EXPECT_EQ(high, c.maximum);
    std::vector<pdb_atom_record> records;
    for (int i = 0; i < n; ++i)
      records.push_back(record_at(c.points[3 * i], c.points[3 * i + 1], c.points[3 * i + 2], "C"));
    Vec record_low{}, record_high{};
    EXPECT_EQ(pdb_array_bounding_box(records.data(), n, record_low.data(), record_high.data()), 1);
    EXPECT_EQ(record_low, c.minimum);
    EXPECT_EQ(record_high, c.maximum);
  }
  // An empty set has no box: the corners stay as they were.
  const float point[3] = {1, 1, 1};
  Vec low{7, 7, 7}, high{7, 7, 7};
  EXPECT_EQ(points_bounding_box(point, 0, low.data(), high.data()), 0);
  EXPECT_EQ(low, (Vec{7, 7, 7}));
}

// CA and SG start with known letters and get 0.5 in a and 2.0 in b. FE does not: its coordinates
// are still copied and it counts towards the returned 3, but its entries keep the -1 and the
// printed line gives its zero-based index.
TEST_F(PointSets, RecordsToPointsSetsValuesForKnownFirstLetters) {
  const pdb_atom_record records[3] = {record_at(1, 2, 3, "CA"), record_at(4, 5, 6, "FE"), record_at(7, 8, 9, "SG")};
  float points[9] = {};
  float a[3] = {-1, -1, -1};
  float b[3] = {-1, -1, -1};
  print_standard(vq_make_molecule());
  const std::string text = vlt_test::printed([&] { EXPECT_EQ(pdb_array_to_points(records, points, a, b, 3), 3); });
  EXPECT_EQ(text, "atom 1 didnt match\n");
  EXPECT_EQ(std::vector<float>(points, points + 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(std::vector<float>(a, a + 3), (std::vector<float>{0.5f, -1, 0.5f}));
  EXPECT_EQ(std::vector<float>(b, b + 3), (std::vector<float>{2.0f, -1, 2.0f}));
}

// The makers differ only in the residue name; the serial number counts the records of one call
// from 1. The atom name is compared with its trailing blanks.
void expect_pseudo_atom(const pdb_atom_record& r, const Vec& at, const char* residue, int serial) {
  EXPECT_EQ((Vec{r.x, r.y, r.z}), at);
  EXPECT_EQ(field_text(r.chain), "A");
  EXPECT_EQ(field_text(r.atom_name), "O   ");
  EXPECT_EQ(field_text(r.residue_name), residue);
  EXPECT_EQ(r.residue_number, 1);
  EXPECT_EQ(r.serial_number, serial);
  EXPECT_EQ(r.record_kind, vlt::toolkit::kRecordHetatm);
}

TEST_F(PointSets, MaskedPseudoAtomsPackTheSelectedPointsAndNumberThem) {
  const int h = vq_make_molecule();
  const float points[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  const int selection[4] = {0, 1, 0, 1};
  pdb_atom_record* records = nullptr;
  EXPECT_EQ(points_to_masked_pseudo_atoms(h, points, selection, 4, &records), 2);
  ASSERT_NE(records, nullptr);
  // Points 1 and 3 are packed into records 0 and 1, and the serial number follows the place in the
  // output, not the index of the source point.
  expect_pseudo_atom(records[0], {1, 1, 1}, "CAT", 1);
  expect_pseudo_atom(records[1], {3, 3, 3}, "CAT", 2);
  pdb_atom_record* first = records;
  // A null selection takes every point. The array keeps its address although it now holds four
  // records instead of two.
  EXPECT_EQ(points_to_masked_pseudo_atoms(h, points, nullptr, 4, &records), 4);
  EXPECT_EQ(records, first);
  for (int i = 0; i < 4; ++i) expect_pseudo_atom(records[i], {1.0f * i, 1.0f * i, 1.0f * i}, "CAT", i + 1);
  EXPECT_EQ(get_named_array("c_to_atoms", h), records);
  EXPECT_EQ(points_to_masked_pseudo_atoms(h, points, selection, 0, &records), 0);
}

TEST_F(PointSets, PseudoAndWaterAtomsNameTheirMaker) {
  const int h = vq_make_molecule();
  const float points[6] = {1, 2, 3, -4, -5, -6};
  pdb_atom_record* vat = nullptr;
  points_to_pseudo_atoms(h, points, 2, &vat);
  ASSERT_NE(vat, nullptr);
  expect_pseudo_atom(vat[0], {1, 2, 3}, "VAT", 1);
  expect_pseudo_atom(vat[1], {-4, -5, -6}, "VAT", 2);
  pdb_atom_record* again = vat;
  // The pointer comes in set, so the call writes over that array and numbers from 1 again.
  points_to_pseudo_atoms(h, points + 3, 1, &again);
  EXPECT_EQ(again, vat);
  expect_pseudo_atom(again[0], {-4, -5, -6}, "VAT", 1);

  pdb_atom_record* water = nullptr;
  points_to_water_atoms(h, points, 2, &water);
  ASSERT_NE(water, nullptr);
  expect_pseudo_atom(water[1], {-4, -5, -6}, "WAT", 2);
  const int before = vlt::toolkit::table_of(h)->length();
  pdb_atom_record* second = water;
  // Unlike the call above, a pointer that is already set is not reused: the call adds one more
  // array to the molecule's table.
  points_to_water_atoms(h, points, 2, &second);
  EXPECT_NE(second, water);
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), before + 1);
}

// A rigid rotation keeps every distance; the records keep their centroid.
TEST_F(PointSets, RandomRotationsAreRigid) {
  const std::vector<Vec> shape = {{1, 2, 3}, {-4, 0.5f, 2}, {0, 0, -7}, {3, 3, 3}};
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<pdb_atom_record> records;
    // The shift puts the centroid at (10, 1.375, 0.25), away from the origin, so a turn about the
    // origin instead of the centroid would fail the checks below.
    for (const Vec& p : shape) records.push_back(record_at(p[0] + 10, p[1], p[2], "C"));
    ASSERT_EQ(random_rotate_pdb_array(records.data(), 4), 1);
    Vec centroid{};
    for (const auto& r : records) centroid = {centroid[0] + r.x / 4, centroid[1] + r.y / 4, centroid[2] + r.z / 4};
    EXPECT_NEAR(centroid[0], 10.0f, 1e-4f);
    EXPECT_NEAR(centroid[1], 1.375f, 1e-4f);
    EXPECT_NEAR(centroid[2], 0.25f, 1e-4f);
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = i + 1; j < 4; ++j)
        EXPECT_NEAR(distance({records[i].x, records[i].y, records[i].z}, {records[j].x, records[j].y, records[j].z}),
                    distance(shape[i], shape[j]), 1e-4f);

    std::vector<float> points;
    for (const Vec& p : shape) points.insert(points.end(), p.begin(), p.end());
    float m[9] = {};
    // Points turn about the origin and are overwritten in place, so the old positions are taken
    // from shape further down.
    ASSERT_EQ(random_rotate_points(points.data(), 4, m), 1);
    // The matrix is a proper rotation and is the one that moved the points.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m[3 * r] * m[3 * c] + m[3 * r + 1] * m[3 * c + 1] + m[3 * r + 2] * m[3 * c + 2], r == c ? 1 : 0,
                    1e-5f);
    // Orthonormal rows also fit a reflection, whose determinant is -1.
    const float det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1.0f, 1e-5f);
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec& p = shape[i];
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(points[3 * i + r], m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2], 1e-5f);
    }
  }
  EXPECT_TRUE(vlt::toolkit::molecules_state().records_rotation_seeded);
  EXPECT_TRUE(vlt::toolkit::molecules_state().points_rotation_seeded);
  EXPECT_EQ(random_rotate_pdb_array(nullptr, 0), 0);
  EXPECT_EQ(random_rotate_points(nullptr, 0, nullptr), 0);
}

TEST_F(PointSets, RmsClosestDistanceCapsEachContribution) {
  const float reference[6] = {0, 0, 0, 10, 0, 0};
  float rms = -1;
  EXPECT_EQ(rms_closest_distance(reference, reference, 2, &rms), 1);
  EXPECT_EQ(rms, 0.0f);
  // Squared distances 1 and 4 to the nearest reference points.
  const float probe[6] = {1, 0, 0, 10, 0, 2};
  EXPECT_EQ(rms_closest_distance(reference, probe, 2, &rms), 1);
  EXPECT_FLOAT_EQ(rms, std::sqrt(2.5f));
  // 1000 A away counts as 100000 A^2, not 10^6.
  const float far[6] = {0, 0, 0, 1000, 0, 0};
  // The far point is 990 from its nearest reference (10, 0, 0), and 980100 is cut to 100000; the
  // other point adds 0, so the mean is 50000. The mean runs over the second set: seen from the
  // reference side, (10, 0, 0) would add only 100.
  EXPECT_EQ(rms_closest_distance(reference, far, 2, &rms), 1);
  EXPECT_FLOAT_EQ(rms, std::sqrt(50000.0f));
  rms = -1;
  EXPECT_EQ(rms_closest_distance(reference, probe, 0, &rms), 0);
  EXPECT_EQ(rms, -1);
}

// The search starts at 0, so 0 is also the answer without atoms, without radii, with negative
// radii alone and for an unknown handle.
TEST_F(PointSets, MaxRadiusIsTheLargestFromZero) {
  const int h = vq_make_molecule();
  EXPECT_EQ(molecule_max_radius(h), 0.0f);
  vq_set_molecule_atom_number(3, h);
  EXPECT_EQ(molecule_max_radius(h), 0.0f);
  const float radii[3] = {1.5f, 1.9f, 1.2f};
  vq_set_molecule_radii(radii, h);
  EXPECT_EQ(molecule_max_radius(h), 1.9f);
  const float negative[3] = {-1, -2, -0.5f};
  vq_set_molecule_radii(negative, h);
  EXPECT_EQ(molecule_max_radius(h), 0.0f);
  EXPECT_EQ(molecule_max_radius(9999), 0.0f);
}

}  // namespace
