// Reading, spreading and marking grid values at atoms through the linear
// or quadratic stencil, kept to a band of nodes margin nodes in from the
// faces. One walk serves all three; they differ only in what they do with
// a node and its weight.

#include <algorithm>
#include <cstdint>

#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/interpolation/interpolation_stencils.h"

namespace vlt::toolkit {

namespace {

// The stencil offsets [begin, end) of one axis whose nodes lie in the band.
struct kept_range {
  int begin = 0;
  int end = 0;
};

// Clamping both ends to the stencil makes a stencil wholly outside the band come out empty, with
// begin equal to end. A three-node stencil starting at node 1 against a band of 2 to 7 gives [1,
// 3), which keeps nodes 2 and 3.
kept_range kept(const axis_stencil& stencil, std::int64_t band_low, std::int64_t band_high) {
  kept_range range;
  range.begin = static_cast<int>(std::clamp<std::int64_t>(band_low - stencil.first, 0, stencil.size));
  range.end = static_cast<int>(std::clamp<std::int64_t>(band_high - stencil.first + 1, 0, stencil.size));
  return range;
}

struct atom_walk {
  plain_grid grid;
  int margin = 0;
  int mode = kStencilLinear;
  double inverse = 0.0;  // index units per Angstrom
};

template <typename Visit>
void visit_range(const atom_walk& walk, const axis_stencil* s, const kept_range* r, Visit& visit) {
  const std::int64_t nx = walk.grid.nx;
  const std::int64_t ny = walk.grid.ny;
  for (int c = r[2].begin; c < r[2].end; ++c) {
    for (int b = r[1].begin; b < r[1].end; ++b) {
      const double wyz = s[1].weight[b] * s[2].weight[c];
      // Index of the row's node at x = 0, with x running fastest: on a 10 by 10 by nz grid node
      // (2, 3, 4) is 2 + 10 * (3 + 10 * 4) = 432. The 64-bit factors keep large grids from
      // overflowing.
      const std::int64_t row = nx * ((s[1].first + b) + ny * (s[2].first + c));
      for (int a = r[0].begin; a < r[0].end; ++a) visit(row + s[0].first + a, s[0].weight[a] * wyz);
    }
  }
}

// The whole stencil inside the band: fixed trip counts the compiler unrolls.
template <int N, typename Visit>
void visit_full(const atom_walk& walk, const axis_stencil* s, Visit& visit) {
  const std::int64_t nx = walk.grid.nx;
  const std::int64_t ny = walk.grid.ny;
  for (int c = 0; c < N; ++c) {
    for (int b = 0; b < N; ++b) {
      const double wyz = s[1].weight[b] * s[2].weight[c];
      const std::int64_t row = nx * ((s[1].first + b) + ny * (s[2].first + c)) + s[0].first;
      for (int a = 0; a < N; ++a) visit(row + a, s[0].weight[a] * wyz);
    }
  }
}

// Visits the kept stencil nodes of one atom; false when it is not accepted.
template <typename Visit>
bool visit_atom(const atom_walk& walk, const grid_axis* axes, const pdb_atom_record& atom, Visit& visit) {
  const double spacing = walk.grid.spacing;
  const double reach = walk.mode == kStencilLinear ? spacing : 1.5 * spacing;
  const double position[3] = {atom.x, atom.y, atom.z};
  axis_stencil stencils[3];
  kept_range ranges[3];
  bool full = true;
  for (int axis = 0; axis < 3; ++axis) {
    const grid_axis& a = axes[axis];
    // With margin 2, spacing 0.5 and the linear rule the inset is 0.5, one spacing short of the
    // band, because such an atom can still touch the band's first nodes. With margin 0 it is
    // negative, and atoms slightly outside the grid are accepted; the band then trims their
    // stencils.
    const double inset = walk.margin * spacing - reach;
    // Written as a negated conjunction so that a NaN coordinate is refused too.
    if (!(position[axis] > a.low + inset && position[axis] < a.high - inset)) return false;
    const double u = (position[axis] - a.low) * walk.inverse;
    stencils[axis] = walk.mode == kStencilLinear ? free_linear_stencil(u, a.count) : free_quadratic_stencil(u, a.count);
    // A negative margin would widen the band past the faces: the band never
    // leaves the grid.
    const std::int64_t band_low = std::max<std::int64_t>(walk.margin, 0);
    const std::int64_t band_high = std::min<std::int64_t>(a.count - 1 - walk.margin, a.count - 1);
    ranges[axis] = kept(stencils[axis], band_low, band_high);
    // One empty axis leaves no node to visit. The atom still counts as accepted, hence true.
    if (ranges[axis].begin >= ranges[axis].end) return true;
    full = full && ranges[axis].begin == 0 && ranges[axis].end == stencils[axis].size;
  }
  // The three branches apply the same weights to the kept nodes; the fixed-size walk is only
  // correct when nothing was trimmed, since it does no band check.
  if (!full) {
    visit_range(walk, stencils, ranges, visit);
  } else if (walk.mode == kStencilLinear) {
    visit_full<2>(walk, stencils, visit);
  } else {
    visit_full<3>(walk, stencils, visit);
  }
  return true;
}

template <typename PerAtom>
void walk_atoms(const char* routine, const pdb_atom_record* atoms, int count, plain_grid grid, int margin, int mode,
                bool grid_inverse, PerAtom per_atom) {
  if (mode != kStencilLinear && mode != kStencilQuadratic) return;
  if (atoms == nullptr || count <= 0) return;
  if (!interpolation_grid_ok(grid, routine)) return;
  // The stored inverse and the double quotient can differ in the last digits, which may move an
  // atom lying on a cell boundary to a neighbouring stencil. Marking uses the stored one, reading
  // and spreading the quotient.
  atom_walk walk{grid, margin, mode, grid_inverse ? grid.inverse_spacing : 1.0 / static_cast<double>(grid.spacing)};
  const grid_axis axes[3] = {axis_of(grid, 0), axis_of(grid, 1), axis_of(grid, 2)};
  // per_atom receives the atom's index and a callable that runs its visitor over the stencil, so
  // it can set up before the walk, finish after it, or skip it.
  for (int n = 0; n < count; ++n) per_atom(n, [&](auto& visit) { visit_atom(walk, axes, atoms[n], visit); });
}

}  // namespace

}  // namespace vlt::toolkit

void grid_values_at_points(int /*handle*/, const pdb_atom_record* atoms, int count, float* values, plain_grid grid,
                           int margin, int mode) {
  if (values == nullptr) return;
  vlt::toolkit::walk_atoms("grid_values_at_points", atoms, count, grid, margin, mode, false,
                           [&](int n, auto walk_stencil) {
                             double sum = 0.0;
                             auto add = [&](std::int64_t node, double weight) { sum += weight * grid.values[node]; };
                             walk_stencil(add);
                             // Adds to the entry, so the caller must set values beforehand; a
                             // refused atom contributes 0. Weights cut off by the band are not
                             // made up for, so a reading near its edge is a partial sum.
                             values[n] += static_cast<float>(sum);
                           });
}

void grid_spread_points(int /*handle*/, const pdb_atom_record* atoms, int count, const float* values, plain_grid grid,
                        int margin, int mode) {
  if (values == nullptr) return;
  vlt::toolkit::walk_atoms("grid_spread_points", atoms, count, grid, margin, mode, false,
                           [&](int n, auto walk_stencil) {
                             const double value = values[n];
                             // A zero value would add nothing to its nodes, so the walk is
                             // skipped.
                             if (value == 0.0) return;
                             auto spread = [&](std::int64_t node, double weight) {
                               // Uses the same weights as the reading routine, in the opposite
                               // direction. Atoms sharing a node accumulate there, and the share
                               // of a trimmed node is lost, not handed to its neighbours.
                               grid.values[node] += static_cast<float>(value * weight);
                             };
                             walk_stencil(spread);
                           });
}

void grid_mark_points(int /*handle*/, const pdb_atom_record* atoms, int count, float value, plain_grid grid, int margin,
                      int mode) {
  vlt::toolkit::walk_atoms("grid_mark_points", atoms, count, grid, margin, mode, true, [&](int, auto walk_stencil) {
    // The weight is ignored: a kept node is overwritten even where its weight is 0. Since one
    // value serves the whole call, overlapping atoms give the same result in any order.
    auto mark = [&](std::int64_t node, double) { grid.values[node] = value; };
    walk_stencil(mark);
  });
}
