/*
 * Checks the marching-cubes case table and the per-case edge sets against cube geometry worked out
 * here from a corner numbering and a list of each edge slot's two corners. A case code holds one
 * bit per corner, and a slot counts as crossed when just one of its ends is set. The tests read
 * triangles through one helper and compare them with the crossed slots, with corner positions and
 * with each other. Together they cover triangle counts, winding, the treatment of ambiguous faces
 * and how triangles join into pieces. Changing the corner or slot numbering means changing the
 * table and the helpers here together.
 */
#include "toolkit/surfaces/mesher/cube_triangle_cases.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "toolkit/surfaces/mesher/marching_cubes_stages.h"

namespace {

using vlt::toolkit::cube_triangle_cases;
using vlt::toolkit::CubeCase;

using Vec = std::array<double, 3>;

// Corner bit b: bits 0 to 3 at x + 1, 4 to 7 at x; within a column
// (y, z), (y+1, z), (y, z+1), (y+1, z+1).
Vec corner_position(int bit) {
  // Bit 6, for example, gives x = 0 because it is not below 4, y = 6 & 1 = 0 and z = 6 >> 1 & 1 =
  // 1.
  return {bit < 4 ? 1.0 : 0.0, static_cast<double>(bit & 1), static_cast<double>(bit >> 1 & 1)};
}

// The two corner bits of each edge slot 1 to 12.
constexpr std::array<std::pair<int, int>, 13> kSlotCorners = {
    {{0, 0}, {0, 1}, {5, 1}, {4, 5}, {4, 0}, {0, 2}, {1, 3}, {5, 7}, {4, 6}, {2, 3}, {7, 3}, {6, 7}, {6, 2}}};

bool corner_set(int code, int bit) { return (code >> bit & 1) != 0; }

// Slot 0 is a filler whose two ends are the same corner, so it never counts as crossed. For code 1
// only corner 0 is set, which crosses slots 1, 4 and 5.
bool crossed(int code, int slot) {
  const auto [a, b] = kSlotCorners[static_cast<std::size_t>(slot)];
  return corner_set(code, a) != corner_set(code, b);
}

// Slot 1 joins corners 0 at (1, 0, 0) and 1 at (1, 1, 0), so its midpoint is (1, 0.5, 0).
Vec midpoint(int slot) {
  const auto [a, b] = kSlotCorners[static_cast<std::size_t>(slot)];
  const Vec p = corner_position(a);
  const Vec q = corner_position(b);
  return {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
}

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Only the first triangle_count entries of a case are read, and their order is kept, which
// NamedCases relies on.
std::vector<std::array<int, 3>> triangles_of(int code) {
  const CubeCase& c = cube_triangle_cases()[static_cast<std::size_t>(code)];
  std::vector<std::array<int, 3>> out;
  for (int t = 0; t < c.triangle_count; ++t) {
    const auto& s = c.slots[static_cast<std::size_t>(t)];
    out.push_back({s[0], s[1], s[2]});
  }
  return out;
}

// The numbers of cases in each row add up to the ways of choosing that many corners, such as 6 +
// 64 = 70 for four. Rows for n and 8 - n set corners differ because set corners on a face diagonal
// are separated while unset ones are not, so a code and its complement need not have equally many
// triangles.
TEST(CubeTriangleCases, TriangleNumbersBySetCornerCount) {
  // set corners -> (triangles per case -> number of cases)
  const std::map<int, std::map<int, int>> expected = {
      {0, {{0, 1}}},           {1, {{1, 8}}},           {2, {{2, 28}}}, {3, {{3, 56}}}, {4, {{2, 6}, {4, 64}}},
      {5, {{3, 24}, {5, 32}}}, {6, {{2, 16}, {4, 12}}}, {7, {{1, 8}}},  {8, {{0, 1}}}};
  std::map<int, std::map<int, int>> found;
  int total = 0;
  for (int code = 0; code < 256; ++code) {
    const int n = cube_triangle_cases()[static_cast<std::size_t>(code)].triangle_count;
    ++found[std::popcount(static_cast<unsigned>(code))][n];
    total += n;
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(total, 820);
}

TEST(CubeTriangleCases, TrianglesUseExactlyTheCrossedEdges) {
  // Codes 0 and 255 have no crossed edge and therefore no triangles to check.
  for (int code = 1; code < 255; ++code) {
    std::set<int> used;
    for (const auto& t : triangles_of(code)) {
      for (const int slot : t) {
        // This must be an ASSERT: it leaves the test before crossed() could index kSlotCorners out
        // of range.
        ASSERT_TRUE(slot >= 1 && slot <= 12) << "case " << code;
        EXPECT_TRUE(crossed(code, slot)) << "case " << code << " slot " << slot;
        used.insert(slot);
      }
    }
    for (int slot = 1; slot <= 12; ++slot) {
      if (crossed(code, slot)) {
        EXPECT_TRUE(used.contains(slot)) << "case " << code << " slot " << slot;
      }
    }
  }
}

// With vertices at the edge midpoints, a triangle's right-hand normal must
// point from the set ends of its three edges toward the unset ends (taken
// together: a triangle across the cube's middle can lean against one edge).
TEST(CubeTriangleCases, WindingPointsAwayFromTheSetCorners) {
  for (int code = 1; code < 255; ++code) {
    for (const auto& t : triangles_of(code)) {
      const Vec a = midpoint(t[0]);
      // Case 1, triangle 4 5 1: the midpoints (0.5, 0, 0), (1, 0, 0.5) and (1, 0.5, 0) give n =
      // (-0.25, 0.25, 0.25). Each edge leaving corner 0 adds 0.25, so the sum is 0.75.
      const Vec n = cross(minus(midpoint(t[1]), a), minus(midpoint(t[2]), a));
      double toward_unset = 0.0;
      for (const int slot : t) {
        auto [set_end, unset_end] = kSlotCorners[static_cast<std::size_t>(slot)];
        if (!corner_set(code, set_end)) std::swap(set_end, unset_end);
        toward_unset += dot(n, minus(corner_position(unset_end), corner_position(set_end)));
      }
      EXPECT_GT(toward_unset, 0.0) << "case " << code << " triangle " << t[0] << " " << t[1] << " " << t[2];
    }
  }
}

// The slots of a face's four edges, keyed by its four corners.
struct Face {
  std::array<int, 4> corners;  // in cyclic order around the face
};

// Finds the slot joining two corners in either order; 0 means that no cube edge joins them, which
// does not arise for neighbours in the cyclic face lists below.
int slot_between(int a, int b) {
  for (int slot = 1; slot <= 12; ++slot) {
    const auto [p, q] = kSlotCorners[static_cast<std::size_t>(slot)];
    if ((p == a && q == b) || (p == b && q == a)) return slot;
  }
  return 0;
}

TEST(CubeTriangleCases, DiagonalSetCornersOfAFaceAreCutOffSeparately) {
  const std::array<Face, 6> faces = {
      {{{0, 1, 3, 2}}, {{4, 5, 7, 6}}, {{0, 2, 6, 4}}, {{1, 3, 7, 5}}, {{0, 1, 5, 4}}, {{2, 3, 7, 6}}}};
  int checked = 0;
  for (int code = 1; code < 255; ++code) {
    for (const Face& face : faces) {
      const auto& c = face.corners;
      // Because the corners are in cyclic order, entries two apart are diagonal. The two passes
      // try each diagonal as the set one, with the other two corners unset. Code 6 on the first
      // face matches at first = 1 and allows only the slot pairs {1, 6} and {5, 9}.
      for (int first = 0; first < 2; ++first) {
        const int s0 = c[static_cast<std::size_t>(first)];
        const int s1 = c[static_cast<std::size_t>(first + 2)];
        const int u0 = c[static_cast<std::size_t>(first + 1)];
        const int u1 = c[static_cast<std::size_t>((first + 3) % 4)];
        if (!corner_set(code, s0) || !corner_set(code, s1) || corner_set(code, u0) || corner_set(code, u1)) continue;
        ++checked;
        // Each segment of the surface on this face must join the two edges
        // of one set corner.
        const std::set<std::set<int>> allowed = {{slot_between(s0, u0), slot_between(s0, u1)},
                                                 {slot_between(s1, u0), slot_between(s1, u1)}};
        const std::set<int> face_slots = {slot_between(s0, u0), slot_between(s0, u1), slot_between(s1, u0),
                                          slot_between(s1, u1)};
        // Sets of sets drop both the direction of a segment and repeats of it, so the comparison
        // does not depend on winding or triangle order.
        std::set<std::set<int>> segments;
        for (const auto& t : triangles_of(code)) {
          for (std::size_t k = 0; k < 3; ++k) {
            const int a = t[k];
            const int b = t[(k + 1) % 3];
            if (face_slots.contains(a) && face_slots.contains(b)) segments.insert({a, b});
          }
        }
        EXPECT_EQ(segments, allowed) << "case " << code;
      }
    }
  }
  // Without this the test would pass even if the filter above skipped every face.
  EXPECT_GT(checked, 0);
}

// Exact comparisons also pin the triangle order and the starting slot. Codes 1 and 254 are
// complements: same slots, opposite winding.
TEST(CubeTriangleCases, NamedCases) {
  using Triangles = std::vector<std::array<int, 3>>;
  EXPECT_EQ(triangles_of(1), (Triangles{{4, 5, 1}}));
  EXPECT_EQ(triangles_of(254), (Triangles{{4, 1, 5}}));
  EXPECT_EQ(triangles_of(129), (Triangles{{7, 10, 11}, {4, 5, 1}}));
  EXPECT_EQ(triangles_of(126), (Triangles{{10, 7, 11}, {5, 4, 1}}));
  EXPECT_EQ(triangles_of(6).size(), 2U);
  EXPECT_EQ(triangles_of(249).size(), 4U);
  EXPECT_EQ(triangles_of(60).size(), 4U);
}

// Triangles that share an edge (two slots) belong to one piece; the named
// cases' pieces show whether corners are cut off apart or joined in a band.
int piece_count(int code) {
  // Every triangle starts with its own label, and triangles with two common slots take the smaller
  // label until a pass changes nothing. Each merge lowers a label, so the loop ends. A triangle
  // compared with itself shares three slots but has equal labels, so it causes no merge.
  const auto triangles = triangles_of(code);
  std::vector<int> piece(triangles.size());
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<int>(i);
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      for (std::size_t j = 0; j < triangles.size(); ++j) {
        int shared = 0;
        for (const int a : triangles[i]) {
          for (const int b : triangles[j]) shared += a == b ? 1 : 0;
        }
        if (shared >= 2 && piece[j] != piece[i]) {
          piece[i] = piece[j] = std::min(piece[i], piece[j]);
          merged = true;
        }
      }
    }
  }
  return static_cast<int>(std::set<int>(piece.begin(), piece.end()).size());
}

// Code 6 sets two corners on a face diagonal and they are cut off apart; its complement 249 joins
// the surface into one band between the two unset corners.
TEST(CubeTriangleCases, PiecesOfTheAmbiguousNamedCases) {
  const std::array<std::pair<int, int>, 5> cases = {{{6, 2}, {249, 1}, {129, 2}, {126, 2}, {60, 2}}};
  for (const auto& [code, pieces] : cases) EXPECT_EQ(piece_count(code), pieces) << "case " << code;
}

TEST(CubeEdgeSets, FollowFromTheTopCornerEdges) {
  // A literal list, so the first 16 entries are checked independently of crossed(). Slots 6, 9 and
  // 10 meet at corner 3 and weigh 1, 2 and 4: code 8 sets just that corner and gives 7, while code
  // 2 crosses slot 6 alone and gives 1.
  const std::array<int, 16> first = {0, 0, 1, 1, 2, 2, 3, 3, 7, 7, 6, 6, 5, 5, 4, 4};
  const auto& sets = vlt::toolkit::cube_edge_sets();
  for (std::size_t code = 0; code < 16; ++code) EXPECT_EQ(sets[code], first[code]) << code;
  for (int code = 0; code < 256; ++code) {
    const int expected = (crossed(code, 6) ? 1 : 0) | (crossed(code, 9) ? 2 : 0) | (crossed(code, 10) ? 4 : 0);
    EXPECT_EQ(sets[static_cast<std::size_t>(code)], expected) << code;
  }
}

}  // namespace
