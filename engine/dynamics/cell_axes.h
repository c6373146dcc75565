#pragma once
// Coordinates along the edges of the periodic cell, where the cell repeats
// along each axis on its own, and the one-step wrap by whole edges.

#include "engine/setup/areas.h"

namespace vlt::engine {

enum class CellShape { none, orthogonal, monoclinic, triclinic, octahedron };

// The shape in use; none when the system is not periodic.
CellShape shapeOf(const PeriodicBox& box);

// Cartesian to edge coordinates (in length units) and back; unchanged for
// the orthogonal cell and the truncated octahedron.
Vector3 toCellAxes(const PeriodicBox& box, CellShape shape, const Vector3& r);
Vector3 fromCellAxes(const PeriodicBox& box, CellShape shape, const Vector3& r);

// The result of subtracting the edge while u > half, then adding it while
// u < -half, without the loop: fmod is exact, so a separation many edges
// away costs no more than a near one, and one step gives the same bits as
// the loop. False, with u untouched, when u or the edge would make that
// loop run forever.
bool wrapIntoEdge(double& u, double edge, double half);
bool wrapIntoEdges(Vector3& r, const Vector3& edge, const Vector3& half);

// The truncated octahedron's corners belong to the neighbouring cells.
void foldOctahedronCorner(const PeriodicBox& box, Vector3& r);

}  // namespace vlt::engine
