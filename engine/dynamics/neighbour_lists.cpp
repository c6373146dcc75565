/*
 * Finds which atom groups or points lie near each other, in two independent ways. One builds the
 * group neighbour list for the mutating term by testing each group against the later groups of
 * each region. The other sorts points, with their replica copies, along each cell edge and gives
 * every point a window of near successors per axis. The list is kept in the engine, while the
 * sorted axes are returned to the caller. Both depend on current cell data, and unsuitable input
 * ends in a fatal stop.
 */
#include "engine/dynamics/neighbour_lists.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "engine/dynamics/cell_axes.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/sorting.h"

namespace vlt::engine {
namespace {

constexpr int kRegions = 3;

constexpr std::string_view kNeedsImageStop = " MAKENLIST  --  use_image must be true to use neighborlist";
constexpr std::string_view kFullListStop = " MAKENLIST  --  too many neighbors  --  increase maxlist";
constexpr std::string_view kTooFarStop = " LIGHTS  --  Cutoff Distance is Too Large for Method of Lights";
constexpr std::string_view kOctahedronStop = " LIGHTS  --  Method of Lights not available for Truncated Octahedron";
constexpr std::string_view kNonFiniteStop = " LIGHTS  --  Non-finite Coordinates or Cell; Check the Dynamics for Errors";

std::size_t at(int index) { return static_cast<std::size_t>(index); }

Vector3 leadPosition(const Engine& e, int group) {
  const auto atom = at(e.atom_groups.lead[at(group)]);
  const AtomCoordinates& xyz = e.atom_coordinates;
  return {xyz.x[atom], xyz.y[atom], xyz.z[atom]};
}

// Through the cell's own nearest image: wrapping x, y and z alone is wrong
// in an oblique cell.
double squaredSeparation(Engine& e, const Vector3& from, int group) {
  const Vector3 to = leadPosition(e, group);
  double dx = from[0] - to[0];
  double dy = from[1] - to[1];
  double dz = from[2] - to[2];
  image(e, dx, dy, dz, 0);
  return dx * dx + dy * dy + dz * dz;
}

// Both reaches are kept squared, so that separations are compared without a square root.
struct ListReach {
  double cutoff2 = 0;
  double water_cutoff2 = 0;
  bool fast_water = false;
  int water_group = 0;  // the first group of the fast-code water
};

ListReach listReach(const Engine& e) {
  const CutoffSettings& s = e.cutoff_settings;
  const MutationRanges& m = e.mutation_ranges;
  return {s.neighbor_cutoff * s.neighbor_cutoff, s.water_neighbor_cutoff * s.water_neighbor_cutoff,
          m.fast_water != 0, m.fast_water_group};
}

// Two fast-code waters need the shorter water reach, and waters at no
// distance (a water with itself) are left to the fast code.
bool listed(const ListReach& reach, int g, int j, double r2) {
  if (r2 > reach.cutoff2) return false;
  // With water reach 10, general reach 12 and waters from group 50, groups 60 and 70 at distance
  // 11 (121 > 100) are not listed, while groups 10 and 70 at that distance are (121 <= 144). A
  // group that is not such a water is listed with itself.
  const bool waters = reach.fast_water && g >= reach.water_group && j >= reach.water_group;
  return !(waters && (r2 > reach.water_cutoff2 || r2 == 0.0));
}

void listRegion(Engine& e, const ListReach& reach, int g, int region) {
  NeighbourList& list = e.neighbour_list;
  int& first = list.first[at(g)][at(region)];
  int& offset = list.last_offset[at(g)][at(region)];
  // An empty region leaves 0 and 0. Otherwise the entries run from first to first + offset: three
  // entries after a length of 10 give 11 and 2. When nothing is in reach, the result is 11 and -1,
  // so a loop over that range does not run.
  first = 0;
  offset = 0;
  // Regions count from 1 here, but the range tables start at 0.
  const int lowest = e.mutation_ranges.lowest_group[at(region - 1)];
  const int highest = e.mutation_ranges.highest_group[at(region - 1)];
  if (lowest < 1 || highest < lowest) return;
  const int start = list.length + 1;
  const Vector3 from = leadPosition(e, g);
  // Starting no lower than g records each pair once, under its lower group number.
  for (int j = std::max(lowest, g); j <= highest; ++j) {
    if (!listed(reach, g, j, squaredSeparation(e, from, j))) continue;
    // Tested before the length grows, so exactly the maximum number of entries fits and one more
    // stops the run.
    if (list.length == kMaxNeighbourEntries) fatalWith(e, kFullListStop);
    list.list[at(++list.length)] = j;
  }
  first = start;
  offset = list.length - start;
}

// The method of lights works along the cell edges: there the cell repeats
// along each axis on its own.
Vector3 toCellAxes(const PeriodicBox& box, const Vector3& r) { return toCellAxes(box, shapeOf(box), r); }
Vector3 fromCellAxes(const PeriodicBox& box, const Vector3& r) { return fromCellAxes(box, shapeOf(box), r); }

// A coordinate that cannot be wrapped stops the run here, before it could upset the sort.
void wrapInto(Engine& e, Vector3& r, const Vector3& edge, const Vector3& half) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (!wrapIntoEdge(r[i], edge[i], half[i])) fatalWith(e, kNonFiniteStop);
  }
}

void refuseUnsuitableCell(Engine& e) {
  const PeriodicBox& box = e.periodic_box;
  if (box.use_replica != 0) {
    for (std::size_t i = 0; i < 3; ++i) {
      // Half of the replicated edge may equal the box length but not exceed it: 20 passes for a
      // box length of 20, 21 stops.
      if (e.replica_cells.half_edge[i] > box.length[i]) fatalWith(e, kTooFarStop);
    }
  }
  if (box.use_box != 0 && box.octahedron != 0) fatalWith(e, kOctahedronStop);
}

// Point numbers start at 1, so each array has one unused slot in front.
void resize(LightsWork& work, int count) {
  const auto size = at(count + 1);
  work.count = count;
  work.x.assign(size, 0.0);
  work.y.assign(size, 0.0);
  work.z.assign(size, 0.0);
  for (LightsAxis& axis : work.axis) {
    axis.sorted.assign(size, 0.0);
    axis.order.assign(size, 0);
    axis.rank.assign(size, 0);
    axis.first.assign(size, 0);
    axis.last.assign(size, 0);
  }
}

void store(LightsWork& work, const PeriodicBox& box, int point, const Vector3& along_edges) {
  const auto p = at(point);
  // Until the sort, this array is indexed by point number; afterwards by position along the axis.
  // The Cartesian coordinates stored below stay indexed by point.
  for (std::size_t i = 0; i < 3; ++i) work.axis[i].sorted[p] = along_edges[i];
  const Vector3 r = fromCellAxes(box, along_edges);
  work.x[p] = r[0];
  work.y[p] = r[1];
  work.z[p] = r[2];
}

// The points in the cell and each replica's copy, by their coordinates along
// the cell edges; the sort comes later.
void placePoints(Engine& e, LightsWork& work, int n, std::span<const double> x, std::span<const double> y,
                 std::span<const double> z) {
  const PeriodicBox& box = e.periodic_box;
  const ReplicaCells& cells = e.replica_cells;
  const int copies = box.use_replica != 0 ? cells.count : 0;
  for (int i = 1; i <= n; ++i) {
    Vector3 r = toCellAxes(box, {x[at(i)], y[at(i)], z[at(i)]});
    // The point is brought into the unit cell first, so that the copies are offset from its
    // wrapped position.
    if (box.use_image != 0) wrapInto(e, r, box.length, box.half_length);
    store(work, box, i, r);
    for (int k = 1; k <= copies; ++k) {
      Vector3 copy = r;
      // Offsets count whole box lengths. The copy is then wrapped into the larger replicated cell,
      // not the unit cell.
      for (std::size_t a = 0; a < 3; ++a) copy[a] += cells.offset[at(k)][a] * box.length[a];
      wrapInto(e, copy, cells.edge, cells.half_edge);
      // Copy k of point i gets number i + k n: with 100 points, the second copy of point 7 is 207.
      // The remainder by n leads back to the original, which the ordering of equal runs relies on.
      store(work, box, i + k * n, copy);
    }
  }
}

// Equal coordinates keep the copies of one point together.
void orderEqualRuns(LightsAxis& axis, int count, int n) {
  int start = 1;
  while (start <= count) {
    int end = start;
    while (end < count && axis.sorted[at(end + 1)] == axis.sorted[at(start)]) ++end;
    // Only the point numbers are rearranged. The coordinates in the run are equal, so both arrays
    // stay in step.
    if (end > start) sort_ints_mod(std::span<int>(axis.order).subspan(at(start), at(end - start + 1)), n);
    start = end + 1;
  }
}

void sortAxis(LightsAxis& axis, int count, int n, bool replicated) {
  const auto points = at(count);
  sort_reals_keyed(std::span<double>(axis.sorted).subspan(1, points), std::span<int>(axis.order).subspan(1, points));
  if (replicated) orderEqualRuns(axis, count, n);
  // The inverse of the order: if point 7 stands at position 3, its rank is 3. This must follow the
  // reordering of equal runs, or ranks would name old positions.
  for (int s = 1; s <= count; ++s) axis.rank[at(axis.order[at(s)])] = s;
}

// How far apart along the cell edges two points within the cutoff can lie.
Vector3 halfWidths(const Engine& e) {
  // Uses whatever cutoff the taper coefficients hold at the call, so the caller must select its
  // term's cutoff beforehand.
  const double off = e.taper_coefficients.off;
  const PeriodicBox& box = e.periodic_box;
  if (box.use_image == 0) return {off, off, off};
  Vector3 reach{off, off, off};
  const CellShape shape = shapeOf(box);
  if (shape == CellShape::monoclinic || shape == CellShape::triclinic) {
    // In an oblique cell an edge coordinate can differ by more than the cutoff, so the bounds are
    // worked out from z to y to x. With cutoff 9, only gamma oblique at 60 degrees and gamma_term
    // 1, z gets 9, y 9 / 0.866 = 10.39 and x 9 + 0.5 * 10.39 = 14.20.
    reach[2] = off / box.gamma_term;
    reach[1] = (off + std::abs(box.beta_term) * reach[2]) / box.gamma_sin;
    reach[0] = off + std::abs(box.gamma_cos) * reach[1] + std::abs(box.beta_cos) * reach[2];
  }
  // Nearest images differ by at most half an edge, so a wider window would add nothing.
  for (std::size_t i = 0; i < 3; ++i) reach[i] = std::min(reach[i], e.replica_cells.half_edge[i]);
  return reach;
}

// Windows in one sweep: the end of each window never moves back.
void findWindows(LightsAxis& axis, int count) {
  const auto coordinate = [&axis, count](int t) {
    // Positions beyond count stand for the same points one period further on, so a window can run
    // past the end of the cell.
    return t <= count ? axis.sorted[at(t)] : axis.sorted[at(t - count)] + axis.period;
  };
  const bool periodic = axis.period > 0.0;
  int last = 1;
  for (int s = 1; s <= count; ++s) {
    const double from = axis.sorted[at(s)];
    // Example with period 10, half width 3 and points at 1, 5 and 9: the third may look up to
    // position 5. Position 4 is the first point at 11, 2 away, and is taken; position 5 lies at 15
    // and is not. Its window is 4 to 4.
    const int limit = periodic ? s + count - 1 : count;  // never round to the point itself
    // Keeps the end from falling behind the point. With no neighbour the window is s + 1 to s,
    // which is empty.
    last = std::max(last, s);
    while (last < limit && coordinate(last + 1) - from <= axis.half_width) ++last;
    const int point = axis.order[at(s)];
    axis.first[at(point)] = s + 1;
    axis.last[at(point)] = last;
  }
}

}  // namespace

void makenlist(Engine& e) {
  if (e.periodic_box.use_image == 0) fatalWith(e, kNeedsImageStop);
  const ListReach reach = listReach(e);
  // Discards the old list; the group loop then refills it from the start, with each group's three
  // regions one after another.
  e.neighbour_list.length = 0;
  for (int g = 1; g <= e.atom_groups.count; ++g) {
    for (int region = 1; region <= kRegions; ++region) listRegion(e, reach, g, region);
  }
}

LightsWork lights(Engine& e, int n, std::span<const double> x, std::span<const double> y,
                  std::span<const double> z) {
  refuseUnsuitableCell(e);
  const PeriodicBox& box = e.periodic_box;
  const bool replicated = box.use_replica != 0;
  // The replica count leaves out the original cell, so 7 replicas of 100 points make 800.
  const int count = n * (1 + (replicated ? e.replica_cells.count : 0));
  LightsWork work;
  resize(work, count);
  placePoints(e, work, n, x, y, z);
  const Vector3 reach = halfWidths(e);
  for (std::size_t i = 0; i < 3; ++i) {
    LightsAxis& axis = work.axis[i];
    axis.half_width = reach[i];
    // The period comes from the replica cells even when no replicas are in use, so their edges
    // must be current then too. A period of 0 turns wrapping off in the window search.
    axis.period = box.use_image != 0 ? e.replica_cells.edge[i] : 0.0;
    sortAxis(axis, count, n, replicated);
    findWindows(axis, count);
  }
  return work;
}

}  // namespace vlt::engine
