#include "engine/dynamics/pair_candidates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/dynamics/cell_axes.h"
#include "engine/dynamics/pair_kernels.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {
namespace {

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

// A single wrap is exact while no separation exceeds 1.5 edges; the
// coordinates' spread bounds every separation.
constexpr double kSingleWrapSpread = 1.25;
// Rounding in the binning must never push two points within the list
// cutoff two cells apart.
constexpr double kCellSlack = 1.0e-9;
constexpr int kMaxCellsPerAtom = 8;

bool singleWrapHolds(const Engine& e, const std::array<double, 3>& edge) {
  const AtomCoordinates& a = e.atom_coordinates;
  const auto n = at(a.count);
  const std::array<const double*, 3> axes = {a.x.data(), a.y.data(), a.z.data()};
  for (std::size_t d = 0; d < 3; ++d) {
    const auto [low, high] = std::minmax_element(axes[d] + 1, axes[d] + 1 + n);
    if (!(*high - *low <= kSingleWrapSpread * edge[d])) return false;
  }
  return true;
}

// Cells at least the list cutoff long over the centres: periodic along
// the cell's edges, else over the centres' bounding box.
struct CellGrid {
  std::array<int, 3> cells{1, 1, 1};
  std::array<double, 3> origin{}, size{}, edge{};
  bool periodic = false;
  std::vector<int> start;  // per cell, into members; one more at the end
  std::vector<int> members;

  int cellIndex(int cx, int cy, int cz) const { return (cz * cells[1] + cy) * cells[0] + cx; }

  int axisCell(double u, std::size_t d) const {
    double offset = u - origin[d];
    if (periodic) offset -= edge[d] * std::floor(offset / edge[d]);
    const int c = static_cast<int>(offset / size[d]);
    return std::clamp(c, 0, cells[d] - 1);
  }

  std::array<int, 3> cellOf(double x, double y, double z) const { return {axisCell(x, 0), axisCell(y, 1), axisCell(z, 2)}; }
};

int cellsAlong(double length, double reach) {
  const double cells = std::floor(length / (reach * (1.0 + kCellSlack)));
  return cells < 1.0 ? 1 : static_cast<int>(std::min(cells, 1.0e6));
}

CellGrid makeGrid(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double reach) {
  const AtomCoordinates& a = e.atom_coordinates;
  const int n = a.count;
  CellGrid grid;
  grid.periodic = wrap.periodic;
  const std::array<const double*, 3> axes = {a.x.data(), a.y.data(), a.z.data()};
  std::array<double, 3> extent{};
  for (std::size_t d = 0; d < 3; ++d) {
    if (wrap.periodic) {
      grid.edge[d] = extent[d] = wrap.edge[d];
    } else {
      const auto [low, high] = std::minmax_element(axes[d] + 1, axes[d] + 1 + n);
      grid.origin[d] = *low;
      extent[d] = *high - *low;
    }
    grid.cells[d] = cellsAlong(extent[d], reach);
  }
  // A sparse system gets longer cells rather than more cells than atoms.
  const auto limit = static_cast<long long>(kMaxCellsPerAtom) * n + 27;
  while (static_cast<long long>(grid.cells[0]) * grid.cells[1] * grid.cells[2] > limit) {
    int& widest = *std::max_element(grid.cells.begin(), grid.cells.end());
    widest = std::max(1, widest / 2);
  }
  for (std::size_t d = 0; d < 3; ++d) {
    grid.size[d] = wrap.periodic ? extent[d] / grid.cells[d] : std::max(extent[d] / grid.cells[d], reach);
  }
  const int total = grid.cells[0] * grid.cells[1] * grid.cells[2];
  std::vector<int> cell_of(at(n + 1), 0);
  grid.start.assign(at(total + 1), 0);
  for (int k = 1; k <= n; ++k) {
    const auto [cx, cy, cz] = grid.cellOf(atoms.cx[at(k)], atoms.cy[at(k)], atoms.cz[at(k)]);
    cell_of[at(k)] = grid.cellIndex(cx, cy, cz);
    ++grid.start[at(cell_of[at(k)] + 1)];
  }
  for (int c = 0; c < total; ++c) grid.start[at(c + 1)] += grid.start[at(c)];
  grid.members.assign(at(n), 0);
  std::vector<int> fill(grid.start.begin(), grid.start.end() - 1);
  for (int k = 1; k <= n; ++k) grid.members[at(fill[at(cell_of[at(k)])]++)] = k;
  return grid;
}

// The cells along one axis within one cell of c, each once.
int neighbourCells(const CellGrid& grid, std::size_t d, int c, std::array<int, 3>& out) {
  const int cells = grid.cells[d];
  if (cells < 3) {
    if (grid.periodic || cells == 1) {
      for (int i = 0; i < cells; ++i) out[at(i)] = i;
      return cells;
    }
  }
  int count = 0;
  for (int step = -1; step <= 1; ++step) {
    int v = c + step;
    if (grid.periodic) v = (v + cells) % cells;
    else if (v < 0 || v >= cells) continue;
    out[at(count++)] = v;
  }
  return count;
}

// Separations of one point from a run of centres.
struct BuildScratch {
  std::vector<std::uint64_t> marks;
  std::vector<double> xc, yc, zc, rc2;
};

void markWithin(const AtomTable& atoms, const SeparationWrap& wrap, int i, std::span<const int> members,
                double reach2, BuildScratch& w) {
  if (w.rc2.size() < members.size()) {
    for (auto* column : {&w.xc, &w.yc, &w.zc, &w.rc2}) column->resize(members.size());
  }
  const auto s = at(i);
  if (!wrap.periodic || wrap.single) {
    centreSeparations(atoms.cx.data(), atoms.cy.data(), atoms.cz.data(), atoms.cx[s], atoms.cy[s], atoms.cz[s],
                      members, wrap.kernelEdge(), wrap.kernelHalf(), {w.xc.data(), w.yc.data(), w.zc.data(), w.rc2.data()});
  } else {
    for (std::size_t j = 0; j < members.size(); ++j) {
      const auto k = at(members[j]);
      double xc = atoms.cx[s] - atoms.cx[k], yc = atoms.cy[s] - atoms.cy[k], zc = atoms.cz[s] - atoms.cz[k];
      wrap.apply(xc, yc, zc);
      w.rc2[j] = xc * xc + yc * yc + zc * zc;
    }
  }
  for (std::size_t j = 0; j < members.size(); ++j) {
    const auto k = at(members[j]);
    w.marks[k / 64] |= static_cast<std::uint64_t>(w.rc2[j] <= reach2) << (k % 64);
  }
}

// Marks every later atom of the cells around i's centre within the reach,
// then lists the marks in ascending order.
void listRow(const AtomTable& atoms, const SeparationWrap& wrap, const CellGrid& grid, double reach2, int i,
             BuildScratch& w, std::vector<int>& out) {
  const auto s = at(i);
  const auto cell = grid.cellOf(atoms.cx[s], atoms.cy[s], atoms.cz[s]);
  std::array<std::array<int, 3>, 3> near{};
  std::array<int, 3> counts{};
  for (std::size_t d = 0; d < 3; ++d) counts[d] = neighbourCells(grid, d, cell[d], near[d]);
  for (int iz = 0; iz < counts[2]; ++iz) {
    for (int iy = 0; iy < counts[1]; ++iy) {
      for (int ix = 0; ix < counts[0]; ++ix) {
        const int c = grid.cellIndex(near[0][at(ix)], near[1][at(iy)], near[2][at(iz)]);
        const auto first = grid.members.begin() + grid.start[at(c)];
        const auto last = grid.members.begin() + grid.start[at(c + 1)];
        const auto later = std::upper_bound(first, last, i);
        markWithin(atoms, wrap, i, std::span(later, last), reach2, w);
      }
    }
  }
  for (std::size_t word = s / 64; word < w.marks.size(); ++word) {
    for (std::uint64_t bits = w.marks[word]; bits != 0; bits &= bits - 1) {
      out.push_back(static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    w.marks[word] = 0;
  }
}

}  // namespace

void SeparationWrap::wrapFully(double& x, double& y, double& z) const {
  wrapIntoEdge(x, edge[0], half[0]);
  wrapIntoEdge(y, edge[1], half[1]);
  wrapIntoEdge(z, edge[2], half[2]);
}

void SeparationWrap::setKernelBounds() {
  kernel_edge_ = edge;
  kernel_half_ = half;
}

SeparationWrap separationWrap(const Engine& e) {
  SeparationWrap wrap;
  wrap.periodic = e.periodic_box.use_image != 0;
  if (!wrap.periodic) return wrap;
  wrap.edge = e.replica_cells.edge;
  wrap.half = e.replica_cells.half_edge;
  wrap.single = singleWrapHolds(e, wrap.edge);
  wrap.setKernelBounds();
  return wrap;
}

std::span<const int> CandidateLists::of(int i) const {
  const Block& block = blocks_[at((i - 1) / kRowsPerBlock)];
  const auto row = at((i - 1) % kRowsPerBlock);
  return std::span(block.partners).subspan(at(block.start[row]), at(block.start[row + 1] - block.start[row]));
}

bool CandidateLists::sameCentres(const AtomTable& atoms) const {
  for (int k = 1; k <= atoms.count; ++k) {
    if (centre_[at(k)] != atoms.centre(k)) return false;
  }
  return true;
}

bool CandidateLists::stale(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double cutoff) const {
  const AtomCoordinates& a = e.atom_coordinates;
  if (atom_count_ != a.count || cutoff_ != cutoff || periodic_ != wrap.periodic) return true;
  if (wrap.periodic && edge_ != wrap.edge) return true;
  if (!sameCentres(atoms)) return true;
  double most = 0.0;
  for (int k = 1; k <= a.count; ++k) {
    const auto s = at(k);
    std::array<double, 3> d = {a.x[s] - x_[s], a.y[s] - y_[s], a.z[s] - z_[s]};
    if (wrap.periodic) {
      for (std::size_t c = 0; c < 3; ++c) d[c] -= wrap.edge[c] * std::nearbyint(d[c] / wrap.edge[c]);
    }
    most = std::max(most, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  // Two centres that each moved less than half the margin are still
  // listed if they have come within the cutoff.
  const double allowed = 0.5 * kListMargin * (1.0 - 1.0e-6);
  return !(most < allowed * allowed);
}

void CandidateLists::rebuild(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double cutoff,
                             WorkerPool& pool) {
  const AtomCoordinates& a = e.atom_coordinates;
  const int n = a.count;
  const double reach = cutoff + kListMargin;
  const CellGrid grid = makeGrid(e, atoms, wrap, reach);
  blocks_.resize(at(blockCount(n)));
  std::vector<BuildScratch> scratch(at(pool.size()));
  for (BuildScratch& w : scratch) w.marks.assign(at(n) / 64 + 1, 0);
  pool.run(blockCount(n), [&](int b, int worker) {
    Block& block = blocks_[at(b)];
    block.start.assign(at(kRowsPerBlock + 1), 0);
    block.partners.clear();
    for (int row = 0; row < kRowsPerBlock; ++row) {
      const int i = firstRowOf(b) + row;
      if (i < n) listRow(atoms, wrap, grid, reach * reach, i, scratch[at(worker)], block.partners);
      block.start[at(row + 1)] = static_cast<int>(block.partners.size());
    }
  });
  atom_count_ = n;
  cutoff_ = cutoff;
  periodic_ = wrap.periodic;
  edge_ = wrap.edge;
  centre_.assign(at(n + 1), 0);
  for (int k = 1; k <= n; ++k) centre_[at(k)] = atoms.centre(k);
  x_.assign(a.x.begin(), a.x.begin() + n + 1);
  y_.assign(a.y.begin(), a.y.begin() + n + 1);
  z_.assign(a.z.begin(), a.z.begin() + n + 1);
  ++rebuilds_;
}

void CandidateLists::update(const Engine& e, const AtomTable& atoms, const SeparationWrap& wrap, double cutoff,
                            WorkerPool& pool) {
  if (stale(e, atoms, wrap, cutoff)) rebuild(e, atoms, wrap, cutoff, pool);
}

}  // namespace vlt::engine
