#include "engine/dynamics/nonbonded_fast_path.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/dynamics/atom_clusters.h"
#include "engine/dynamics/cell_axes.h"
#include "engine/dynamics/cluster_kernels.h"
#include "engine/dynamics/cluster_pair_counts.h"
#include "engine/dynamics/cluster_pair_lists.h"
#include "engine/dynamics/nonbonded_rows.h"
#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

// The slots' values of one evaluation, as the kernel reads them.
struct ClusterSlots {
  std::vector<double> cx, cy, cz, dx, dy, dz, q, mol, ox, oy, oz;
  std::vector<std::int32_t> type;
  std::vector<double> box;  // six a cluster
};

// One thread's dense sums over all slots, left clear after every block.
struct ClusterWorker {
  std::array<std::vector<double>, 6> gradient;
  std::vector<std::uint64_t> touched;
};

// What one block of first clusters adds: its energies and the gradients of
// the clusters it touched, ascending, forces x 4 values a cluster.
struct ClusterBlockSums {
  std::array<double, 9> energy{};
  std::vector<int> cluster;
  std::vector<double> gradient;
};

struct PairSearchState {
  AtomTable atoms;
  ClusterPairLists lists;
  std::array<std::vector<double>, 3> centre;  // [atom], wrapped into the cell
  ClusterSlots slots;
  std::vector<double> rv2, eps;  // the plain values, then the 1-4 ones
  std::vector<ClusterWorker> workers;
  std::vector<ClusterBlockSums> blocks;
  ClusterKernelArgs args{};  // of the last evaluation, for counting its pairs
  VectorIsa isa = VectorIsa::baseline;
};

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since mark, which moves on to now.
double secondsSince(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

// A thread pays for its hand-offs only with a few blocks to work on: a
// small system runs on fewer threads, down to the caller alone.
constexpr int kMinBlocksPerThread = 4;
constexpr int kFoldRangesPerThread = 4;

int usefulThreads(int atoms) {
  const int blocks = clusterBlockCount((atoms + kClusterSize - 1) / kClusterSize);
  return std::max(1, (blocks + kMinBlocksPerThread - 1) / kMinBlocksPerThread);
}

PairSearchState& stateOf(Engine& e) {
  auto& holder = e.pair_search.state;
  if (!holder) holder = std::make_shared<PairSearchState>();
  return *holder;
}

bool finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A single wrap is exact while no separation exceeds 1.5 edges; the
// coordinates' spread bounds every separation.
constexpr double kSingleWrapSpread = 1.25;

bool singleWrapHolds(const Engine& e, const ClusterSpace& space) {
  const AtomCoordinates& a = e.atom_coordinates;
  const auto n = at(a.count);
  const std::array<const double*, 3> axes = {a.x.data(), a.y.data(), a.z.data()};
  for (std::size_t d = 0; d < 3; ++d) {
    const auto [low, high] = std::minmax_element(axes[d] + 1, axes[d] + 1 + n);
    if (!(*high - *low <= kSingleWrapSpread * space.edge[d])) return false;
  }
  return true;
}

ClusterSpace spaceOf(const Engine& e) {
  ClusterSpace space;
  space.periodic = e.periodic_box.use_image != 0;
  if (space.periodic) space.edge = e.replica_cells.edge;
  return space;
}


void wrapCentres(const AtomTable& atoms, const ClusterSpace& space, PairSearchState& state, WorkerPool& pool) {
  for (auto& axis : state.centre) axis.resize(at(atoms.count + 1));
  runOverRanges(pool, 1, atoms.count, kAtomsPerPass, [&](int first, int last) {
    for (auto k = at(first); k <= at(last); ++k) {
      const PartnerRecord& r = atoms.record[k];
      state.centre[0][k] = wrapIntoCell(r.cx, space.edge[0], space.periodic);
      state.centre[1][k] = wrapIntoCell(r.cy, space.edge[1], space.periodic);
      state.centre[2][k] = wrapIntoCell(r.cz, space.edge[2], space.periodic);
    }
  });
}

// Pair tables the same for (a, b) and (b, a), so that a pair's value does
// not depend on which cluster holds which atom; the 1-4 values follow the
// others in one table, so that a 1-4 pair is only an offset of its cell.
void symmetricTables(const AtomTable& atoms, PairSearchState& state) {
  const int t = atoms.types;
  const auto make = [t](const std::vector<double>& plain, const std::vector<double>& one_four,
                        std::vector<double>& to) {
    to.assign(2 * at(t * t), 0.0);
    for (int a = 0; a < t; ++a) {
      for (int b = 0; b < t; ++b) {
        const std::size_t from = at(std::min(a, b) * t + std::max(a, b));
        to[at(a * t + b)] = plain[from];
        to[at(t * t + a * t + b)] = one_four[from];
      }
    }
  };
  make(atoms.rv2, atoms.rv2_14, state.rv2);
  make(atoms.eps, atoms.eps_14, state.eps);
}

void sizeSlots(ClusterSlots& s, int slots, int clusters) {
  for (auto* column : {&s.cx, &s.cy, &s.cz, &s.dx, &s.dy, &s.dz, &s.q, &s.mol, &s.ox, &s.oy, &s.oz}) {
    column->resize(at(slots));
  }
  s.type.resize(at(slots));
  s.box.resize(at(6 * clusters + 2));  // a spare pair for the wide box test's last load
}

// A slot value that stays the same between remakes (charge, molecule,
// type, an empty slot's) is written only when it changed: every thread of
// the pair loop reads these lines, and a line written here would be
// fetched afresh by each of them in every evaluation.
template <class T>
void keep(T& slot, T value) {
  if (slot != value) slot = value;
}

// The slots of clusters first..last-1 and their boxes.
void fillSlots(const AtomTable& atoms, const PairSearchState& state, const ClusterSpace& space, int first, int last,
               ClusterSlots& s) {
  const ClusterLayout& layout = state.lists.layout();
  for (int slot = first * kClusterSize; slot < last * kClusterSize; ++slot) {
    const auto t = at(slot);
    const int atom = layout.atom_of_slot[t];
    if (atom == 0) {
      // An empty slot: no pair reaches it, so its values need only be finite.
      for (auto* column : {&s.cx, &s.cy, &s.cz, &s.dx, &s.dy, &s.dz, &s.q, &s.ox, &s.oy, &s.oz}) {
        keep((*column)[t], 0.0);
      }
      keep(s.mol[t], -1.0);
      keep(s.type[t], 0);
      continue;
    }
    const auto k = at(atom);
    const PartnerRecord& r = atoms.record[k];
    const PartnerMolecule& m = atoms.molecule[k];
    s.cx[t] = r.cx;
    s.cy[t] = r.cy;
    s.cz[t] = r.cz;
    keep(s.dx[t], r.dx);  // zero for good without groups
    keep(s.dy[t], r.dy);
    keep(s.dz[t], r.dz);
    keep(s.q[t], r.charge);
    keep(s.mol[t], static_cast<double>(m.molecule));
    s.ox[t] = m.ox;
    s.oy[t] = m.oy;
    s.oz[t] = m.oz;
    keep(s.type[t], r.type);
  }
  clusterBoxes(layout, {state.centre[0], state.centre[1], state.centre[2]}, space, first, last, s.box);
}

ClusterKernelArgs kernelArgs(const Engine& e, const PairConstants& k, const AtomTable& atoms,
                             const ClusterSpace& space, const PairSearchState& state) {
  ClusterKernelArgs a{};
  const TaperPolynomials& t = k.taper;
  a.cut = t.cut;
  std::copy(t.c.begin(), t.c.end(), a.c);
  std::copy(t.dc.begin(), t.dc.end(), a.dc);
  std::copy(t.f.begin(), t.f.end(), a.f);
  std::copy(t.df.begin(), t.df.end(), a.df);
  a.fconst = k.fconst;
  a.cscale = k.cscale;
  a.shift = k.shift;
  a.off2 = k.off2;
  a.cut2 = k.cut2;
  for (std::size_t d = 0; d < 3; ++d) {
    a.edge[d] = space.periodic ? space.edge[d] : 0.0;
    a.half[d] = space.periodic ? 0.5 * space.edge[d] : std::numeric_limits<double>::infinity();
  }
  a.periodic = space.periodic ? 1 : 0;
  a.full_wrap = space.periodic && !singleWrapHolds(e, space) ? 1 : 0;
  a.groups = state.lists.groups() ? 1 : 0;
  a.types = atoms.types;
  a.rv2 = state.rv2.data();
  a.eps = state.eps.data();
  a.one_four = atoms.types * atoms.types;
  const ClusterSlots& s = state.slots;
  a.cx = s.cx.data();
  a.cy = s.cy.data();
  a.cz = s.cz.data();
  a.dx = s.dx.data();
  a.dy = s.dy.data();
  a.dz = s.dz.data();
  a.q = s.q.data();
  a.mol = s.mol.data();
  a.type = s.type.data();
  a.box = s.box.data();
  a.entry_start = state.lists.entryStart().data();
  a.entries = state.lists.entries().data();
  a.special_start = state.lists.specialStart().data();
  a.specials = state.lists.specials().data();
  return a;
}

int forcesOf(const PairSearchState& state) { return state.lists.groups() ? 6 : 3; }

void prepareWorkers(PairSearchState& state, int threads) {
  const int slots = state.lists.layout().slots();
  const auto words = at(state.lists.layout().clusters / 64 + 1);
  state.workers.resize(at(threads));
  for (ClusterWorker& w : state.workers) {
    for (int q = 0; q < forcesOf(state); ++q) {
      auto& column = w.gradient[at(q)];
      if (column.size() != at(slots)) column.assign(at(slots), 0.0);
    }
    if (w.touched.size() != words) w.touched.assign(words, 0);
  }
}

// The molecular virial of a pair is its atomic one plus its force times
// the difference of the atoms' offsets from their molecules' centres (and,
// with groups, the centre force times the atoms' offsets from their
// centres); summed over the pairs, the second part is a sum over the slots
// of offset times slot gradient. So it costs a few products per slot, not
// per pair.
void addMolecularVirial(const ClusterSlots& slots, int forces, int cluster, const std::array<double*, 6>& g,
                        std::array<double, 3>& sum) {
  const std::array<const double*, 3> offset = {slots.ox.data(), slots.oy.data(), slots.oz.data()};
  const std::array<const double*, 3> from_centre = {slots.dx.data(), slots.dy.data(), slots.dz.data()};
  for (int lane = 0; lane < kClusterSize; ++lane) {
    const auto t = at(cluster * kClusterSize + lane);
    for (std::size_t d = 0; d < 3; ++d) {
      const double atom = g[d][t];
      if (forces == 6) {
        const double centre = g[3 + d][t];
        sum[d] += from_centre[d][t] * centre - offset[d][t] * (atom + centre);
      } else {
        sum[d] -= offset[d][t] * atom;
      }
    }
  }
}

// Runs one block and moves its sums out of the thread's dense storage.
void computeBlock(VectorIsa isa, const ClusterKernelArgs& args, const ClusterSlots& slots, int forces, int clusters,
                  int b, ClusterWorker& w, ClusterBlockSums& out) {
  ClusterBlockScratch s{};
  std::array<double*, 6> g{};
  for (int q = 0; q < forces; ++q) g[at(q)] = w.gradient[at(q)].data();
  s.gx = g[0];
  s.gy = g[1];
  s.gz = g[2];
  s.cgx = g[3];
  s.cgy = g[4];
  s.cgz = g[5];
  s.touched = w.touched.data();
  const int first = b * kClustersPerBlock;
  runClusterBlock(isa, args, first, std::min(clusters, first + kClustersPerBlock), s);
  std::copy(std::begin(s.energy), std::end(s.energy), out.energy.begin());
  out.cluster.clear();
  out.gradient.clear();
  std::array<double, 3> molecular{};
  for (std::size_t word = 0; word < w.touched.size(); ++word) {
    for (std::uint64_t bits = w.touched[word]; bits != 0; bits &= bits - 1) {
      const int c = static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      out.cluster.push_back(c);
      addMolecularVirial(slots, forces, c, g, molecular);
      for (int q = 0; q < forces; ++q) {
        double* values = g[at(q)] + at(c * kClusterSize);
        out.gradient.insert(out.gradient.end(), values, values + kClusterSize);
        std::fill(values, values + kClusterSize, 0.0);
      }
    }
    w.touched[word] = 0;
  }
  for (std::size_t d = 0; d < 3; ++d) out.energy[6 + d] = out.energy[3 + d] + molecular[d];
}

void foldEnergies(Engine& e, const PairSearchState& state) {
  EnergyComponents& energy = e.energy_components;
  auto& virial = e.virial_tensor.component;
  for (const ClusterBlockSums& b : state.blocks) {
    energy.slot[slot::vdw] += b.energy[0];
    energy.slot[slot::charge] += b.energy[1];
    e.intermolecular_energy.value += b.energy[2];
    for (std::size_t c = 0; c < 6; ++c) virial[c + 1] += b.energy[3 + c];
  }
}

// Array 9: the atoms of clusters first..last-1 from every block in
// ascending order, so each atom's sum has one order. The sums are taken in
// slot order first and written to the atoms once: the atoms of a range lie
// all over the array, among those of other threads' ranges.
void foldAtomGradients(Engine& e, const PairSearchState& state, int first, int last) {
  PerAtom<Vector3>& gradient = e.gradient_components.array[term_array::nonbonded];
  const ClusterLayout& layout = state.lists.layout();
  const int forces = forcesOf(state);
  const auto stride = at(forces * kClusterSize);
  std::vector<double> sums(at(3 * kClusterSize * (last - first)), 0.0);
  for (const ClusterBlockSums& b : state.blocks) {
    auto it = std::lower_bound(b.cluster.begin(), b.cluster.end(), first);
    for (; it != b.cluster.end() && *it < last; ++it) {
      const double* values = b.gradient.data() + at(static_cast<int>(it - b.cluster.begin())) * stride;
      double* to = sums.data() + at(3 * kClusterSize * (*it - first));
      for (std::size_t k = 0; k < at(3 * kClusterSize); ++k) to[k] += values[k];
    }
  }
  for (int c = first; c < last; ++c) {
    const double* from = sums.data() + at(3 * kClusterSize * (c - first));
    for (int lane = 0; lane < kClusterSize; ++lane) {
      const int atom = layout.atom_of_slot[at(c * kClusterSize + lane)];
      if (atom == 0) continue;
      Vector3& g = gradient[at(atom)];
      for (std::size_t d = 0; d < 3; ++d) g[d] += from[d * kClusterSize + at(lane)];
    }
  }
}

// The gradients due to the atoms' centres, onto the centres, in block,
// cluster and slot order.
void foldCentreGradients(Engine& e, const PairSearchState& state, const AtomTable& atoms) {
  PerAtom<Vector3>& gradient = e.gradient_components.array[term_array::nonbonded];
  const ClusterLayout& layout = state.lists.layout();
  const auto stride = at(6 * kClusterSize);
  for (const ClusterBlockSums& b : state.blocks) {
    for (std::size_t i = 0; i < b.cluster.size(); ++i) {
      const double* values = b.gradient.data() + i * stride;
      for (int lane = 0; lane < kClusterSize; ++lane) {
        const int atom = layout.atom_of_slot[at(b.cluster[i] * kClusterSize + lane)];
        if (atom == 0) continue;
        Vector3& g = gradient[at(atoms.centre(atom))];
        for (std::size_t d = 0; d < 3; ++d) g[d] += values[(3 + d) * kClusterSize + at(lane)];
      }
    }
  }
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

AtomTable& fastPathAtomTable(Engine& e) { return stateOf(e).atoms; }

WorkerPool& fastPathPool(Engine& e) {
  return workerPool(e.pair_search.threads, usefulThreads(e.atom_coordinates.count));
}

void nonbondedFastPath(Engine& e, const PairConstants& constants, const AtomTable& atoms) {
  PairSearchState& state = stateOf(e);
  WorkerPool& pool = fastPathPool(e);
  PairStageSeconds& seconds = e.pair_search.stage_seconds;
  const ClusterSpace space = spaceOf(e);
  Clock::time_point mark = Clock::now();
  wrapCentres(atoms, space, state, pool);
  state.lists.update(e, atoms, space, e.taper_coefficients.off,
                     {state.centre[0], state.centre[1], state.centre[2]}, pool);
  const ClusterLayout& layout = state.lists.layout();
  const int clusters = layout.clusters;
  const int blocks = clusterBlockCount(clusters);
  sizeSlots(state.slots, layout.slots(), clusters);
  pool.run(blocks, [&](int b, int) {
    fillSlots(atoms, state, space, b * kClustersPerBlock, std::min(clusters, (b + 1) * kClustersPerBlock),
              state.slots);
  });
  symmetricTables(atoms, state);
  seconds.search += secondsSince(mark);
  prepareWorkers(state, pool.size());
  state.blocks.resize(at(blocks));
  state.args = kernelArgs(e, constants, atoms, space, state);
  state.isa = vectorIsaFor(e.pair_search.vector_isa);
  const ClusterKernelArgs& args = state.args;
  const VectorIsa isa = state.isa;
  const int forces = forcesOf(state);
  pool.run(blocks, [&](int b, int worker) {
    computeBlock(isa, args, state.slots, forces, clusters, b, state.workers[at(worker)], state.blocks[at(b)]);
  });
  seconds.arithmetic += secondsSince(mark);
  foldEnergies(e, state);
  const int ranges = std::min(clusters, pool.size() * kFoldRangesPerThread);
  pool.run(ranges, [&](int r, int) {
    const int first = static_cast<int>(static_cast<long long>(clusters) * r / ranges);
    const int last = static_cast<int>(static_cast<long long>(clusters) * (r + 1) / ranges);
    foldAtomGradients(e, state, first, last);
  });
  if (forces == 6) foldCentreGradients(e, state, atoms);
  seconds.sums += secondsSince(mark);
}

int candidateListRebuilds(const Engine& e) {
  return e.pair_search.state ? e.pair_search.state->lists.rebuilds() : 0;
}

ClusterPairCounts fastPathPairCounts(const Engine& e) {
  if (!e.pair_search.state) return {};
  const PairSearchState& state = *e.pair_search.state;
  const int lanes = state.isa == VectorIsa::avx512 ? 8 : 4;
  return countClusterPairs(state.args, state.lists.layout().clusters, lanes);
}

double clusterListBuffer(const Engine& e) {
  return e.pair_search.state ? e.pair_search.state->lists.buffer() : kFirstBuffer;
}

}  // namespace vlt::engine
