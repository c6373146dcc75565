#include "engine/dynamics/nonbonded_fast_path.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/dynamics/cell_axes.h"
#include "engine/dynamics/nonbonded_rows.h"
#include "engine/dynamics/pair_candidates.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

// One thread's scratch.
struct WorkerScratch {
  std::vector<int> marker;
  RowPairs pairs;
  BlockAccumulator block;
  int atoms = -1;
};

struct PairSearchState {
  CandidateLists lists;
  std::vector<WorkerScratch> workers;
  std::vector<BlockSums> blocks;
};

namespace {

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }
// Gradient ranges per thread when the blocks are added up.
constexpr int kFoldRangesPerThread = 4;

PairSearchState& stateOf(Engine& e) {
  auto& holder = e.pair_search.state;
  if (!holder) holder = std::make_shared<PairSearchState>();
  return *holder;
}

bool finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void prepareWorkers(PairSearchState& state, int threads, int atoms) {
  state.workers.resize(at(threads));
  for (WorkerScratch& w : state.workers) {
    w.marker.assign(at(atoms + 1), 0);
    if (w.atoms != atoms) w.block.begin(atoms);
    w.atoms = atoms;
  }
}

// The partners of row i that pass the exact skip and cutoff tests, in
// ascending order as the candidate list holds them.
void gatherRow(const Engine& e, const AtomTable& atoms, const PairConstants& constants, const SeparationWrap& wrap,
               std::span<const int> candidates, std::span<const int> marker, int i, RowPairs& pairs) {
  const AtomCoordinates& a = e.atom_coordinates;
  const RowAtom row = rowAtom(e, atoms, constants, i);
  const auto ci = at(row.ci);
  pairs.count = 0;
  if (pairs.k.size() < candidates.size()) pairs.reserve(static_cast<int>(candidates.size()));
  for (int k : candidates) {
    if (marker[at(k)] == i) continue;
    const auto ck = at(atoms.centre[at(k)]);
    double xc = a.x[ci] - a.x[ck];
    double yc = a.y[ci] - a.y[ck];
    double zc = a.z[ci] - a.z[ck];
    wrap.apply(xc, yc, zc);
    const double rc2 = xc * xc + yc * yc + zc * zc;
    if (rc2 > constants.off2) continue;
    addRowPair(e, atoms, constants, marker, row, k, xc, yc, zc, rc2, pairs);
  }
}

void computeBlock(const Engine& e, const AtomTable& atoms, const PairConstants& constants, const SeparationWrap& wrap,
                  const CandidateLists& lists, int b, WorkerScratch& w, BlockSums& out) {
  const int n = atoms.count;
  for (int i = firstRowOf(b); i < firstRowOf(b + 1) && i < n; ++i) {
    markRow(e, std::span(w.marker), i);
    gatherRow(e, atoms, constants, wrap, lists.of(i), w.marker, i, w.pairs);
    evaluateRow(constants, w.pairs);
    w.block.addRow(w.pairs, i, atoms.centre[at(i)]);
  }
  w.block.finish(out);
}

// Array 9 in disjoint atom ranges, each adding the blocks in ascending
// order.
void foldGradient(Engine& e, const PairSearchState& state, WorkerPool& pool) {
  const int n = e.atom_coordinates.count;
  const int ranges = std::min(n, pool.size() * kFoldRangesPerThread);
  pool.run(ranges, [&](int r, int) {
    const int first = 1 + static_cast<int>(static_cast<long long>(n) * r / ranges);
    const int last = static_cast<int>(static_cast<long long>(n) * (r + 1) / ranges);
    for (const BlockSums& sums : state.blocks) foldBlockGradient(e, sums, first, last);
  });
}

}  // namespace

bool nonbondedFastPathApplies(const Engine& e) {
  const AtomCoordinates& a = e.atom_coordinates;
  const PeriodicBox& box = e.periodic_box;
  if (a.count < 2 || box.use_replica != 0) return false;
  const auto n = at(a.count);
  if (!finite(std::span(a.x).subspan(1, n)) || !finite(std::span(a.y).subspan(1, n)) ||
      !finite(std::span(a.z).subspan(1, n))) {
    return false;
  }
  if (box.use_image == 0) return true;
  if (shapeOf(box) != CellShape::orthogonal) return false;
  const ReplicaCells& cells = e.replica_cells;
  for (std::size_t d = 0; d < 3; ++d) {
    if (!std::isfinite(cells.edge[d]) || !(cells.edge[d] > 0.0)) return false;
  }
  return true;
}

void nonbondedFastPath(Engine& e, const PairConstants& constants, const AtomTable& atoms) {
  PairSearchState& state = stateOf(e);
  WorkerPool& pool = workerPool(e.pair_search.threads);
  const int n = atoms.count;
  const SeparationWrap wrap = separationWrap(e);
  state.lists.update(e, atoms, wrap, e.taper_coefficients.off, pool);
  prepareWorkers(state, pool.size(), n);
  state.blocks.resize(at(blockCount(n)));
  const Engine& view = e;
  pool.run(blockCount(n), [&](int b, int worker) {
    computeBlock(view, atoms, constants, wrap, state.lists, b, state.workers[at(worker)], state.blocks[at(b)]);
  });
  for (const BlockSums& sums : state.blocks) foldBlockSums(e, sums);
  foldGradient(e, state, pool);
}

int candidateListRebuilds(const Engine& e) {
  return e.pair_search.state ? e.pair_search.state->lists.rebuilds() : 0;
}

}  // namespace vlt::engine
