#pragma once
// Atoms gathered into clusters of four that lie close together, for the
// cluster-pair non-bonded path. Columns of about a cluster's width are cut
// across the atoms' centres; each column is sorted along z and cut into
// fours, a group of up to four atoms that share a centre kept whole in one
// cluster, and the clusters are ordered along a space-filling (Morton)
// curve of their cells, so that consecutive clusters, and so the blocks of
// them that one thread works on, stay together in space. A cluster a group
// did not fit in, and a column's last, is filled up with empty slots.

#include <array>
#include <span>
#include <vector>

namespace vlt::engine {

class WorkerPool;

struct ClusterLayout {
  int clusters = 0;
  std::vector<int> atom_of_slot;  // 0 for an empty slot
  std::vector<int> slot_of_atom;  // [atom], from 1
  int slots() const { return clusters * 4; }
};

// Where the centres lie for clustering and boxes: wrapped into the cell
// along each axis when periodic.
struct ClusterSpace {
  bool periodic = false;
  std::array<double, 3> edge{};
};

// The position wrapped into [0, edge] when periodic, else itself.
double wrapIntoCell(double u, double edge, bool periodic);

// From the centres of atoms 1..n (x[atom], y[atom], z[atom]), already
// wrapped into the cell when periodic, on the pool's threads or on the
// caller's alone. The layout depends on the positions alone, not on the
// thread count.
ClusterLayout makeClusterLayout(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                int atoms, const ClusterSpace& space, WorkerPool& pool);
ClusterLayout makeClusterLayout(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                                int atoms, const ClusterSpace& space);

// The box of the centres of each cluster first..last-1 (centre[d][atom],
// wrapped into the cell when periodic): centre, then half extent, along x,
// y, z; six values a cluster. Across a periodic cell a box is taken around
// the cluster's first atom's nearest images.
void clusterBoxes(const ClusterLayout& layout, const std::array<std::span<const double>, 3>& centre,
                  const ClusterSpace& space, int first, int last, std::span<double> box);

}  // namespace vlt::engine
