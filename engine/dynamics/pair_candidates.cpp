/*
 * Finds, for each first atom, the later atoms whose centres are near enough to be worth testing,
 * and keeps the lists between calls. An update compares the present configuration with the one
 * saved at the last rebuild and does nothing while the lists still hold. A rebuild sorts the
 * centres into a grid of cells, then walks the cells around each row's centre, marks partners as
 * bits and reads the bits back in ascending order. Blocks of rows are built in parallel, each
 * worker with its own scratch. Update must come before the lists are read for a new configuration.
 */
#include "engine/dynamics/pair_candidates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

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
    // With an edge of 40 the atoms may spread over 50 at most. The negated comparison also answers
    // false when the spread is not a number.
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
  std::vector<double> mx, my, mz;  // the members' centre positions, in member order

  // The x cell runs fastest: in a grid of 4 x 3 x 2, cell (1, 2, 1) has index (1 * 3 + 2) * 4 + 1
  // = 21.
  int cellIndex(int cx, int cy, int cz) const { return (cz * cells[1] + cy) * cells[0] + cx; }

  // The cell along axis d and the distance into it.
  std::pair<int, double> axisCell(double u, std::size_t d) const {
    double offset = u - origin[d];
    // Brings the point into the first period: with an edge of 30, an offset of -4 becomes 26.
    if (periodic) offset -= edge[d] * std::floor(offset / edge[d]);
    // A point on the upper face, or rounded onto it, would get the index one past the end; the
    // clamp puts it in the last cell.
    const int c = std::clamp(static_cast<int>(offset / size[d]), 0, cells[d] - 1);
    return {c, offset - c * size[d]};
  }

  std::array<int, 3> cellOf(double x, double y, double z) const {
    return {axisCell(x, 0).first, axisCell(y, 1).first, axisCell(z, 2).first};
  }
};

// Rounds down, so cells are never shorter than the reach: a length of 40 and a reach of 11.5 give
// 3 cells. The upper cap is applied before the cast, so a huge ratio cannot overflow the int.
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
      // The box is taken over all atoms. It holds every centre too, as a centre is itself an atom.
      const auto [low, high] = std::minmax_element(axes[d] + 1, axes[d] + 1 + n);
      grid.origin[d] = *low;
      extent[d] = *high - *low;
    }
    grid.cells[d] = cellsAlong(extent[d], reach);
  }
  // A sparse system gets longer cells rather than more cells than atoms.
  const auto limit = static_cast<long long>(kMaxCellsPerAtom) * n + 27;
  while (static_cast<long long>(grid.cells[0]) * grid.cells[1] * grid.cells[2] > limit) {
    // Halving a count only lengthens the cells, so they still cover the reach. With 100 atoms, 40
    // x 10 x 10 cells become 20, 10 and then 5 x 10 x 10, which is 500.
    int& widest = *std::max_element(grid.cells.begin(), grid.cells.end());
    widest = std::max(1, widest / 2);
  }
  for (std::size_t d = 0; d < 3; ++d) {
    // Periodic cells must fill the edge exactly. In an open system the reach is the least size, so
    // a flat box with no extent along an axis does not give a division by zero in axisCell.
    grid.size[d] = wrap.periodic ? extent[d] / grid.cells[d] : std::max(extent[d] / grid.cells[d], reach);
  }
  const int total = grid.cells[0] * grid.cells[1] * grid.cells[2];
  std::vector<int> cell_of(at(n + 1), 0);
  grid.start.assign(at(total + 1), 0);
  for (int k = 1; k <= n; ++k) {
    const auto [cx, cy, cz] = grid.cellOf(atoms.record[at(k)].cx, atoms.record[at(k)].cy, atoms.record[at(k)].cz);
    cell_of[at(k)] = grid.cellIndex(cx, cy, cz);
    // Counts go one place up, so that the running sum below turns them into offsets: counts of 2,
    // 0 and 3 give starts 0, 2, 2, 5.
    ++grid.start[at(cell_of[at(k)] + 1)];
  }
  for (int c = 0; c < total; ++c) grid.start[at(c + 1)] += grid.start[at(c)];
  grid.members.assign(at(n), 0);
  std::vector<int> fill(grid.start.begin(), grid.start.end() - 1);
  // Taking atoms in ascending order leaves each cell's members ascending, which the binary search
  // in markWithin needs.
  for (int k = 1; k <= n; ++k) grid.members[at(fill[at(cell_of[at(k)])]++)] = k;
  // Copies of the positions in member order let a cell's separations be computed from adjacent
  // memory.
  grid.mx.resize(at(n));
  grid.my.resize(at(n));
  grid.mz.resize(at(n));
  for (std::size_t m = 0; m < at(n); ++m) {
    const auto k = at(grid.members[m]);
    grid.mx[m] = atoms.record[k].cx;
    grid.my[m] = atoms.record[k].cy;
    grid.mz[m] = atoms.record[k].cz;
  }
  return grid;
}

// A cell along one axis and the least distance from the point to it.
struct NearCell {
  int cell = 0;
  double gap = 0.0;
};

// The cells along one axis within one cell of the point's, each once.
int neighbourCells(const CellGrid& grid, std::size_t d, double u, std::array<NearCell, 3>& out) {
  const int cells = grid.cells[d];
  const auto [c, into] = grid.axisCell(u, d);
  // With two periodic cells, the left and right neighbours are the same cell and would be listed
  // twice. All cells are returned instead, with no gap, so none is passed over on this axis.
  if (cells < 3 && (grid.periodic || cells == 1)) {
    for (int i = 0; i < cells; ++i) out[at(i)] = {i, 0.0};
    return cells;
  }
  int count = 0;
  for (int step = -1; step <= 1; ++step) {
    int v = c + step;
    // Adding the count first keeps the remainder from being negative: with 5 cells, -1 becomes 4.
    if (grid.periodic) v = (v + cells) % cells;
    else if (v < 0 || v >= cells) continue;
    // For a cell of size 12 and a point 3 into it, the left neighbour is 3 away and the right one
    // 9.
    const double gap = step < 0 ? into : (step > 0 ? grid.size[d] - into : 0.0);
    out[at(count++)] = {v, std::max(gap, 0.0)};
  }
  return count;
}

struct BuildScratch {
  // One bit per atom, all clear between rows.
  std::vector<std::uint64_t> marks;
  std::size_t last_word = 0;  // the last word with a mark
  std::vector<double> rc2;
};

// Marks the cell's members after i whose centres lie within the reach.
void markWithin(const CellGrid& grid, const AtomTable& atoms, const SeparationWrap& wrap, int i, int cell,
                double reach2, BuildScratch& w) {
  const auto first = grid.members.begin() + grid.start[at(cell)];
  const auto last = grid.members.begin() + grid.start[at(cell + 1)];
  // Starting past i lists each pair once, in the row of its lower atom, and leaves out i itself.
  const auto begin = static_cast<std::size_t>(std::upper_bound(first, last, i) - grid.members.begin());
  const std::size_t count = static_cast<std::size_t>(last - grid.members.begin()) - begin;
  if (count == 0) return;
  if (w.rc2.size() < count) w.rc2.resize(count);
  const auto s = at(i);
  // The batch kernel wraps at most once, which suits an open system or a single wrap. Wider
  // spreads need the full wrap for each separation.
  if (!wrap.periodic || wrap.single) {
    squaredSeparations(std::span(grid.mx).subspan(begin, count), std::span(grid.my).subspan(begin, count),
                       std::span(grid.mz).subspan(begin, count), atoms.record[s].cx, atoms.record[s].cy,
                       atoms.record[s].cz,
                       wrap.edge, wrap.half, w.rc2.data());
  } else {
    for (std::size_t j = 0; j < count; ++j) {
      const PartnerRecord& r = atoms.record[s];
      double xc = r.cx - grid.mx[begin + j], yc = r.cy - grid.my[begin + j], zc = r.cz - grid.mz[begin + j];
      wrap.apply(xc, yc, zc);
      w.rc2[j] = xc * xc + yc * yc + zc * zc;
    }
  }
  // Few members lie within the reach: a branch is cheaper than marking all.
  std::uint64_t* const marks = w.marks.data();
  const double* const rc2 = w.rc2.data();
  const int* const members = grid.members.data() + begin;
  std::size_t last_word = w.last_word;
  for (std::size_t j = 0; j < count; ++j) {
    if (!(rc2[j] <= reach2)) continue;
    const auto k = at(members[j]);
    marks[k / 64] |= std::uint64_t{1} << (k % 64);
    last_word = std::max(last_word, k / 64);
  }
  w.last_word = last_word;
}

// Marks every later atom of the cells around i's centre within the reach,
// then lists the marks in ascending order. A cell whose nearest face lies
// beyond the reach is passed over.
void listRow(const AtomTable& atoms, const SeparationWrap& wrap, const CellGrid& grid, double reach2, int i,
             BuildScratch& w, std::vector<int>& out) {
  const auto s = at(i);
  const std::array<double, 3> point = {atoms.record[s].cx, atoms.record[s].cy, atoms.record[s].cz};
  std::array<std::array<NearCell, 3>, 3> near{};
  std::array<int, 3> counts{};
  for (std::size_t d = 0; d < 3; ++d) counts[d] = neighbourCells(grid, d, point[d], near[d]);
  // Slightly enlarged, so that rounding in the gaps cannot drop a cell holding a partner right at
  // the reach.
  const double prune2 = reach2 * (1.0 + kCellSlack);
  for (int iz = 0; iz < counts[2]; ++iz) {
    for (int iy = 0; iy < counts[1]; ++iy) {
      for (int ix = 0; ix < counts[0]; ++ix) {
        const NearCell& a = near[0][at(ix)];
        const NearCell& b = near[1][at(iy)];
        const NearCell& c = near[2][at(iz)];
        // The gaps are the components of the shortest way to the cell. With a reach of 11.5, gaps
        // of 9 and 8 give 145 against 132.25, and the cell is skipped.
        if (a.gap * a.gap + b.gap * b.gap + c.gap * c.gap > prune2) continue;
        markWithin(grid, atoms, wrap, i, grid.cellIndex(a.cell, b.cell, c.cell), reach2, w);
      }
    }
  }
  // Cells are visited in spatial order, but reading bits from the lowest word up gives atom order.
  // No mark lies at or below i, so earlier words need no look.
  for (std::size_t word = s / 64; word <= w.last_word && word < w.marks.size(); ++word) {
    for (std::uint64_t bits = w.marks[word]; bits != 0; bits &= bits - 1) {
      out.push_back(static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    // Leaves the scratch clear for the worker's next row.
    w.marks[word] = 0;
  }
  w.last_word = 0;
}

}  // namespace

void SeparationWrap::wrapFully(double& x, double& y, double& z) const {
  wrapIntoEdge(x, edge[0], half[0]);
  wrapIntoEdge(y, edge[1], half[1]);
  wrapIntoEdge(z, edge[2], half[2]);
}

SeparationWrap separationWrap(const Engine& e) {
  SeparationWrap wrap;
  wrap.periodic = e.periodic_box.use_image != 0;
  // The defaults serve an open system: their infinite half edges mean no separation is ever
  // wrapped.
  if (!wrap.periodic) return wrap;
  wrap.edge = e.replica_cells.edge;
  wrap.half = e.replica_cells.half_edge;
  // Depends on the present coordinates, so the wrap must be made anew for each configuration.
  wrap.single = singleWrapHolds(e, wrap.edge);
  return wrap;
}

// Row 40 is in block 39 / 32 = 1 at place 7, between start[7] and start[8]. The span points into
// the block's storage and does not survive a rebuild.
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
  // The count is compared first because sameCentres indexes the saved centres by it. Its initial
  // -1 matches no system, so the first update builds the lists.
  if (atom_count_ != a.count || cutoff_ != cutoff || periodic_ != wrap.periodic) return true;
  if (wrap.periodic && edge_ != wrap.edge) return true;
  if (!sameCentres(atoms)) return true;
  double most = 0.0;
  for (int k = 1; k <= a.count; ++k) {
    const auto s = at(k);
    std::array<double, 3> d = {a.x[s] - x_[s], a.y[s] - y_[s], a.z[s] - z_[s]};
    if (wrap.periodic) {
      // Takes the nearest image of the move, so an atom put back into the cell by a whole edge
      // does not count as moved: with an edge of 30, a shift of 29.9 counts as -0.1.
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
  // Each task writes its own block and its worker's scratch, so the lists do not depend on which
  // thread builds them.
  pool.run(blockCount(n), [&](int b, int worker) {
    Block& block = blocks_[at(b)];
    block.start.assign(at(kRowsPerBlock + 1), 0);
    block.partners.clear();
    for (int row = 0; row < kRowsPerBlock; ++row) {
      const int i = firstRowOf(b) + row;
      // The last atom has no later partner. With 40 atoms, the second block fills rows 33 to 39
      // and leaves the rest empty, their offsets still written.
      if (i < n) listRow(atoms, wrap, grid, reach * reach, i, scratch[at(worker)], block.partners);
      block.start[at(row + 1)] = static_cast<int>(block.partners.size());
    }
  });
  // The snapshot that stale compares against. It must describe the same configuration as the lists
  // just built.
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
