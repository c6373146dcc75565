/*
 * Checks the measuring of distances, angles and dihedrals between atoms, and the inversion of
 * square matrices in place. The fixture builds an engine whose output unit writes to a log in a
 * temporary directory, so a test can place atoms and later read back the message of a stopped run.
 * Matrices are flat column-major vectors indexed from 1 through a helper; hand-computed inverses
 * are compared directly, random ones by multiplying back to the identity.
 */
#include "engine/setup/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/setup/engine_context.h"
#include "engine/setup/record_files.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using vlt::engine::Engine;
using vlt::engine::FileStatus;
using vlt_test::FatalStop;
using vlt_test::readFile;
using vlt_test::RecordingHost;
using vlt_test::TempDir;

class GeometryTest : public ::testing::Test {
 protected:
  static constexpr int kLogUnit = 6;

  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    engine_->io_units.output = kLogUnit;
    ASSERT_TRUE(engine_->files.open(kLogUnit, logPath(), FileStatus::replace));
  }
  std::string logPath() const { return dir_ / "engine.log"; }
  // Atom numbers index the arrays directly, so slot 0 stays unused. The count only grows, to the
  // highest number placed, whatever the order of the calls.
  void place(int atom, double x, double y, double z) {
    auto& atoms = engine_->atom_coordinates;
    const auto k = static_cast<std::size_t>(atom);
    atoms.x[k] = x;
    atoms.y[k] = y;
    atoms.z[k] = z;
    if (atom > atoms.count) atoms.count = atom;
  }

  // The order of these members matters: the engine is built from host_, so it comes after it, and
  // is destroyed before the host and the directory holding its log.
  TempDir dir_;
  RecordingHost host_;
  std::unique_ptr<Engine> engine_ = vlt::engine::makeEngine(host_);
};

// Zeros choose the quantity: ic = 0 asks for the distance, id = 0 for the angle at ib, and four
// atoms for the dihedral, in degrees. Atoms 4 and 5 differ only in the sign of z, which turns 90
// into -90. Atom 9 completes an equilateral triangle with 1 and 2, hence 60.
TEST_F(GeometryTest, DistancesAnglesAndDihedrals) {
  place(1, 0, 0, 0);
  place(2, 1, 0, 0);
  place(3, 1, 1, 0);
  place(4, 1, 1, 1);
  place(5, 1, 1, -1);
  place(6, 2, 0, 0);
  place(7, 0, 1, 0);
  place(8, 1, -1, 0);
  place(9, 0.5, std::sqrt(0.75), 0);
  struct Case {
    int ia, ib, ic, id;
    double expected;
  };
  const Case cases[] = {
      {1, 4, 0, 0, std::sqrt(3.0)},
      {1, 4, 0, 99, std::sqrt(3.0)},  // id is not looked at for a distance
      {1, 2, 3, 0, 90.0},
      {1, 2, 6, 0, 180.0},
      {2, 1, 9, 0, 60.0},
      {1, 2, 3, 4, 90.0},
      {1, 2, 3, 5, -90.0},
      {7, 1, 2, 8, 180.0},
      {7, 1, 2, 3, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(vlt::engine::geometry(*engine_, c.ia, c.ib, c.ic, c.id), c.expected, 1e-12)
        << c.ia << "-" << c.ib << "-" << c.ic << "-" << c.id;
  }
}

// With three atoms on a line or two at the same point the angle is undefined; the result must be
// exactly 0, not a NaN from dividing by a zero length.
TEST_F(GeometryTest, DegenerateAtomsGiveZeroAngles) {
  place(1, 0, 0, 0);
  place(2, 1, 0, 0);
  place(3, 2, 0, 0);
  place(4, 2, 1, 0);
  place(5, 1, 0, 0);
  EXPECT_EQ(vlt::engine::geometry(*engine_, 1, 2, 3, 4), 0.0);  // 1, 2, 3 on one line
  EXPECT_EQ(vlt::engine::geometry(*engine_, 1, 2, 5, 0), 0.0);  // 2 and 5 coincide
  EXPECT_EQ(vlt::engine::geometry(*engine_, 2, 5, 0, 0), 0.0);
}

// Element (i, j), from 1, of a column-major matrix with leading dimension np.
double& at(std::vector<double>& a, int np, int i, int j) {
  return a[static_cast<std::size_t>((i - 1) + (j - 1) * np)];
}

std::vector<double> fromRows(const std::vector<std::vector<double>>& rows, int np) {
  const int n = static_cast<int>(rows.size());
  // The filler -7.0 remains in rows n + 1 to np, where a write outside the matrix would show. With
  // np = 4 the rows {4, 7} and {2, 6} are stored as 4, 2, -7, -7, 7, 6, -7, -7.
  std::vector<double> a(static_cast<std::size_t>(np * n), -7.0);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) at(a, np, i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
  }
  return a;
}

void expectMatrix(std::vector<double>& a, int np, const std::vector<std::vector<double>>& rows, double tolerance) {
  const int n = static_cast<int>(rows.size());
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(at(a, np, i, j), rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], tolerance)
          << "(" << i << ", " << j << ")";
    }
  }
}

// A random matrix made well conditioned by a dominant diagonal.
std::vector<double> dominantMatrix(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> a(static_cast<std::size_t>(n * n));
  for (double& v : a) v = value(rng);
  // The shift leaves each diagonal element at least n in size, while the other n - 1 in its row
  // add up to at most n - 1. For n = 5 that is 5 against 4, so the matrix cannot be singular. The
  // alternating sign gives pivots of both signs.
  for (int i = 1; i <= n; ++i) at(a, n, i, i) += (i % 2 == 0 ? -1.0 : 1.0) * (n + 1.0);
  return a;
}

void expectInverse(const std::vector<double>& original, std::vector<double>& inverse, int n) {
  std::vector<double> a = original;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= n; ++k) sum += at(a, n, i, k) * at(inverse, n, k, j);
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << "(" << i << ", " << j << ")";
    }
  }
}

TEST_F(GeometryTest, InvertsHandComputedMatrices) {
  struct Case {
    std::vector<std::vector<double>> matrix;
    std::vector<std::vector<double>> inverse;
  };
  const Case cases[] = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}, {{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0.125}}},
      {{{4, 7}, {2, 6}}, {{0.6, -0.7}, {-0.2, 0.4}}},
      // A permutation: every pivot needs a row exchange.
      {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {{0.75, 0.5, 0.25}, {0.5, 1, 0.5}, {0.25, 0.5, 0.75}}},
      {{{5}}, {{0.2}}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.matrix.size());
    // The second size leaves two unused rows under each column, so code that took n for the column
    // stride would fail.
    for (int np : {n, n + 2}) {
      std::vector<double> a = fromRows(c.matrix, np);
      vlt::engine::invert(*engine_, n, np, a);
      expectMatrix(a, np, c.inverse, 1e-15);
      for (int j = 1; j <= n; ++j) {
        for (int i = n + 1; i <= np; ++i) EXPECT_EQ(at(a, np, i, j), -7.0) << "padding touched";
      }
    }
  }
}

TEST_F(GeometryTest, InvertsRandomWellConditionedMatrices) {
  // 100 is the largest order accepted; the test with 101 below must stop.
  for (int n : {5, 100}) {
    const std::vector<double> original = dominantMatrix(n, 99u + static_cast<unsigned>(n));
    std::vector<double> a = original;
    vlt::engine::invert(*engine_, n, n, a);
    expectInverse(original, a, n);
  }
}

TEST_F(GeometryTest, NonPositiveOrderChangesNothing) {
  std::vector<double> a = {3.0, 1.0, 2.0, 4.0};
  for (int n : {0, -3}) {
    vlt::engine::invert(*engine_, n, 2, a);
    EXPECT_EQ(a, (std::vector<double>{3.0, 1.0, 2.0, 4.0}));
  }
}

// The size check has to come before any elimination, so the caller's matrix is compared whole with
// its copy. The log is only required to begin with the message, as rfind with position 0 tests for
// a prefix.
TEST_F(GeometryTest, OrderAboveMaxinvStopsBeforeTouchingTheMatrix) {
  const std::vector<double> original = dominantMatrix(101, 5u);
  std::vector<double> a = original;
  EXPECT_THROW(vlt::engine::invert(*engine_, 101, 101, a), FatalStop);
  EXPECT_EQ(host_.faulty_reports, 1);
  EXPECT_EQ(a, original);
  const std::string log = readFile(logPath());
  EXPECT_EQ(log.rfind("\n INVERT  --  Matrix Too Large; Increase MAXINV\n", 0), 0u) << log;
}

TEST_F(GeometryTest, SingularMatricesStopTheRun) {
  // A NaN compares false with every number, so a plain test for a zero pivot would let this matrix
  // through; it must stop the run like the others.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<std::vector<double>>> singular = {
      {{1, 0, 3}, {2, 0, 1}, {4, 0, 5}},  // a zero column
      {{1, 2}, {2, 4}},                   // dependent rows
      {{0, 0}, {0, 0}},
      {{nan, nan}, {nan, nan}},
  };
  for (const auto& rows : singular) {
    // Each matrix gets its own host and engine, so the report count starts afresh and the log,
    // replaced on opening, holds the message of this run alone.
    RecordingHost host;
    std::unique_ptr<Engine> engine = vlt::engine::makeEngine(host);
    engine->io_units.output = kLogUnit;
    const std::string path = dir_ / "singular.log";
    ASSERT_TRUE(engine->files.open(kLogUnit, path, FileStatus::replace));
    const int n = static_cast<int>(rows.size());
    std::vector<double> a = fromRows(rows, n);
    EXPECT_THROW(vlt::engine::invert(*engine, n, n, a), FatalStop);
    EXPECT_EQ(host.faulty_reports, 1);
    const std::string log = readFile(path);
    EXPECT_EQ(log.rfind("\n INVERT  --  Cannot Invert a Singular Matrix\n", 0), 0u) << log;
  }
}

}  // namespace
