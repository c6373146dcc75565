/*
 * Works out how many copies of the periodic cell the cutoff calls for, and lays them out as one
 * larger cell. replica compares the cutoff with the reach of the nearest image, picks a count for
 * each axis, and stores the enlarged edges, their halves and the offsets of the copies. It has to
 * run again whenever the cutoff or the box changes.
 */
#include "engine/dynamics/cell_replicas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

// Half the distance between opposite hexagonal faces, the closest pair of faces: an edge of 20
// gives a reach of 8.66.
constexpr double kOctahedronReach = 0.4330127018922193;  // sqrt(3) / 4 of the edge

// The longest cutoff the nearest image alone serves along each axis.
Vector3 singleImageReach(const PeriodicBox& box) {
  const Vector3& half = box.half_length;
  if (box.orthogonal != 0) return half;
  // Slanted faces lie closer together than the edge length suggests: a half edge of 10 with
  // beta_sin 0.9 reaches only 9.
  if (box.monoclinic != 0) return {half[0] * box.beta_sin, half[1], half[2] * box.beta_sin};
  if (box.triclinic != 0) {
    return {half[0] * box.beta_sin * box.gamma_sin, half[1] * box.gamma_sin, half[2] * box.beta_sin};
  }
  if (box.octahedron != 0) {
    const double reach = kOctahedronReach * box.length[0];
    return {reach, reach, reach};
  }
  return half;
}

// The fewest cells whose reach covers the cutoff, at least one. Kept as a
// double so that an absurd cutoff cannot overflow before the MAXCELL test.
double cellsAlong(double cutoff, double reach) {
  // A cutoff of 12 with a reach of 5 gives ceil(2.4) = 3. The checks below compare products,
  // because rounding in the quotient can put the count off by one near an exact multiple.
  double n = std::max(1.0, std::ceil(cutoff / reach));
  if (n * reach < cutoff) {
    n += 1.0;
  } else if (n > 1.0 && (n - 1.0) * reach >= cutoff) {
    n -= 1.0;
  }
  return n;
}

void layOutReplicas(ReplicaCells& cells, const std::array<int, 3>& n) {
  int count = 0;
  for (int k = 0; k < n[2]; ++k) {
    for (int j = 0; j < n[1]; ++j) {
      for (int i = 0; i < n[0]; ++i) {
        // The original cell is not a copy and gets no entry. Entries start at 1, so 2 x 2 x 1
        // cells store three: (1,0,0), (0,1,0) and (1,1,0).
        if (i == 0 && j == 0 && k == 0) continue;
        ++count;
        cells.offset[static_cast<std::size_t>(count)] = {i, j, k};
      }
    }
  }
  cells.count = count;
}

}  // namespace

void replica(Engine& e, double cutoff) {
  PeriodicBox& box = e.periodic_box;
  if (box.use_image == 0) return;
  const Vector3 reach = singleImageReach(box);
  // The shortest reach decides: one axis that is too short is enough to switch replicas on.
  box.use_replica = cutoff > std::min({reach[0], reach[1], reach[2]}) ? 1 : 0;
  if (box.use_replica != 0 && box.octahedron != 0) {
    fatalWith(e, " REPLICA  --  Truncated Octahedron cannot be Replicated");
  }
  ReplicaCells& cells = e.replica_cells;
  Vector3 cell_count{};
  for (std::size_t i = 0; i < 3; ++i) {
    cell_count[i] = cellsAlong(cutoff, reach[i]);
    // Filled in even without replicas; each count is then 1 and the edges equal the cell's own.
    cells.edge[i] = cell_count[i] * box.length[i];
  }
  // Written so that a count that is not a number stops the run as well.
  if (!(cell_count[0] * cell_count[1] * cell_count[2] - 1.0 <= kMaxCells)) {
    fatalWith(e, " REPLICA  --  Increase MAXCELL or Decrease the Interaction Cutoffs");
  }
  // Converted only after the limit test, so the counts fit an int and the offsets stay within
  // kMaxCells.
  const std::array<int, 3> n{static_cast<int>(cell_count[0]), static_cast<int>(cell_count[1]),
                             static_cast<int>(cell_count[2])};
  layOutReplicas(cells, n);
  for (std::size_t i = 0; i < 3; ++i) cells.half_edge[i] = 0.5 * cells.edge[i];
  if (e.output_switches.debug != 0) {
    e.files.write(e.io_units.output, Record()
                                         .a(" REPLICA  --  Period Boundary via")
                                         .i(n[0], 3)
                                         .a(" x")
                                         .i(n[1], 3)
                                         .a(" x")
                                         .i(n[2], 3)
                                         .a(" Set of Cell Replicates")
                                         .str());
  }
}

}  // namespace vlt::engine
