#include "engine/dynamics/atom_clusters.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/setup/worker_threads.h"

namespace {

using vlt::engine::ClusterLayout;
using vlt::engine::ClusterSpace;

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

struct Points {
  std::array<std::vector<double>, 3> axis;  // [atom], from 1
  int count = 0;
};

// n atoms spread pseudo-randomly over a cube of the given edge.
Points scattered(int n, double edge) {
  Points p;
  p.count = n;
  for (auto& a : p.axis) a.assign(at(n + 1), 0.0);
  for (int k = 1; k <= n; ++k) {
    p.axis[0][at(k)] = edge * std::fmod(0.618034 * k, 1.0);
    p.axis[1][at(k)] = edge * std::fmod(0.754878 * k + 0.1, 1.0);
    p.axis[2][at(k)] = edge * std::fmod(0.569840 * k + 0.3, 1.0);
  }
  return p;
}

ClusterLayout layoutOf(const Points& p, const ClusterSpace& space) {
  return vlt::engine::makeClusterLayout(p.axis[0], p.axis[1], p.axis[2], p.count, space);
}

// Every atom in exactly one slot, the slot tables each other's inverse,
// and empty slots only after a cluster's atoms.
void expectAPermutation(const ClusterLayout& layout, int n, const std::string& what) {
  std::vector<int> seen(at(n + 1), 0);
  for (int c = 0; c < layout.clusters; ++c) {
    bool empty = false;
    for (int lane = 0; lane < 4; ++lane) {
      const int atom = layout.atom_of_slot[at(4 * c + lane)];
      if (atom == 0) {
        empty = true;
        continue;
      }
      EXPECT_FALSE(empty) << what << ": an atom after an empty slot in cluster " << c;
      ASSERT_GE(atom, 1);
      ASSERT_LE(atom, n);
      ++seen[at(atom)];
      EXPECT_EQ(layout.slot_of_atom[at(atom)], 4 * c + lane) << what;
    }
    EXPECT_NE(layout.atom_of_slot[at(4 * c)], 0) << what << ": cluster " << c << " is empty";
  }
  for (int k = 1; k <= n; ++k) EXPECT_EQ(seen[at(k)], 1) << what << ": atom " << k;
}

TEST(AtomClustersTest, EveryAtomHasOneSlotAndClustersAreMostlyFull) {
  const ClusterSpace vacuum;
  ClusterSpace cell;
  cell.periodic = true;
  cell.edge = {20.0, 20.0, 20.0};
  for (int n : {1, 3, 4, 5, 800}) {
    for (const ClusterSpace& space : {vacuum, cell}) {
      const ClusterLayout layout = layoutOf(scattered(n, 20.0), space);
      const std::string what = std::to_string(n) + (space.periodic ? " atoms in a cell" : " atoms in vacuum");
      expectAPermutation(layout, n, what);
      // A column's last cluster alone may be short: at most one slot in
      // three is empty for a system of a few hundred atoms.
      if (n == 800) {
        EXPECT_LE(layout.slots() - n, layout.slots() / 3) << what;
      }
    }
  }
}

// The boxes hold their atoms and are small: at liquid density a cluster of
// four spans a few Angstrom, not the system. Across a periodic face a
// cluster's box is taken around the nearest images.
TEST(AtomClustersTest, BoxesHoldTheirAtomsAndStaySmall) {
  ClusterSpace cell;
  cell.periodic = true;
  cell.edge = {20.0, 20.0, 20.0};
  const Points p = scattered(800, 20.0);  // 0.1 atoms per cubic Angstrom
  const ClusterLayout layout = layoutOf(p, cell);
  std::vector<double> box(at(6 * layout.clusters));
  const std::array<std::span<const double>, 3> centre = {p.axis[0], p.axis[1], p.axis[2]};
  vlt::engine::clusterBoxes(layout, centre, cell, 0, layout.clusters, box);
  double widest = 0.0, mean = 0.0;
  for (int c = 0; c < layout.clusters; ++c) {
    const double* b = box.data() + at(6 * c);
    for (int lane = 0; lane < 4; ++lane) {
      const int atom = layout.atom_of_slot[at(4 * c + lane)];
      if (atom == 0) continue;
      for (std::size_t d = 0; d < 3; ++d) {
        double off = centre[d][at(atom)] - b[d];
        off -= cell.edge[d] * std::nearbyint(off / cell.edge[d]);
        EXPECT_LE(std::fabs(off), b[3 + d]) << "cluster " << c << ", atom " << atom;
      }
    }
    for (std::size_t d = 0; d < 3; ++d) {
      widest = std::max(widest, 2.0 * b[3 + d]);
      mean += 2.0 * b[3 + d] / (3.0 * layout.clusters);
    }
  }
  EXPECT_LT(mean, 4.0);
  EXPECT_LT(widest, 10.0);
}

}  // namespace

namespace {

// Molecules far apart in one plane: the columns stay few (one per atom at
// most), however wide the plane.
TEST(AtomClustersTest, AFlatSparseSystemGetsNoMoreColumnsThanAtoms) {
  Points p;
  p.count = 6;
  for (auto& a : p.axis) a.assign(7, 0.0);
  for (int k = 1; k <= 6; ++k) {
    p.axis[0][at(k)] = (k % 2) * 1.0e6 + 0.5 * k;
    p.axis[1][at(k)] = (k % 3) * 1.0e6;
  }
  const ClusterLayout layout = layoutOf(p, ClusterSpace{});
  expectAPermutation(layout, p.count, "a flat, sparse system");
  EXPECT_LE(layout.clusters, p.count);
}

// Enough atoms for several ranges of the column sort and several chunks of
// the clusters' sort: the layout is one for every thread count, and the
// caller's own thread alone gives it too.
TEST(AtomClustersTest, TheLayoutIsTheSameForEveryThreadCount) {
  ClusterSpace cell;
  cell.periodic = true;
  cell.edge = {40.0, 40.0, 40.0};
  const ClusterSpace vacuum;
  for (const ClusterSpace& space : {cell, vacuum}) {
    const Points p = scattered(9000, 40.0);
    const ClusterLayout alone = layoutOf(p, space);
    ASSERT_GT(alone.clusters, 2048);
    expectAPermutation(alone, p.count, "caller alone");
    for (int threads : {1, 3, 8}) {
      vlt::engine::WorkerPool pool(threads, threads);
      const ClusterLayout layout = vlt::engine::makeClusterLayout(p.axis[0], p.axis[1], p.axis[2], p.count, space, pool);
      EXPECT_EQ(layout.clusters, alone.clusters) << threads << " threads";
      EXPECT_EQ(layout.atom_of_slot, alone.atom_of_slot) << threads << " threads";
      EXPECT_EQ(layout.slot_of_atom, alone.slot_of_atom) << threads << " threads";
    }
  }
}

// Atoms that share a centre (a group: a water's three atoms all at its
// oxygen) stay in one cluster when the group has at most four, so that a
// cluster's box is that of its few centres; a larger group fills clusters
// as it goes. Sizes 3, 1, 2, 4 and 6 in turn, the layout one for every
// thread count.
TEST(AtomClustersTest, AGroupOfUpToFourSharesOneCluster) {
  const std::array<int, 5> sizes = {3, 1, 2, 4, 6};
  const Points centres = scattered(2000, 40.0);
  Points p;
  std::vector<int> group_of(1, 0), group_size;
  for (auto& a : p.axis) a.assign(1, 0.0);
  for (int g = 1; g <= centres.count; ++g) {
    const int size = sizes[at(g % 5)];
    group_size.push_back(size);
    for (int k = 0; k < size; ++k) {
      for (std::size_t d = 0; d < 3; ++d) p.axis[d].push_back(centres.axis[d][at(g)]);
      group_of.push_back(g - 1);
    }
  }
  p.count = static_cast<int>(group_of.size()) - 1;
  ClusterSpace cell;
  cell.periodic = true;
  cell.edge = {40.0, 40.0, 40.0};
  const ClusterLayout layout = layoutOf(p, cell);
  expectAPermutation(layout, p.count, "groups");
  std::vector<int> cluster_of_group(group_size.size(), -1);
  for (int k = 1; k <= p.count; ++k) {
    const auto g = at(group_of[at(k)]);
    if (group_size[g] > 4) continue;
    const int cluster = layout.slot_of_atom[at(k)] / 4;
    if (cluster_of_group[g] < 0) cluster_of_group[g] = cluster;
    EXPECT_EQ(cluster, cluster_of_group[g]) << "atom " << k << " of a group of " << group_size[g];
  }
  vlt::engine::WorkerPool pool(3, 3);
  const ClusterLayout threaded = vlt::engine::makeClusterLayout(p.axis[0], p.axis[1], p.axis[2], p.count, cell, pool);
  EXPECT_EQ(threaded.atom_of_slot, layout.atom_of_slot);
}

// A box of three-atom groups gets one group a cluster.
TEST(AtomClustersTest, ThreeAtomGroupsTakeOneClusterEach) {
  const Points centres = scattered(500, 25.0);
  Points p;
  for (auto& a : p.axis) a.assign(1, 0.0);
  for (int g = 1; g <= centres.count; ++g) {
    for (int k = 0; k < 3; ++k) {
      for (std::size_t d = 0; d < 3; ++d) p.axis[d].push_back(centres.axis[d][at(g)]);
    }
  }
  p.count = 3 * centres.count;
  const ClusterLayout layout = layoutOf(p, ClusterSpace{});
  expectAPermutation(layout, p.count, "three-atom groups");
  EXPECT_EQ(layout.clusters, centres.count);
}

}  // namespace
