#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/points/icosahedral_normals.h"

namespace {

using surfaces_testing::SurfacesTest;

void expect_direction(const double* d, double x, double y, double z) {
  EXPECT_NEAR(d[0], x, 1e-9);
  EXPECT_NEAR(d[1], y, 1e-9);
  EXPECT_NEAR(d[2], z, 1e-9);
}

// Level 0: the normalised centroids of the faces in table order; level 1:
// face 0's middle triangle, then its corners at vertices 0, 2 and 1.
TEST_F(SurfacesTest, FirstDirectionsFollowTheFaceAndChildOrder) {
  const int owner = vq_make_area();
  int count = 0;
  double* d = nullptr;
  EXPECT_EQ(make_icosahedral_normals(0, &count, &d, owner), 0);
  ASSERT_EQ(count, 20);
  expect_direction(d, 0.3568220951672713, 0.491123487393594, -0.794654461090349);
  expect_direction(d + 3 * 19, -0.5773502827687282, 0.18759247430481735, 0.7946544623740975);

  EXPECT_EQ(make_icosahedral_normals(1, &count, &d, owner), 0);
  ASSERT_EQ(count, 80);
  expect_direction(d, 0.356822096497728, 0.491123487889357, -0.794654460186539);
  expect_direction(d + 3, 0.176549127894019, 0.242999030457820, -0.953824866857863);
  expect_direction(d + 6, 0.653461569079591, 0.397957279925756, -0.643908363892047);
  expect_direction(d + 9, 0.176549126926993, 0.744454448373850, -0.643908363105887);
}

// Every level: 20 * 4^t unit vectors, all distinct and spread over the whole
// sphere (they sum to nothing), in a "normals" array of the owner.
TEST_F(SurfacesTest, EveryLevelGivesItsCountOfDistinctUnitDirections) {
  const int owner = vq_make_area();
  for (int level = 0; level <= 5; ++level) {
    SCOPED_TRACE(level);
    int count = 0;
    double* d = nullptr;
    make_icosahedral_normals(level, &count, &d, owner);
    ASSERT_EQ(count, 20 << (2 * level));
    EXPECT_EQ(array_used_bytes(owner, d), 3 * count * 8);
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(std::hypot(d[3 * i], d[3 * i + 1], d[3 * i + 2]), 1.0, 1e-14);
      for (int axis = 0; axis < 3; ++axis) sum[axis] += d[3 * i + axis];
    }
    for (const double s : sum) EXPECT_NEAR(s, 0.0, 1e-9);
    if (level <= 3) {
      // Neighbouring directions are about the edge of a face 4^level times
      // smaller apart; none coincide.
      double closest = 10;
      for (int i = 0; i < count; ++i)
        for (int j = 0; j < i; ++j)
          closest = std::min(closest, std::hypot(d[3 * i] - d[3 * j], d[3 * i + 1] - d[3 * j + 1],
                                                 d[3 * i + 2] - d[3 * j + 2]));
      EXPECT_GT(closest, 0.3 / (1 << level));
    }
  }
}

TEST_F(SurfacesTest, EachCallMakesANewArrayAndBadDepthsMakeNone) {
  const int owner = vq_make_area();
  int count = 0;
  double* first = nullptr;
  double* second = nullptr;
  make_icosahedral_normals(0, &count, &first, owner);
  make_icosahedral_normals(0, &count, &second, owner);
  EXPECT_NE(first, second);
  EXPECT_EQ(array_used_bytes(owner, first), 480);
  for (const int depth : {-1, 6, 40}) {
    double* none = first;
    count = 9;
    EXPECT_EQ(make_icosahedral_normals(depth, &count, &none, owner), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(none, nullptr);
  }
  EXPECT_EQ(error_count(), 3);
}

}  // namespace
