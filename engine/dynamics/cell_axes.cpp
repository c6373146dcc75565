/*
 * Converts displacements between Cartesian axes and the cell's edges and brings them back into the
 * central cell. A slanted cell needs toCellAxes, then the wrap, then fromCellAxes; a truncated
 * octahedron needs the wrap first and the corner fold after it.
 */
#include "engine/dynamics/cell_axes.h"

#include <cmath>
#include <cstddef>

namespace vlt::engine {

CellShape shapeOf(const PeriodicBox& box) {
  if (box.use_box == 0) return CellShape::none;
  if (box.orthogonal != 0) return CellShape::orthogonal;
  if (box.monoclinic != 0) return CellShape::monoclinic;
  if (box.triclinic != 0) return CellShape::triclinic;
  if (box.octahedron != 0) return CellShape::octahedron;
  return CellShape::none;
}

Vector3 toCellAxes(const PeriodicBox& box, CellShape shape, const Vector3& r) {
  if (shape == CellShape::monoclinic) {
    const double z = r[2] / box.beta_sin;
    return {r[0] - z * box.beta_cos, r[1], z};
  }
  if (shape == CellShape::triclinic) {
    const double z = r[2] / box.gamma_term;
    // Solved from z upwards, since y needs z and x needs both.
    const double y = (r[1] - z * box.beta_term) / box.gamma_sin;
    return {r[0] - y * box.gamma_cos - z * box.beta_cos, y, z};
  }
  return r;
}

Vector3 fromCellAxes(const PeriodicBox& box, CellShape shape, const Vector3& r) {
  if (shape == CellShape::monoclinic) return {r[0] + r[2] * box.beta_cos, r[1], r[2] * box.beta_sin};
  if (shape == CellShape::triclinic) {
    return {r[0] + r[1] * box.gamma_cos + r[2] * box.beta_cos, r[1] * box.gamma_sin + r[2] * box.beta_term,
            r[2] * box.gamma_term};
  }
  return r;
}

bool wrapIntoEdge(double& u, double edge, double half) {
  if (!std::isfinite(u) || !std::isfinite(edge) || !(edge > 0.0)) return false;
  if (u > half) {
    u = std::fmod(u, edge);
    // fmod leaves up to a whole edge, so one more step may be needed: with edge 10 and half 5, 27
    // becomes 7 and then -3.
    if (u > half) u -= edge;
  } else if (u < -half) {
    u = std::fmod(u, edge);
    if (u < -half) u += edge;
  }
  return true;
}

bool wrapIntoEdges(Vector3& r, const Vector3& edge, const Vector3& half) {
  // Stops at the first axis that fails; the axes before it have already been wrapped.
  return wrapIntoEdge(r[0], edge[0], half[0]) && wrapIntoEdge(r[1], edge[1], half[1]) &&
         wrapIntoEdge(r[2], edge[2], half[2]);
}

void foldOctahedronCorner(const PeriodicBox& box, Vector3& r) {
  if (std::abs(r[0]) + std::abs(r[1]) + std::abs(r[2]) <= box.octahedron_three_quarter) return;
  // With half lengths of 5 and a limit of 7.5, (4, 3, 2) sums to 9 and becomes (-1, -2, -3).
  for (std::size_t i = 0; i < 3; ++i) r[i] -= std::copysign(box.half_length[i], r[i]);
}

}  // namespace vlt::engine
