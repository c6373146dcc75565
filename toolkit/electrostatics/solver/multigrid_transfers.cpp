// Restriction and prolongation between a grid and the next coarser one. The
// fine node under coarse node (I, J, K) is (2I, 2J, 2K); its face, edge and
// corner neighbours have the other colour, itself and its edge neighbours
// the same one, so each part touches one colour of the fine grid only. Both
// transfers run in blocks of coarse planes (plane_tasks.h) with the bits of
// the serial loops.

#include "toolkit/electrostatics/solver/multigrid_transfers.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include "toolkit/electrostatics/solver/plane_tasks.h"
#include "toolkit/foundation/objects/printer.h"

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

// Calls visit(P, p) for every coarse interior node P of planes [first, end),
// in index order, with p the fine node under it.
template <class Visit>
void walk_coarse_planes(const plain_grid& fine, const plain_grid& coarse, std::ptrdiff_t first, std::ptrdiff_t end,
                        Visit&& visit) {
  const std::ptrdiff_t fine_nx = fine.nx;
  const std::ptrdiff_t fine_plane = fine_nx * fine.ny;
  const std::ptrdiff_t nx = coarse.nx;
  const std::ptrdiff_t plane = nx * coarse.ny;
  for (std::ptrdiff_t k = first; k < end; ++k)
    for (std::ptrdiff_t j = 1; j <= std::ptrdiff_t{coarse.ny} - 2; ++j)
      for (std::ptrdiff_t i = 1; i <= nx - 2; ++i)
        visit(i + nx * j + plane * k, 2 * i + fine_nx * 2 * j + fine_plane * 2 * k);
}

// walk_coarse_planes over the coarse interior, one plane block per task.
template <class Visit>
void walk_coarse_in_tasks(const plain_grid& fine, const plain_grid& coarse, const Visit& visit) {
  const std::ptrdiff_t plane = std::ptrdiff_t{coarse.nx} * coarse.ny;
  vlt::toolkit::for_plane_blocks(1, std::ptrdiff_t{coarse.nz} - 1, plane,
                                 [&](std::ptrdiff_t first, std::ptrdiff_t end) {
                                   walk_coarse_planes(fine, coarse, first, end, visit);
                                 });
}

// Offsets into the fine plane below the node under a coarse node, and the
// others (its own plane and the one above), each in the order of the list.
struct SplitOffsets {
  std::vector<std::ptrdiff_t> below;
  std::vector<std::ptrdiff_t> rest;
};

// An offset's plane step is -1, 0 or +1, and its row part stays within
// nx + 1 < plane / 2 of it, so the sign against half a plane tells.
SplitOffsets split_by_plane(const std::ptrdiff_t* offsets, std::size_t count, std::ptrdiff_t plane) {
  SplitOffsets split;
  for (std::size_t n = 0; n < count; ++n) {
    (offsets[n] < -plane / 2 ? split.below : split.rest).push_back(offsets[n]);
  }
  return split;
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
    walk_coarse_in_tasks(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
      float edges = 0.0F;
      for (const std::ptrdiff_t offset : offsets.edge) edges += f[p + offset];
      g[P] = 0.5F * f[p] + 0.125F * edges;
    });
    return;
  }
  walk_coarse_in_tasks(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
    float faces = 0.0F;
    for (const std::ptrdiff_t offset : offsets.face) faces += f[p + offset];
    float corners = 0.0F;
    for (const std::ptrdiff_t offset : offsets.corner) corners += f[p + offset];
    g[P] = 0.25F * faces + 0.0625F * corners;
  });
}

// Coarse plane K adds into fine planes 2K - 1, 2K and 2K + 1, so neighbouring
// coarse planes share a fine plane, which must see K's additions before
// K + 1's. Every coarse plane first adds into its own fine plane and the one
// above, then, in a second pass, into the one below: within a pass no two
// coarse planes touch the same fine plane, and every fine node receives its
// additions in the serial order. The coarse values are scaled only in the
// second pass, which still needs them as they came.
void prolongate_grid(plain_grid fine, plain_grid coarse, int part) {
  if (!usable(fine, coarse, part, "prolongate")) return;
  const std::ptrdiff_t fine_plane = std::ptrdiff_t{fine.nx} * fine.ny;
  const Offsets offsets = neighbour_offsets(fine.nx, fine_plane);
  float* f = fine.values;
  float* g = coarse.values;
  if (part == 0) {
    const SplitOffsets edges = split_by_plane(offsets.edge, std::size(offsets.edge), fine_plane);
    walk_coarse_in_tasks(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
      const float c = g[P];
      f[p] += c;
      const float quarter = c * 0.25F;
      for (const std::ptrdiff_t offset : edges.rest) f[p + offset] += quarter;
    });
    walk_coarse_in_tasks(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
      const float quarter = g[P] * 0.25F;
      for (const std::ptrdiff_t offset : edges.below) f[p + offset] += quarter;
      g[P] = quarter;
    });
    return;
  }
  const SplitOffsets faces = split_by_plane(offsets.face, std::size(offsets.face), fine_plane);
  const SplitOffsets corners = split_by_plane(offsets.corner, std::size(offsets.corner), fine_plane);
  walk_coarse_in_tasks(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
    const float c = g[P];
    const float half = c * 0.5F;
    for (const std::ptrdiff_t offset : faces.rest) f[p + offset] += half;
    const float eighth = c * 0.125F;
    for (const std::ptrdiff_t offset : corners.rest) f[p + offset] += eighth;
  });
  walk_coarse_in_tasks(fine, coarse, [&](std::ptrdiff_t P, std::ptrdiff_t p) {
    const float c = g[P];
    const float half = c * 0.5F;
    for (const std::ptrdiff_t offset : faces.below) f[p + offset] += half;
    const float eighth = c * 0.125F;
    for (const std::ptrdiff_t offset : corners.below) f[p + offset] += eighth;
    g[P] = eighth;
  });
}
