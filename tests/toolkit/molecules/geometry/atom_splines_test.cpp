/*
 * Checks spline curves and dihedral angles against values worked out by hand. The helpers spline
 * and ca_spline call the library and pass the returned block to taken, which copies it into a
 * Curve and frees it, so the tests compare plain vectors. A curve through n control points with s
 * steps per segment has (n - 1) * s + 1 points, and the expected sizes follow from that. Molecules
 * come from chain_molecule, whose coordinates show which atom a curve point lies on. Refused calls
 * are checked by their result, their message and the outputs they leave alone.
 */
#include "toolkit/molecules/geometry/atom_splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace {

using molecule_testing::MoleculeTest;

class AtomSplinesTest : public MoleculeTest {};

std::string last_warning() { return vlt_test::printed(print_last_warning); }

// Joins the names with a NUL after each one, the layout the molecule name setters read. {"N",
// "CA"} becomes N, NUL, C, A, NUL.
std::string packed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text.append(name).push_back('\0');
  return text;
}

struct Curve {
  int result = 0;
  std::vector<float> xyz;
};

// Takes over the block of a successful call: copies 3 * points floats and frees it. After any
// other result the block is not touched and xyz stays empty, so tests must check result before
// they index the curve.
Curve taken(int result, float* block, int points) {
  Curve c{result, {}};
  if (result == 1) {
    c.xyz.assign(block, block + 3 * points);
    vq_memory_free(block);
  }
  return c;
}

// The point count is derived from the coordinates. A null selection uses all the points; otherwise
// it must hold one int per point.
Curve spline(const std::vector<float>& points, const int* selection, int steps) {
  float* block = nullptr;
  int count = 0;
  const int made = spline_through_masked_points(points.data(), selection, static_cast<int>(points.size() / 3), steps,
                                                &block, &count);
  return taken(made, block, count);
}

void expect_point(const Curve& c, int k, float x, float y, float z) {
  EXPECT_NEAR(c.xyz[3 * static_cast<std::size_t>(k)], x, 1e-5f) << k;
  EXPECT_NEAR(c.xyz[3 * static_cast<std::size_t>(k) + 1], y, 1e-5f) << k;
  EXPECT_NEAR(c.xyz[3 * static_cast<std::size_t>(k) + 2], z, 1e-5f) << k;
}

// A zigzag in the xy plane; the curve meets the ends, and at the inner joins
// it lies at (Q(g-1) + 4 Q(g) + Q(g+1)) / 6.
const std::vector<float> kZigzag = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0};

// Four points with 2 steps give 3 * 2 + 1 = 7 curve points, and the joins fall on the even
// indices. At index 2 the height is (0 + 4 * 1 + 0) / 6 = 4/6, at index 4 it is (1 + 4 * 0 + 1) /
// 6 = 2/6.
TEST_F(AtomSplinesTest, CurveMeetsEndsAndJoins) {
  const Curve c = spline(kZigzag, nullptr, 2);
  ASSERT_EQ(c.result, 1);
  ASSERT_EQ(c.xyz.size(), 7u * 3u);
  expect_point(c, 0, 0, 0, 0);
  expect_point(c, 2, 1, 4.0f / 6.0f, 0);
  expect_point(c, 4, 2, 2.0f / 6.0f, 0);
  expect_point(c, 6, 3, 1, 0);
}

// Five points with 4 steps give 4 * 4 + 1 = 17 curve points. The control points are (1, 2, 0)
// apart, so each step moves a quarter of that, (0.25, 0.5, 0), in the end segments too.
TEST_F(AtomSplinesTest, EvenlySpacedLineIsReproduced) {
  const Curve c = spline({0, 0, 0, 1, 2, 0, 2, 4, 0, 3, 6, 0, 4, 8, 0}, nullptr, 4);
  ASSERT_EQ(c.result, 1);
  ASSERT_EQ(c.xyz.size(), 17u * 3u);
  for (int k = 0; k < 17; ++k) expect_point(c, k, 0.25f * k, 0.5f * k, 0);
}

// The far point (9, 9, 9) is masked out, so the curve must equal that of the bare zigzag. The
// comparison is exact, with no tolerance.
TEST_F(AtomSplinesTest, SelectionChoosesControlPoints) {
  std::vector<float> five = {9, 9, 9};
  five.insert(five.end(), kZigzag.begin(), kZigzag.end());
  const int selection[5] = {0, 1, 1, 1, 1};
  EXPECT_EQ(spline(five, selection, 3).xyz, spline(kZigzag, nullptr, 3).xyz);
}

// Three points, or four with one masked out, are refused with a printed message. Zero steps raise
// a warning instead, which is seen as a rise in the warning count.
TEST_F(AtomSplinesTest, RefusesTooFewPointsAndSteps) {
  float* block = nullptr;
  int count = -5;
  const std::vector<float> three(kZigzag.begin(), kZigzag.begin() + 9);
  EXPECT_EQ(vlt_test::printed(
                [&] { EXPECT_EQ(spline_through_masked_points(three.data(), nullptr, 3, 2, &block, &count), 0); }),
            "must have at least 4 points for a spline\n");
  const int selection[4] = {1, 1, 0, 1};
  EXPECT_EQ(vlt_test::printed(
                [&] { EXPECT_EQ(spline_through_masked_points(kZigzag.data(), selection, 4, 2, &block, &count), 0); }),
            "must have at least 4 points for a spline\n");
  const int warnings = warning_count();
  EXPECT_EQ(spline_through_masked_points(kZigzag.data(), nullptr, 4, 0, &block, &count), 0);
  EXPECT_EQ(warning_count(), warnings + 1);
  // None of the three refusals may touch the outputs: block is still null and count keeps its
  // marker value of -5.
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(count, -5);
}

// Seven atoms along x; names and residues chosen so that the prefix rule of
// the plain CA spline and the mask rule differ.
int chain_molecule(const std::vector<std::string>& names) {
  const int h = vq_make_molecule();
  const int n = static_cast<int>(names.size());
  vq_set_molecule_atom_number(n, h);
  std::vector<float> xyz;
  // Atom i lies at (i, i % 2, 0), so the x of a curve's end point is the index of the atom it
  // starts or stops at.
  for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {static_cast<float>(i), static_cast<float>(i % 2), 0});
  vq_set_molecule_coordinates(xyz.data(), h);
  vq_set_molecule_atom_names(packed(names).c_str(), h);
  return h;
}

Curve ca_spline(int h, int steps) {
  float* block = nullptr;
  int count = 0;
  const int result = vq_make_ca_spline(h, steps, &block, &count);
  return taken(result, block, count);
}

// The plain CA spline goes by prefix, so CAB counts: atoms 1, 3, 4 and 6 make four control points
// and 7 curve points, from (1, 1, 0) to (6, 0, 0). With CB in place of CAB only three are left,
// and the call is refused with a warning.
TEST_F(AtomSplinesTest, CaSplineThroughAtomsNamedCa) {
  const int h = chain_molecule({"N", "CA", "C", "CA", "CAB", "O", "CA"});
  const Curve c = ca_spline(h, 2);
  ASSERT_EQ(c.result, 1);
  ASSERT_EQ(c.xyz.size(), 7u * 3u);
  expect_point(c, 0, 1, 1, 0);
  expect_point(c, 6, 6, 0, 0);
  const int three = chain_molecule({"N", "CA", "C", "CA", "CB", "O", "CA"});
  EXPECT_EQ(ca_spline(three, 2).result, 0);
  EXPECT_NE(last_warning().find("can not construct spline from less than four points\n"), std::string::npos);
}

TEST_F(AtomSplinesTest, CaSplineWarnsWithoutAtomsOrNames) {
  const int empty = vq_make_molecule();
  EXPECT_EQ(ca_spline(empty, 2).result, 0);
  EXPECT_NE(last_warning().find("problem reading molecule in vq_make_ca_spline\n"), std::string::npos);
  const int h = chain_molecule({"CA", "CA", "CA", "CA"});
  vq_clear_molecule_atom_names(h);
  EXPECT_EQ(ca_spline(h, 2).result, 0);
  EXPECT_NE(last_warning().find("can not discern alpha carbons without atom names"), std::string::npos);
}

TEST_F(AtomSplinesTest, MaskedSplinesKeepTheirMask) {
  const int h = chain_molecule({"CA", "CA", "CAB", "CA", "CA", "CA", "CA"});
  vq_set_molecule_residue_names(packed({"ALA", "ALA", "ALA", "CA", "GLY", "GLY", "GLY"}).c_str(), h);
  vq_set_molecule_chain_names(packed({"A", "A", "A", "A", "B", "B", "B"}).c_str(), h);
  float* block = nullptr;
  int count = 0;
  // The mask takes CA but neither CAB nor the calcium of residue CA: atoms 0, 1, 4, 5, 6.
  const int result = make_masked_ca_spline(h, 1, &block, &count);
  const Curve c = taken(result, block, count);
  ASSERT_EQ(c.result, 1);
  // Five atoms with one step per segment give 4 * 1 + 1 = 5 points, the last one on atom 6.
  ASSERT_EQ(c.xyz.size(), 5u * 3u);
  expect_point(c, 0, 0, 0, 0);
  expect_point(c, 4, 6, 0, 0);
  // The mask used for the curve stays on the molecule after the call, and callers can read it
  // back.
  EXPECT_EQ(molecule_testing::read_all(vq_get_molecule_atom_mask, 7, h), (std::vector<int>{1, 1, 0, 0, 1, 1, 1}));
  // Chain B alone leaves three atoms: no curve, and the mask stays.
  block = nullptr;
  // The refusal prints to standard output; capturing it keeps the text out of the test log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(make_chain_ca_spline(h, "B", 1, &block, &count), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(molecule_testing::read_all(vq_get_molecule_atom_mask, 7, h), (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(make_masked_ca_spline(vq_make_molecule(), 1, &block, &count), 0);
}

// The first three points are fixed at (1, 0, 0), the origin and (0, 0, 1), so the axis is z and
// the angle is simply that of p3 in the xy plane, counted from +x towards +y. For example (0, 1,
// 1) gives 90 degrees and (0.5, -0.87, 1) gives -60.
TEST_F(AtomSplinesTest, DihedralOfHandMadePoints) {
  const float c60 = 0.5f;
  const float s60 = std::sqrt(3.0f) / 2.0f;
  struct Case {
    float p3[3];
    float degrees;
  };
  const Case cases[] = {
      {{1, 0, 1}, 0}, {{c60, s60, 1}, 60}, {{0, 1, 1}, 90}, {{c60, -s60, 1}, -60}, {{-c60, -s60, 1}, -120},
  };
  for (const Case& c : cases) {
    const float points[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, c.p3[0], c.p3[1], c.p3[2]};
    EXPECT_NEAR(dihedral_angle(points), c.degrees * std::numbers::pi_v<float> / 180.0f, 1e-5f) << c.degrees;
  }
  const float straight_back[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 1};
  // A half turn gives exactly this float, one step below the float nearest to pi, so the test
  // compares without a tolerance.
  EXPECT_EQ(dihedral_angle(straight_back), 3.1415925f);
  // The two middle points coincide and leave no axis to turn about; the angle is then defined as
  // 0.
  const float no_axis[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(dihedral_angle(no_axis), 0.0f);
  // The first point lies on the axis itself and so has no direction around it, which also gives 0.
  const float on_axis[12] = {0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 1, 1};
  EXPECT_EQ(dihedral_angle(on_axis), 0.0f);
}

}  // namespace
