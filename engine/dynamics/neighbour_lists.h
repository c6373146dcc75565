#pragma once
// The group neighbour list of free-energy runs, and the method of lights.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace vlt::engine {

struct Engine;

// For every atom group and region, the groups of that region, from the
// group itself on, whose lead atoms lie within the neighbour-list cutoff.
void makenlist(Engine& e);

// One axis of the method of lights. Points and sorted positions count from
// 1 (element 0 unused). A window position above the point count stands for
// the position that many places earlier, one period further along the axis.
struct LightsAxis {
  std::vector<double> sorted;  // coordinates in ascending order, along the cell edges
  std::vector<int> order;      // the point at each sorted position
  std::vector<int> rank;       // the sorted position of each point
  std::vector<int> first;      // each point's window: the sorted positions
  std::vector<int> last;       // first..last that follow it within reach
  double half_width = 0;       // reach of a window along this axis
  double period = 0;           // 0 when the points are not periodic
};

// The points that lights orders: the given ones wrapped into the cell, then
// one copy of them for each cell replica.
struct LightsWork {
  int count = 0;
  std::vector<double> x, y, z;  // 1..count
  std::array<LightsAxis, 3> axis;
};

// Orders points 1..n of x, y, z (each span holds at least n + 1 elements)
// along each axis and finds each point's window within the cutoff of the
// current taper coefficients.
LightsWork lights(Engine& e, int n, std::span<const double> x, std::span<const double> y,
                  std::span<const double> z);

// Whether point q lies in point p's window along the axis.
inline bool inWindow(const LightsAxis& axis, int p, int q) {
  const int count = static_cast<int>(axis.rank.size()) - 1;
  const auto at = [](const std::vector<int>& v, int point) { return v[static_cast<std::size_t>(point)]; };
  const int from = at(axis.rank, p);
  const int to = at(axis.rank, q);
  const int last = at(axis.last, p);
  return (to > from && to <= last) || to + count <= last;
}

// Visits each pair of points that lie within each other's reach along all
// three axes once, as visit(p, q): the candidates of a pair loop, which then
// tests the distance itself.
template <typename Visit>
void forEachLightsPair(const LightsWork& work, Visit visit) {
  const LightsAxis& along_x = work.axis[0];
  const auto near = [](const LightsAxis& axis, int p, int q) { return inWindow(axis, p, q) || inWindow(axis, q, p); };
  for (int p = 1; p <= work.count; ++p) {
    const auto i = static_cast<std::size_t>(p);
    for (int t = along_x.first[i]; t <= along_x.last[i]; ++t) {
      const bool wrapped = t > work.count;
      const int q = along_x.order[static_cast<std::size_t>(wrapped ? t - work.count : t)];
      // Half a period apart, each lies in the other's window: q's own walk meets the pair.
      if (wrapped && inWindow(along_x, q, p)) continue;
      if (near(work.axis[1], p, q) && near(work.axis[2], p, q)) visit(p, q);
    }
  }
}

}  // namespace vlt::engine
