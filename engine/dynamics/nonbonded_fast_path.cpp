#include "engine/dynamics/nonbonded_fast_path.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/dynamics/cell_axes.h"
#include "engine/dynamics/nonbonded_rows.h"
#include "engine/dynamics/pair_kernels.h"
#include "engine/dynamics/pair_candidates.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

// One thread's scratch.
struct WorkerScratch {
  std::vector<int> marker;
  BlockAccumulator block;
  std::vector<double> xc, yc, zc, rc2;  // per candidate of the row
  std::vector<int> passed;               // the candidates that passed, in order
};

struct PairSearchState {
  CandidateLists lists;
  std::vector<WorkerScratch> workers;
  std::vector<BlockSums> blocks;
};

namespace {

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }
using Clock = std::chrono::steady_clock;

// Seconds since mark, which moves on to now.
double secondsSince(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

// Gradient ranges per thread when the blocks are added up.
constexpr int kFoldRangesPerThread = 4;
// A thread pays for its hand-offs only with a few blocks of rows to work
// on: a small system runs on fewer threads, down to the caller alone.
constexpr int kMinBlocksPerThread = 4;

int usefulThreads(int atoms) { return (blockCount(atoms) + kMinBlocksPerThread - 1) / kMinBlocksPerThread; }

PairSearchState& stateOf(Engine& e) {
  auto& holder = e.pair_search.state;
  if (!holder) holder = std::make_shared<PairSearchState>();
  return *holder;
}

bool finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void prepareWorkers(const Engine& e, PairSearchState& state, int threads, const AtomTable& atoms,
                    const PairConstants& constants) {
  state.workers.resize(at(threads));
  for (WorkerScratch& w : state.workers) {
    w.marker.assign(at(atoms.count + 1), 0);
    w.block.begin(e, atoms, constants);
  }
}

// The centre separations of row i from all its candidates.
void separationsOf(const AtomTable& atoms, const SeparationWrap& wrap, std::span<const int> candidates, int i,
                   WorkerScratch& w) {
  if (w.xc.size() < candidates.size()) {
    for (auto* column : {&w.xc, &w.yc, &w.zc, &w.rc2}) column->resize(candidates.size());
    w.passed.resize(candidates.size());
  }
  const auto s = at(i);
  if (!wrap.periodic || wrap.single) {
    const PartnerRecord& r = atoms.record[s];
    centreSeparations(atoms.record.data(), r.cx, r.cy, r.cz, candidates, wrap.edge, wrap.half,
                      {w.xc.data(), w.yc.data(), w.zc.data(), w.rc2.data()});
    return;
  }
  for (std::size_t j = 0; j < candidates.size(); ++j) {
    const auto k = at(candidates[j]);
    const PartnerRecord& ri = atoms.record[s];
    const PartnerRecord& rk = atoms.record[k];
    double xc = ri.cx - rk.cx;
    double yc = ri.cy - rk.cy;
    double zc = ri.cz - rk.cz;
    wrap.apply(xc, yc, zc);
    w.xc[j] = xc;
    w.yc[j] = yc;
    w.zc[j] = zc;
    w.rc2[j] = xc * xc + yc * yc + zc * zc;
  }
}

// The partners of row i that pass the exact skip and cutoff tests, in
// ascending order as the candidate list holds them.
void rowOf(const AtomTable& atoms, const PairConstants& constants, const SeparationWrap& wrap,
           std::span<const int> candidates, int i, WorkerScratch& w) {
  separationsOf(atoms, wrap, candidates, i, w);
  const std::span<const int> marker(w.marker);
  // The candidates that pass, listed without a branch to mispredict.
  int count = 0;
  for (std::size_t j = 0; j < candidates.size(); ++j) {
    w.passed[at(count)] = static_cast<int>(j);
    count += static_cast<int>(!(w.rc2[j] > constants.off2)) & static_cast<int>(marker[at(candidates[j])] != i);
  }
  w.block.beginRow(marker, i);
  for (int p = 0; p < count; ++p) {
    const auto j = at(w.passed[at(p)]);
    w.block.addPair(candidates[j], w.xc[j], w.yc[j], w.zc[j], w.rc2[j]);
  }
  w.block.endRow();
}

void computeBlock(const Engine& e, const AtomTable& atoms, const PairConstants& constants, const SeparationWrap& wrap,
                  const CandidateLists& lists, int b, WorkerScratch& w, BlockSums& out) {
  const int n = atoms.count;
  for (int i = firstRowOf(b); i < firstRowOf(b + 1) && i < n; ++i) {
    markRow(e, std::span(w.marker), i);
    rowOf(atoms, constants, wrap, lists.of(i), i, w);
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
  WorkerPool& pool = workerPool(e.pair_search.threads, usefulThreads(atoms.count));
  PairStageSeconds& seconds = e.pair_search.stage_seconds;
  const int n = atoms.count;
  const SeparationWrap wrap = separationWrap(e);
  Clock::time_point mark = Clock::now();
  state.lists.update(e, atoms, wrap, e.taper_coefficients.off, pool);
  seconds.search += secondsSince(mark);
  prepareWorkers(e, state, pool.size(), atoms, constants);
  state.blocks.resize(at(blockCount(n)));
  const Engine& view = e;
  pool.run(blockCount(n), [&](int b, int worker) {
    computeBlock(view, atoms, constants, wrap, state.lists, b, state.workers[at(worker)], state.blocks[at(b)]);
  });
  seconds.arithmetic += secondsSince(mark);
  for (const BlockSums& sums : state.blocks) foldBlockSums(e, sums);
  foldGradient(e, state, pool);
  seconds.sums += secondsSince(mark);
}

int candidateListRebuilds(const Engine& e) {
  return e.pair_search.state ? e.pair_search.state->lists.rebuilds() : 0;
}

}  // namespace vlt::engine
