/*
 * Measures distances, angles and torsions between numbered atoms, and inverts a matrix in place by
 * Gauss-Jordan elimination with full pivoting. For each step invert picks a pivot, swaps it onto
 * the diagonal and eliminates its column, and at the end undoes the swaps in reverse order. A
 * matrix that is too large or singular ends in fatalWith and does not return to the caller.
 */
#include "engine/setup/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/setup/capacities.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_files.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The angle between u and v in degrees; 0.0 when either has no length.
double angleBetween(const Vector3& u, const Vector3& v) {
  const double p = std::sqrt(dot(u, u) * dot(v, v));
  if (p == 0.0) return 0.0;
  // Rounding can push the quotient just past 1 for parallel vectors, and acos would then give NaN.
  const double cosine = std::clamp(dot(u, v) / p, -1.0, 1.0);
  return std::acos(cosine) * kDegreesPerRadian;
}

// The angle between the normals of planes a-b-c and b-c-d, signed by the side of b-c-d on which b1
// points. A flat trans arrangement gives +180, and three atoms in a line give 0.0 because one
// normal has no length.
double dihedral(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  const Vector3 b1 = minus(b, a);
  const Vector3 b2 = minus(c, b);
  const Vector3 b3 = minus(d, c);
  const Vector3 u = cross(b2, b3);
  const double phi = angleBetween(cross(b1, b2), u);
  return dot(b1, u) >= 0.0 ? phi : -phi;
}

// Element (i, j), both from 1, of a matrix stored by columns.
class ColumnMajor {
 public:
  // The leading size is the stored column length and may exceed the order in use: with 4, element
  // (2, 3) is values[9].
  ColumnMajor(std::span<double> values, int leading) : values_(values), leading_(leading) {}
  double& operator()(int i, int j) {
    return values_[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(leading_)];
  }

 private:
  std::span<double> values_;
  int leading_;
};

[[noreturn]] void stopInvert(Engine& e, std::string_view message) { fatalWith(e, message); }

[[noreturn]] void singular(Engine& e) { stopInvert(e, " INVERT  --  Cannot Invert a Singular Matrix"); }

using PivotMarks = std::array<int, kMaxInvert + 1>;

struct Pivot {
  int row = 0;
  int column = 0;
};

// The largest element among the rows and columns not yet pivoted; among
// equal magnitudes the last one met.
Pivot findPivot(Engine& e, ColumnMajor& a, int n, const PivotMarks& mark) {
  // Because the test is >=, a remainder of zeros still yields a pivot, which invert then rejects
  // by its zero test.
  double big = 0.0;
  Pivot pivot;
  for (int j = 1; j <= n; ++j) {
    // Marks are set by column, yet they serve for rows too, since invert swaps each pivot row to
    // the row numbered like its column.
    if (mark[static_cast<std::size_t>(j)] == 1) continue;
    for (int k = 1; k <= n; ++k) {
      const int mk = mark[static_cast<std::size_t>(k)];
      if (mk > 1) singular(e);
      if (mk == 0 && std::fabs(a(j, k)) >= big) {
        big = std::fabs(a(j, k));
        pivot = {j, k};
      }
    }
  }
  // Only NaN elements remain: nothing compares, there is no pivot.
  if (pivot.column == 0) singular(e);
  return pivot;
}

void eliminate(ColumnMajor& a, int n, int c) {
  const double q = 1.0 / a(c, c);
  // The 1 here and the 0 below stand for the identity's column, so the inverse grows in the
  // matrix's own storage. The old elements must be saved in q and f first.
  a(c, c) = 1.0;
  for (int l = 1; l <= n; ++l) a(c, l) *= q;
  for (int r = 1; r <= n; ++r) {
    if (r == c) continue;
    const double f = a(r, c);
    a(r, c) = 0.0;
    for (int l = 1; l <= n; ++l) a(r, l) -= f * a(c, l);
  }
}

}  // namespace

double geometry(const Engine& e, int ia, int ib, int ic, int id) {
  const AtomCoordinates& atoms = e.atom_coordinates;
  const Vector3 a = position(atoms, ia);
  const Vector3 b = position(atoms, ib);
  // An atom number of 0 means not given; with ic 0 the result is a distance and id is not looked
  // at.
  if (ic == 0) {
    const Vector3 d = minus(a, b);
    return std::sqrt(dot(d, d));
  }
  const Vector3 c = position(atoms, ic);
  if (id == 0) return angleBetween(minus(a, b), minus(c, b));
  return dihedral(a, b, c, position(atoms, id));
}

void invert(Engine& e, int n, int np, std::span<double> values) {
  // The mark and pivot arrays hold kMaxInvert + 1 entries and are indexed from 1, so a larger
  // order would run past them.
  if (n > kMaxInvert) stopInvert(e, " INVERT  --  Matrix Too Large; Increase MAXINV");
  if (n <= 0) return;
  ColumnMajor a(values, np);
  PivotMarks mark{};
  PivotMarks pivot_row{};
  PivotMarks pivot_column{};

  for (int s = 1; s <= n; ++s) {
    const Pivot pivot = findPivot(e, a, n, mark);
    const int c = pivot.column;
    ++mark[static_cast<std::size_t>(c)];
    if (pivot.row != c) {
      for (int l = 1; l <= n; ++l) std::swap(a(pivot.row, l), a(c, l));
    }
    pivot_row[static_cast<std::size_t>(s)] = pivot.row;
    pivot_column[static_cast<std::size_t>(s)] = c;
    if (a(c, c) == 0.0) singular(e);
    eliminate(a, n, c);
  }

  // Row swaps of the matrix become column swaps of its inverse. For rows (0, 2) and (1, 0) the
  // first pivot is (1, 2); elimination leaves a diagonal of 1 and 0.5, and swapping columns 1 and
  // 2 gives (0, 1) and (0.5, 0).
  for (int s = n; s >= 1; --s) {
    const int r = pivot_row[static_cast<std::size_t>(s)];
    const int c = pivot_column[static_cast<std::size_t>(s)];
    if (r == c) continue;
    for (int k = 1; k <= n; ++k) std::swap(a(k, r), a(k, c));
  }
}

}  // namespace vlt::engine
