#pragma once
// Pair loops whose pairs add to both atoms' sums (the generalized-Born
// pairs and chain rule, the mutating term), on the engine's threads with
// every sum in one order fixed by the data. The rows (atoms or groups) go
// out in blocks cut by the counts alone, block b to lane b mod lanes; a lane
// takes its blocks in order. Lane 0 adds straight into the engine's arrays,
// the others into arrays of their own, which every atom then adds in lane
// order. So the thread count changes no bit, and a system small enough for
// one lane keeps the bits of the plain serial loop.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/dynamics/atom_ranges.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

inline constexpr int kMostPairLanes = 16;
inline constexpr int kBlocksPerLane = 4;  // blocks dealt in turn, for balance
inline constexpr double kPairsPerLane = 1 << 16;
inline constexpr std::size_t kLaneSums = 8;

// What one lane adds to: per-atom gradients and chain sums (chain may be
// empty), and sums of its own.
struct PairLane {
  int index = 0;
  std::span<Vector3> gradient;
  std::span<double> chain;
  std::array<double, kLaneSums> sums{};
  std::vector<int> mark;  // a row's partner markers, for loops that mark
};

class PairLanes {
 public:
  // Rows 1..rows, about `pairs` pairs in all. Lane 0 adds into gradient and
  // chain and starts its sums from start. Coordinates or a cell that a
  // wrap would stop the run for keep to one lane, on this thread, so that
  // the stop comes from it.
  PairLanes(Engine& e, int rows, double pairs, std::span<Vector3> gradient, std::span<double> chain,
            const std::array<double, kLaneSums>& start)
      : e_(e), rows_(std::max(rows, 0)) {
    const int n = e.atom_coordinates.count;
    const int wanted = static_cast<int>(std::clamp(pairs / kPairsPerLane, 1.0, double{kMostPairLanes}));
    lane_count_ = finiteInput() ? wanted : 1;
    blocks_ = std::max(1, std::min(rows_, lane_count_ * kBlocksPerLane));
    per_block_ = std::max(1, (rows_ + blocks_ - 1) / blocks_);
    lanes_.resize(static_cast<std::size_t>(lane_count_));
    own_gradient_.resize(static_cast<std::size_t>(lane_count_ - 1));
    own_chain_.resize(static_cast<std::size_t>(lane_count_ - 1));
    for (std::size_t l = 0; l < lanes_.size(); ++l) lanes_[l].index = static_cast<int>(l);
    lanes_[0].gradient = gradient;
    lanes_[0].chain = chain;
    lanes_[0].sums = start;
    const auto atoms = static_cast<std::size_t>(std::max(n, 0)) + 1;
    for (std::size_t l = 1; l < lanes_.size(); ++l) {
      own_gradient_[l - 1].assign(std::min(atoms, gradient.size()), Vector3{});
      own_chain_[l - 1].assign(std::min(atoms, chain.size()), 0.0);
      lanes_[l].gradient = own_gradient_[l - 1];
      lanes_[l].chain = own_chain_[l - 1];
    }
  }

  int count() const { return lane_count_; }

  // row(i, lane) for every row 1..rows, each row on one lane.
  template <class Row>
  void run(const Row& row) {
    WorkerPool& pool = workerPool(e_.pair_search.threads, lane_count_);
    pool.run(lane_count_, [&](int l, int) {
      PairLane& lane = lanes_[static_cast<std::size_t>(l)];
      for (int b = l; b < blocks_; b += lane_count_) {
        const int last = std::min(rows_, (b + 1) * per_block_);
        for (int i = b * per_block_ + 1; i <= last; ++i) row(i, lane);
      }
    });
  }

  // Lanes 1.. added into lane 0's arrays, atom by atom in lane order; the
  // sums of all lanes, likewise in lane order.
  std::array<double, kLaneSums> finish() {
    if (lane_count_ > 1) {
      forAtomRanges(e_, [&](int first, int last) {
        for (std::size_t l = 1; l < lanes_.size(); ++l) addLane(lanes_[l], first, last);
      });
    }
    std::array<double, kLaneSums> total = lanes_[0].sums;
    for (std::size_t l = 1; l < lanes_.size(); ++l) {
      for (std::size_t q = 0; q < kLaneSums; ++q) total[q] += lanes_[l].sums[q];
    }
    return total;
  }

 private:
  bool finiteInput() const {
    const AtomCoordinates& c = e_.atom_coordinates;
    for (int i = 1; i <= c.count; ++i) {
      const auto s = static_cast<std::size_t>(i);
      if (!std::isfinite(c.x[s]) || !std::isfinite(c.y[s]) || !std::isfinite(c.z[s])) return false;
    }
    if (e_.periodic_box.use_image == 0) return true;
    const auto sound = [](double edge) { return std::isfinite(edge) && edge > 0.0; };
    return std::all_of(e_.periodic_box.length.begin(), e_.periodic_box.length.end(), sound) &&
           std::all_of(e_.replica_cells.edge.begin(), e_.replica_cells.edge.end(), sound);
  }

  void addLane(const PairLane& lane, int first, int last) {
    PairLane& home = lanes_[0];
    for (int i = first; i <= last; ++i) {
      const auto s = static_cast<std::size_t>(i);
      for (std::size_t axis = 0; axis < 3; ++axis) home.gradient[s][axis] += lane.gradient[s][axis];
      if (!home.chain.empty()) home.chain[s] += lane.chain[s];
    }
  }

  Engine& e_;
  int rows_ = 0;
  int lane_count_ = 1;
  int blocks_ = 1;
  int per_block_ = 1;
  std::vector<PairLane> lanes_;
  std::vector<std::vector<Vector3>> own_gradient_;
  std::vector<std::vector<double>> own_chain_;
};

}  // namespace vlt::engine
