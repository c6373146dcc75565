#pragma once
// Candidate partners for the fast non-bonded path: for each first atom i,
// the later atoms k whose group centres lay within the cutoff plus a
// margin when the lists were made, ascending. The lists come from a grid
// of cells at least that long on the group centres, and stay valid until
// some centre has moved half the margin, the cell changed or the atoms
// did; the pair loop still applies the exact cutoff test to each.

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "engine/dynamics/nonbonded_rows.h"
#include "engine/dynamics/pair_kernels.h"

namespace vlt::engine {

struct Engine;
class WorkerPool;

// How separations wrap: not at all, or once by a whole edge along each
// axis (every separation then within 1.5 edges), or by as many edges as
// it takes.
struct SeparationWrap {
  bool periodic = false;
  bool single = false;
  // Without a cell no component exceeds half an edge, so the vectorised
  // separations, which always wrap once, leave every component alone.
  std::array<double, 3> edge{0.0, 0.0, 0.0};
  std::array<double, 3> half{kNoWrap, kNoWrap, kNoWrap};

  void apply(double& x, double& y, double& z) const {
    if (!periodic) return;
    if (!single) {
      wrapFully(x, y, z);
      return;
    }
    x = wrapOnce(x, edge[0], half[0]);
    y = wrapOnce(y, edge[1], half[1]);
    z = wrapOnce(z, edge[2], half[2]);
  }

 private:
  static constexpr double kNoWrap = std::numeric_limits<double>::infinity();

  void wrapFully(double& x, double& y, double& z) const;
};

// The wrap of the plain loop for this configuration.
SeparationWrap separationWrap(const Engine& e);

inline constexpr double kListMargin = 1.5;  // Angstrom beyond the cutoff

class CandidateLists {
 public:
  // Remakes the lists when they may miss a pair within the cutoff.
  void update(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double cutoff, WorkerPool& pool);

  // The candidates of first atom i, ascending.
  std::span<const int> of(int i) const;

  int rebuilds() const { return rebuilds_; }

 private:
  bool sameCentres(const AtomTable& atoms) const;
  bool stale(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double cutoff) const;
  void rebuild(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double cutoff, WorkerPool& pool);

  struct Block {
    std::vector<int> start;  // kRowsPerBlock + 1 offsets into partners
    std::vector<int> partners;
  };
  std::vector<Block> blocks_;
  // What the lists were made for.
  int atom_count_ = -1;
  double cutoff_ = -1.0;
  bool periodic_ = false;
  std::array<double, 3> edge_{};
  std::vector<int> centre_;
  std::vector<double> x_, y_, z_;
  int rebuilds_ = 0;
};

}  // namespace vlt::engine
