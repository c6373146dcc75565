// Restriction and prolongation between a grid and the next coarser one. The
// fine node under coarse node (I, J, K) is (2I, 2J, 2K); its face, edge and
// corner neighbours have the other colour, itself and its edge neighbours
// the same one, so each part touches one colour of the fine grid only.

#include "toolkit/electrostatics/multigrid_transfers.h"

#include <cstddef>

#include "toolkit/foundation/printer.h"

namespace {

struct Offsets {
  std::ptrdiff_t face[6];
  std::ptrdiff_t edge[12];
  std::ptrdiff_t corner[8];
};

Offsets neighbour_offsets(std::ptrdiff_t nx, std::ptrdiff_t plane) {
  return Offsets{
      {1, -1, nx, -nx, plane, -plane},
      {nx - 1, -(nx - 1), nx + 1, -(nx + 1), plane - 1, -(plane - 1), plane + 1, -(plane + 1), plane - nx,
       -(plane - nx), plane + nx, -(plane + nx)},
      {plane + nx + 1, -(plane + nx + 1), plane + nx - 1, -(plane + nx - 1), plane - nx + 1, -(plane - nx + 1),
       plane - nx - 1, -(plane - nx - 1)},
  };
}

// The coarse dimensions must be the fine ones halved; the first mismatch is
// printed with the expected and the given count.
bool coarse_dimensions_match(const plain_grid& fine, const plain_grid& coarse, const char* routine) {
  const int expected[3] = {(fine.nx - 1) / 2 + 1, (fine.ny - 1) / 2 + 1, (fine.nz - 1) / 2 + 1};
  const int given[3] = {coarse.nx, coarse.ny, coarse.nz};
  const char* axes[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    if (expected[axis] == given[axis]) continue;
    vq_printf(0, "wrong %s dimensioned grids for %s routine: %d vs %d\n", axes[axis], routine, expected[axis],
              given[axis]);
    return false;
  }
  return true;
}

// Calls visit(P, p) for every coarse interior node P, in index order, with p
// the fine node under it.
template <class Visit>
void walk_coarse_interior(const plain_grid& fine, const plain_grid& coarse, Visit&& visit) {
  const std::ptrdiff_t fine_nx = fine.nx;
  const std::ptrdiff_t fine_plane = fine_nx * fine.ny;
  const std::ptrdiff_t nx = coarse.nx;
  const std::ptrdiff_t plane = nx * coarse.ny;
  for (std::ptrdiff_t k = 1; k <= std::ptrdiff_t{coarse.nz} - 2; ++k)
    for (std::ptrdiff_t j = 1; j <= std::ptrdiff_t{coarse.ny} - 2; ++j)
      for (std::ptrdiff_t i = 1; i <= nx - 2; ++i)
        visit(i + nx * j + plane * k, 2 * i + fine_nx * 2 * j + fine_plane * 2 * k);
}

bool usable(const plain_grid& fine, const plain_grid& coarse, int part, const char* routine) {
  if (!coarse_dimensions_match(fine, coarse, routine)) return false;
  return (part == 0 || part == 1) && fine.values != nullptr && coarse.values != nullptr;
}

}  // namespace

void restrict_grid(plain_grid fine, plain_grid coarse, int part) {
  if (!usable(fine, coarse, part, "restrict")) return;
  const Offsets offsets = neighbour_offsets(fine.nx, std::ptrdiff_t{fine.nx} * fine.ny);
  const float* f = fine.values;
  float* g = coarse.values;
  if (part == 0) {
    walk_coarse_interior(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
      float edges = 0.0F;
      for (const std::ptrdiff_t offset : offsets.edge) edges += f[p + offset];
      g[P] = 0.5F * f[p] + 0.125F * edges;
    });
    return;
  }
  walk_coarse_interior(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
    float faces = 0.0F;
    for (const std::ptrdiff_t offset : offsets.face) faces += f[p + offset];
    float corners = 0.0F;
    for (const std::ptrdiff_t offset : offsets.corner) corners += f[p + offset];
    g[P] = 0.25F * faces + 0.0625F * corners;
  });
}

void prolongate_grid(plain_grid fine, plain_grid coarse, int part) {
  if (!usable(fine, coarse, part, "prolongate")) return;
  const Offsets offsets = neighbour_offsets(fine.nx, std::ptrdiff_t{fine.nx} * fine.ny);
  float* f = fine.values;
  float* g = coarse.values;
  if (part == 0) {
    walk_coarse_interior(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
      const float c = g[P];
      f[p] += c;
      g[P] = c * 0.25F;
      for (const std::ptrdiff_t offset : offsets.edge) f[p + offset] += g[P];
    });
    return;
  }
  walk_coarse_interior(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
    const float c = g[P];
    g[P] = c * 0.5F;
    for (const std::ptrdiff_t offset : offsets.face) f[p + offset] += g[P];
    g[P] = c * 0.125F;
    for (const std::ptrdiff_t offset : offsets.corner) f[p + offset] += g[P];
  });
}
