#pragma once
// The cluster pairs of the non-bonded path. For each cluster, the clusters
// from itself on whose centre boxes lay within the cutoff plus a buffer
// when the lists were made, ascending, each with the atom pairs the term
// counts (later slots only within the cluster itself, no skipped pair, no
// empty slot) and its 1-4 masks. The lists are kept until some atom has
// moved half the buffer, the cell changed or the atoms did; the buffer of
// the next lists is chosen from how fast the atoms moved during the last
// ones, so that lists last about kListEvaluations evaluations.
//
// Which pairs a list holds changes no result: a pair beyond the cutoff
// adds nothing, and the kernel sums in the order of the clusters.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/dynamics/atom_clusters.h"
#include "engine/dynamics/cluster_kernel_args.h"

namespace vlt::engine {

struct Engine;
struct AtomTable;
class WorkerPool;

inline constexpr int kClustersPerBlock = 32;
inline constexpr int kListEvaluations = 25;
inline constexpr double kFirstBuffer = 1.0;  // Angstrom
inline constexpr double kLeastBuffer = 0.4;
inline constexpr double kMostBuffer = 4.0;

constexpr int clusterBlockCount(int clusters) { return (clusters + kClustersPerBlock - 1) / kClustersPerBlock; }

// The lists of one block of clusters while they are made.
struct BlockLists {
  std::vector<std::int32_t> count;          // entries per cluster
  std::vector<std::int32_t> special_count;  // 1-4 masks per cluster
  std::vector<ClusterPairEntry> entries;
  std::vector<ClusterSpecial> specials;

  void clear() {
    count.clear();
    special_count.clear();
    entries.clear();
    specials.clear();
  }
};

class ClusterPairLists {
 public:
  // Remakes the clusters and lists when they may miss a pair within the
  // cutoff. The centres in `centre` ([atom], from 1) are wrapped into the
  // cell when periodic.
  void update(const Engine& e, const AtomTable& atoms, const ClusterSpace& space, double cutoff,
              std::array<std::span<const double>, 3> centre, WorkerPool& pool);

  const ClusterLayout& layout() const { return layout_; }
  const std::vector<std::int32_t>& entryStart() const { return entry_start_; }
  const std::vector<ClusterPairEntry>& entries() const { return entries_; }
  const std::vector<std::int32_t>& specialStart() const { return special_start_; }
  const std::vector<ClusterSpecial>& specials() const { return specials_; }
  bool groups() const { return groups_; }

  int rebuilds() const { return rebuilds_; }
  double buffer() const { return buffer_; }

  struct SpecialPair {
    int lo, hi;
    unsigned flags;  // kSkip, kVdw14, kChg14
  };
  static constexpr unsigned kSkip = 1, kVdw14 = 2, kChg14 = 4;

 private:
  bool sameAtoms(const Engine& e, const AtomTable& atoms, WorkerPool& pool) const;
  // The largest squared displacement of an atom since the lists were made.
  double mostMoved(const Engine& e, const ClusterSpace& space, WorkerPool& pool) const;
  void rebuild(const Engine& e, const AtomTable& atoms, const ClusterSpace& space, double cutoff,
               std::array<std::span<const double>, 3> centre, WorkerPool& pool);
  void gatherLists(WorkerPool& pool, int blocks);

  ClusterLayout layout_;
  std::vector<std::int32_t> entry_start_;
  std::vector<ClusterPairEntry> entries_;
  std::vector<std::int32_t> special_start_;
  std::vector<ClusterSpecial> specials_;
  std::vector<SpecialPair> special_pairs_;  // of the atoms, made with the first lists for them
  std::vector<BlockLists> block_lists_;     // kept, so that their storage is made once
  bool groups_ = false;

  // What the lists were made for.
  int atom_count_ = -1;
  double cutoff_ = -1.0;
  bool periodic_ = false;
  std::array<double, 3> edge_{};
  std::vector<int> centre_;
  std::vector<double> x_, y_, z_;
  double buffer_ = kFirstBuffer;
  int evaluations_ = 0;
  int rebuilds_ = 0;
};

}  // namespace vlt::engine
