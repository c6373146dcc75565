/*
 * Rebuilds the x, y and z face values of one grid level from a list of boundary entries, and
 * derives the six-face sum at the interior nodes. A node p stores the faces on its plus sides, so
 * its minus faces are found at p - 1, p - nx and p - plane. refill_face_maps works in a fixed
 * order: entries write their faces, zero faces at entry nodes borrow from neighbours, and
 * remaining zeros are filled node by node. operator_diagonal reads the finished maps, so it has to
 * run again after a refill.
 */
#include <cstdint>

#include "toolkit/electrostatics/solver/dielectric_face_maps.h"
#include "toolkit/foundation/numerics/grid_indices.h"

namespace {

bool has_faces(const level_face_maps& maps) { return maps.x != nullptr && maps.y != nullptr && maps.z != nullptr; }

// A boundary entry names an interior node; one that does not is skipped, as
// its neighbours would fall off the grid.
bool interior(const plain_grid& grid, int i, int j, int k) {
  return i >= 1 && i <= grid.nx - 2 && j >= 1 && j <= grid.ny - 2 && k >= 1 && k <= grid.nz - 2;
}

void rebuild_entry_faces(const level_face_maps& maps, std::int64_t p, std::int64_t nx, std::int64_t plane,
                         const boundary_entry& entry) {
  // The double constant differs from the single-precision 1/6 the
  // entries were normalised with; the face values depend on it.
  const double sixth = 0.1666666;
  // Undoes the normalisation weight = face / diagonal - 1/6: with a diagonal of 320, a weight of
  // 0.0833 gives (0.0833 + 0.1667) * 320, about 80.
  const double diagonal = entry.diagonal;
  const auto face = [&](int slot) { return static_cast<float>((entry.weights[slot] + sixth) * diagonal); };
  maps.x[p] = face(kFaceXPlus);
  maps.y[p] = face(kFaceYPlus);
  maps.z[p] = face(kFaceZPlus);
  // These faces are stored at the lower neighbours. Where two adjacent nodes are both entries they
  // write the same face, and the later one in the list wins.
  maps.x[p - 1] = face(kFaceXMinus);
  maps.y[p - nx] = face(kFaceYMinus);
  maps.z[p - plane] = face(kFaceZMinus);
}

void borrow_entry_faces(const level_face_maps& maps, std::int64_t p, std::int64_t nx, std::int64_t plane) {
  // An interior node never has i = 0, so x borrows only from below.
  if (maps.x[p] == 0.0F) maps.x[p] = maps.x[p - 1];
  if (maps.y[p] == 0.0F) maps.y[p] = maps.y[p - nx];
  if (maps.y[p] == 0.0F) maps.y[p] = maps.y[p + nx];
  if (maps.z[p] == 0.0F) maps.z[p] = maps.z[p - plane];
  if (maps.z[p] == 0.0F) maps.z[p] = maps.z[p + plane];
}

void fill_zero_faces(float& x, float& y, float& z, float fill) {
  // One bit per zero face: with x = 0, y = 80 and z = 2 the mask is 1, and x takes 80 from y, not
  // 2 from z.
  const int zeros = (x == 0.0F ? 1 : 0) | (y == 0.0F ? 2 : 0) | (z == 0.0F ? 4 : 0);
  switch (zeros) {
    case 1: x = y; break;
    case 2: y = x; break;
    case 3: x = z; y = z; break;
    case 4: z = x; break;
    case 5: x = y; z = y; break;
    case 6: y = x; z = x; break;
    case 7: x = y = z = fill; break;
    default: break;
  }
}

}  // namespace

void operator_diagonal(level_face_maps maps, plain_grid grid) {
  if (!has_faces(maps) || maps.diagonal == nullptr || maps.inverse_diagonal == nullptr) return;
  const std::int64_t nx = grid.nx;
  const std::int64_t plane = nx * grid.ny;
  for (std::int64_t k = 1; k <= grid.nz - 2; ++k)
    for (std::int64_t j = 1; j <= grid.ny - 2; ++j)
      for (std::int64_t i = 1; i <= nx - 2; ++i) {
        const std::int64_t p = i + nx * j + plane * k;
        const float diagonal =
            maps.x[p] + maps.y[p] + maps.z[p] + maps.x[p - 1] + maps.y[p - nx] + maps.z[p - plane];
        maps.diagonal[p] = diagonal;
        maps.inverse_diagonal[p] = 1.0F / diagonal;
      }
}

void refill_face_maps(plain_grid grid, level_face_maps maps, dielectric_boundary_list list, float fill) {
  if (!has_faces(maps) || grid.nx < 1 || grid.ny < 1) return;
  const std::int64_t nx = grid.nx;
  const std::int64_t plane = nx * grid.ny;
  const std::int64_t nodes = plane * grid.nz;
  const int count = list.entries == nullptr ? 0 : list.count;
  const auto for_each_interior_entry = [&](auto action) {
    for (int e = 0; e < count; ++e) {
      const int index = list.entries[e].index;
      int i = 0;
      int j = 0;
      int k = 0;
      if (index < 0 || index >= nodes) continue;
      grid_index_to_xyz(index, grid.nx, grid.ny, &i, &j, &k, 0);
      if (interior(grid, i, j, k)) action(list.entries[e], static_cast<std::int64_t>(index));
    }
  };
  for_each_interior_entry(
      [&](const boundary_entry& entry, std::int64_t p) { rebuild_entry_faces(maps, p, nx, plane, entry); });
  // A pass of its own, so that borrowing sees the rebuilt faces of all entries, whatever the list
  // order.
  for_each_interior_entry([&](const boundary_entry&, std::int64_t p) { borrow_entry_faces(maps, p, nx, plane); });
  // The last layer on each axis is left alone; the six faces of an interior node are stored at
  // nodes with indices 0 to n - 2.
  for (std::int64_t k = 0; k <= grid.nz - 2; ++k)
    for (std::int64_t j = 0; j <= grid.ny - 2; ++j)
      for (std::int64_t i = 0; i <= nx - 2; ++i) {
        const std::int64_t p = i + nx * j + plane * k;
        fill_zero_faces(maps.x[p], maps.y[p], maps.z[p], fill);
      }
}
