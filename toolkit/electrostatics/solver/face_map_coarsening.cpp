#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/electrostatics/solver/dielectric_face_maps.h"

namespace {

struct Size3 {
  std::int64_t n[3] = {0, 0, 0};
  std::int64_t index(std::int64_t i, std::int64_t j, std::int64_t k) const { return i + n[0] * (j + n[1] * k); }
  std::int64_t nodes() const { return n[0] * n[1] * n[2]; }
};

float harmonic_mean(float a, float b) {
  const float sum = a + b;
  return sum == 0.0F ? 0.0F : 2.0F * a * b / sum;  // two zero faces stay 0
}

// A coarse face spans two fine faces along its axis and, across it, the
// 3 x 3 fine lines through the fine node and its neighbours (weights 1/4,
// 1/2, 1/4 per axis; the side lines are shared with the next coarse faces).
// Along a line the two faces are in series (harmonic mean), the lines carry
// the flux side by side (weighted mean). The single line through the fine
// node alone lets one line of solute across a solvent face, or of solvent
// across a solute face, decide the whole coarse face: at a sharp surface the
// coarse operator then misses the fine one by up to the dielectric ratio and
// the coarse correction overshoots. Lines off the grid (faces within its
// outer planes only) are left out and the weights renormalised.
float area_weighted_face(const float* fine_map, std::int64_t f, std::int64_t along, const std::int64_t across[2],
                         const std::int64_t position[2], const std::int64_t extent[2]) {
  double sum = 0.0;
  double weights = 0.0;
  for (int du = -1; du <= 1; ++du) {
    if (position[0] + du < 0 || position[0] + du >= extent[0]) continue;
    for (int dv = -1; dv <= 1; ++dv) {
      if (position[1] + dv < 0 || position[1] + dv >= extent[1]) continue;
      const double w = (du == 0 ? 2.0 : 1.0) * (dv == 0 ? 2.0 : 1.0);
      const std::int64_t line = f + du * across[0] + dv * across[1];
      sum += w * harmonic_mean(fine_map[line], fine_map[line + along]);
      weights += w;
    }
  }
  return static_cast<float>(sum / weights);
}

// The coarse face combines the two fine faces (or injects the fine node)
// lying along it, or, for type 3, the fine faces over its whole area.
void combine_faces(const level_face_maps& fine, const level_face_maps& coarse, const plain_grid& fine_grid,
                   const Size3& c, int type) {
  const std::int64_t nx = fine_grid.nx;
  const std::int64_t plane = nx * fine_grid.ny;
  const std::int64_t steps[3] = {1, nx, plane};
  const std::int64_t fine_extent[3] = {fine_grid.nx, fine_grid.ny, fine_grid.nz};
  const float* fine_maps[3] = {fine.x, fine.y, fine.z};
  float* coarse_maps[3] = {coarse.x, coarse.y, coarse.z};
  for (std::int64_t k = 0; k <= c.n[2] - 2; ++k)
    for (std::int64_t j = 0; j <= c.n[1] - 2; ++j)
      for (std::int64_t i = 0; i <= c.n[0] - 2; ++i) {
        const std::int64_t f = 2 * i + nx * 2 * j + plane * 2 * k;
        const std::int64_t p = c.index(i, j, k);
        const std::int64_t fine_index[3] = {2 * i, 2 * j, 2 * k};
        for (int axis = 0; axis < 3; ++axis) {
          const std::int64_t next = f + steps[axis];
          if (type == 3) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const std::int64_t across[2] = {steps[u], steps[v]};
            const std::int64_t position[2] = {fine_index[u], fine_index[v]};
            const std::int64_t extent[2] = {fine_extent[u], fine_extent[v]};
            coarse_maps[axis][p] = area_weighted_face(fine_maps[axis], f, steps[axis], across, position, extent);
          } else if (type == 0) {
            coarse_maps[axis][p] = fine_grid.values[next];
          } else if (type == 1) {
            coarse_maps[axis][p] = (fine_maps[axis][f] + fine_maps[axis][next]) / 2.0F;
          } else {
            coarse_maps[axis][p] = harmonic_mean(fine_maps[axis][f], fine_maps[axis][next]);
          }
        }
      }
}

// One map's planes normal to its axis: u and v are the in-plane axes (u
// first), w the axis along which the planes are stacked.
struct PlaneWalk {
  int u = 0;
  int v = 1;
  int w = 2;
};

std::int64_t at(const Size3& c, const PlaneWalk& walk, std::int64_t a, std::int64_t b, std::int64_t plane) {
  std::int64_t ijk[3];
  ijk[walk.u] = a;
  ijk[walk.v] = b;
  ijk[walk.w] = plane;
  return c.index(ijk[0], ijk[1], ijk[2]);
}

// 3x3 box mean over 2 <= a <= N-3, 2 <= b <= N-3 of each plane from 0 to
// last_plane: three-point sums along u, then three of those along v.
void box_mean(float* map, const Size3& c, const PlaneWalk& walk, std::int64_t last_plane) {
  const std::int64_t nu = c.n[walk.u];
  const std::int64_t nv = c.n[walk.v];
  if (nu < 5 || nv < 5) return;
  std::vector<float> row_sums(static_cast<std::size_t>(nu * nv), 0.0F);
  std::vector<float> means(static_cast<std::size_t>(nu * nv), 0.0F);
  for (std::int64_t plane = 0; plane <= last_plane; ++plane) {
    for (std::int64_t b = 1; b <= nv - 2; ++b)
      for (std::int64_t a = 2; a <= nu - 3; ++a)
        row_sums[static_cast<std::size_t>(a + nu * b)] =
            map[at(c, walk, a - 1, b, plane)] + map[at(c, walk, a, b, plane)] + map[at(c, walk, a + 1, b, plane)];
    for (std::int64_t b = 2; b <= nv - 3; ++b)
      for (std::int64_t a = 2; a <= nu - 3; ++a) {
        const auto s = [&](std::int64_t bb) { return row_sums[static_cast<std::size_t>(a + nu * bb)]; };
        means[static_cast<std::size_t>(a + nu * b)] = (s(b - 1) + s(b) + s(b + 1)) * (1.0F / 9.0F);
      }
    for (std::int64_t b = 2; b <= nv - 3; ++b)
      for (std::int64_t a = 2; a <= nu - 3; ++a) map[at(c, walk, a, b, plane)] = means[static_cast<std::size_t>(a + nu * b)];
  }
}

struct StencilWeights {
  float centre = 0.0F;
  float edge = 0.0F;
  float diagonal = 0.0F;
};

StencilWeights stencil_weights(int smoothing) {
  switch (smoothing) {
    case 2: return {1.0F / 9.0F, 1.0F / 9.0F, 1.0F / 9.0F};
    case 3: return {0.2F, 0.2F, 0.0F};
    case 4: return {0.5F, 0.125F, 0.0F};
    default: return {0.25F, 0.125F, 0.0625F};
  }
}

// The in-plane stencil at every node whose three indices lie in 2..N-3;
// each plane is computed from its old values and then copied back.
void plane_stencil(float* map, const Size3& c, const PlaneWalk& walk, const StencilWeights& weights) {
  const std::int64_t nu = c.n[walk.u];
  const std::int64_t nv = c.n[walk.v];
  const std::int64_t nw = c.n[walk.w];
  if (nu < 5 || nv < 5 || nw < 5) return;
  std::vector<float> work(static_cast<std::size_t>(nu * nv), 0.0F);
  for (std::int64_t plane = 2; plane <= nw - 3; ++plane) {
    const auto v = [&](std::int64_t a, std::int64_t b) { return map[at(c, walk, a, b, plane)]; };
    for (std::int64_t b = 2; b <= nv - 3; ++b)
      for (std::int64_t a = 2; a <= nu - 3; ++a) {
        const float edges = v(a - 1, b) + v(a + 1, b) + v(a, b - 1) + v(a, b + 1);
        const float corners = v(a - 1, b - 1) + v(a + 1, b - 1) + v(a - 1, b + 1) + v(a + 1, b + 1);
        work[static_cast<std::size_t>(a + nu * b)] =
            weights.centre * v(a, b) + weights.edge * edges + weights.diagonal * corners;
      }
    for (std::int64_t b = 2; b <= nv - 3; ++b)
      for (std::int64_t a = 2; a <= nu - 3; ++a) map[at(c, walk, a, b, plane)] = work[static_cast<std::size_t>(a + nu * b)];
  }
}

void zero_last_plane(float* values, const Size3& c) {
  if (values == nullptr || c.n[2] < 1) return;
  const std::int64_t plane = c.n[0] * c.n[1];
  std::fill(values + plane * (c.n[2] - 1), values + plane * c.n[2], 0.0F);
}

void smooth(const level_face_maps& coarse, const Size3& c, int smoothing) {
  const PlaneWalk x_walk{1, 2, 0};
  const PlaneWalk y_walk{0, 2, 1};
  const PlaneWalk z_walk{0, 1, 2};
  box_mean(coarse.z, c, z_walk, c.n[2] - 2);
  box_mean(coarse.y, c, y_walk, c.n[1] - 2);
  box_mean(coarse.x, c, x_walk, c.n[0] - 3);
  if (smoothing > 5) return;
  const StencilWeights weights = stencil_weights(smoothing);
  plane_stencil(coarse.x, c, x_walk, weights);
  plane_stencil(coarse.y, c, y_walk, weights);
  plane_stencil(coarse.z, c, z_walk, weights);
  // The last plane served as the work buffer; the solver expects it 0.
  for (float* values : {coarse.x, coarse.y, coarse.z, coarse.inverse_diagonal, coarse.diagonal})
    zero_last_plane(values, c);
}

}  // namespace

void coarsen_dielectric_maps(int /*handle*/, level_face_maps fine, level_face_maps coarse, plain_grid fine_grid,
                             int type, int smoothing) {
  if (type < 0 || type > 3) return;
  if (coarse.x == nullptr || coarse.y == nullptr || coarse.z == nullptr) return;
  if (type == 0 ? fine_grid.values == nullptr : (fine.x == nullptr || fine.y == nullptr || fine.z == nullptr)) return;
  if (fine_grid.nx < 1 || fine_grid.ny < 1 || fine_grid.nz < 1) return;
  Size3 c;
  c.n[0] = (fine_grid.nx + 1) / 2;
  c.n[1] = (fine_grid.ny + 1) / 2;
  c.n[2] = (fine_grid.nz + 1) / 2;
  combine_faces(fine, coarse, fine_grid, c, type);
  if (smoothing > 1) smooth(coarse, c, smoothing);
}
