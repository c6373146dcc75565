/*
 * Finds the interior nodes where the face dielectrics change and stores them as normalised stencil
 * entries. The nodes come either from a scan of the whole interior or from a search that spreads
 * from one seed; both routes deliver an even and an odd vector in ascending order, which
 * install_list turns into entries and swaps into the record. A separate step reads a finished list
 * and records, for each x line of the grid, the span its boundary nodes cover. The maps hold only
 * plus faces, so a node's minus faces are read from its neighbours, and this limits the work to
 * interior nodes.
 */
#include "toolkit/electrostatics/solver/dielectric_boundary_lists.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/numerics/index_sorts.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace {

namespace tk = vlt::toolkit;

struct Dimensions {
  int nx = 0;
  int ny = 0;
  int nz = 0;
  std::int64_t plane() const { return std::int64_t{nx} * ny; }
  std::int64_t nodes() const { return plane() * nz; }
  // An interior node needs a neighbour on both sides along each axis, hence at least three nodes
  // per axis.
  bool has_interior() const { return nx >= 3 && ny >= 3 && nz >= 3; }
};

// Faces in the entry's order: x+, y+, z+, x-, y-, z-.
void read_faces(const level_face_maps& maps, const Dimensions& d, std::int64_t p, float faces[6]) {
  faces[kFaceXPlus] = maps.x[p];
  faces[kFaceYPlus] = maps.y[p];
  faces[kFaceZPlus] = maps.z[p];
  // The minus faces are the plus faces of the preceding neighbours. For a node on a low outer
  // plane these reads would land on another line or before the array, so p must be interior.
  faces[kFaceXMinus] = maps.x[p - 1];
  faces[kFaceYMinus] = maps.y[p - d.nx];
  faces[kFaceZMinus] = maps.z[p - d.plane()];
}

bool is_boundary_node(const level_face_maps& maps, const Dimensions& d, std::int64_t p) {
  float faces[6];
  read_faces(maps, d, p, faces);
  // The comparison is exact, and its negated form makes a NaN face count as a boundary.
  for (int f = 1; f < 6; ++f)
    if (!(faces[f] == faces[0])) return true;
  return false;
}

// Subtracting 1/6 leaves the deviation from a uniform node, whose weights would be about 0. Three
// faces of 2 and three of 80 give a diagonal of 246 and weights of -0.1585 and +0.1585, which sum
// to 0.
boundary_entry make_entry(const level_face_maps& maps, const Dimensions& d, std::int64_t p) {
  boundary_entry entry;
  entry.index = static_cast<std::int32_t>(p);
  // The weights first hold the raw faces; they are normalised in place once the diagonal is known.
  read_faces(maps, d, p, entry.weights);
  float diagonal = 0.0F;
  for (const float face : entry.weights) diagonal += face;
  entry.diagonal = diagonal;
  const float reciprocal = 1.0F / diagonal;
  for (float& weight : entry.weights) weight = weight * reciprocal - tk::kOneSixth;
  return entry;
}

bool interior(const Dimensions& d, std::int64_t p) {
  const std::int64_t i = p % d.nx;
  const std::int64_t j = (p / d.nx) % d.ny;
  const std::int64_t k = p / d.plane();
  return i >= 1 && i <= d.nx - 2 && j >= 1 && j <= d.ny - 2 && k >= 1 && k <= d.nz - 2;
}

// Writes the even nodes, then the odd ones, each part in the order given;
// allocates first so that a handle without a table leaves the list as it was.
void install_list(int handle, const level_face_maps& maps, const Dimensions& d, const std::vector<std::int64_t>& even,
                  const std::vector<std::int64_t>& odd, dielectric_boundary_list* list) {
  const int count = static_cast<int>(even.size() + odd.size());
  auto* entries = static_cast<boundary_entry*>(
      malloc_Z_array(handle, count, static_cast<int>(sizeof(boundary_entry)), "darray.v", nullptr));
  // Nothing has been freed yet, so a failed allocation keeps the old list. A count of 0 passes and
  // replaces the old list with an empty one.
  if (entries == nullptr && count > 0) return;
  int slot = 0;
  for (const std::int64_t p : even) entries[slot++] = make_entry(maps, d, p);
  for (const std::int64_t p : odd) entries[slot++] = make_entry(maps, d, p);
  if (list->entries != nullptr) free_Z_array(handle, list->entries);
  list->entries = entries;
  list->count = count;
  list->even_count = static_cast<int>(even.size());
  list->nx = d.nx;
  list->ny = d.ny;
  list->nz = d.nz;
}

void scan_boundary_nodes(const level_face_maps& maps, const Dimensions& d, std::vector<std::int64_t>& even,
                         std::vector<std::int64_t>& odd) {
  if (!d.has_interior()) return;
  for (int k = 1; k <= d.nz - 2; ++k)
    for (int j = 1; j <= d.ny - 2; ++j)
      for (int i = 1; i <= d.nx - 2; ++i) {
        const std::int64_t p = i + d.nx * (j + std::int64_t{d.ny} * k);
        // The scan runs in index order, so both vectors come out ascending without a sort.
        if (is_boundary_node(maps, d, p)) ((i + j + k) % 2 == 0 ? even : odd).push_back(p);
      }
}

// The first boundary node on the middle line along x, then y, then z; when
// none of them meets one, the first boundary node in index order.
std::int64_t find_seed(const level_face_maps& maps, const Dimensions& d) {
  const int mid[3] = {(d.nx - 1) / 2, (d.ny - 1) / 2, (d.nz - 1) / 2};
  const int n[3] = {d.nx, d.ny, d.nz};
  for (int axis = 0; axis < 3; ++axis)
    for (int step = 1; step <= n[axis] - 2; ++step) {
      int at[3] = {mid[0], mid[1], mid[2]};
      at[axis] = step;
      const std::int64_t p = at[0] + d.nx * (at[1] + std::int64_t{d.ny} * at[2]);
      if (interior(d, p) && is_boundary_node(maps, d, p)) return p;
    }
  // The middle lines can miss a small or off-centre surface, so the whole interior is searched
  // before giving up. Both vectors ascend, so the smaller of their first nodes is the lowest of
  // all.
  std::vector<std::int64_t> even;
  std::vector<std::int64_t> odd;
  scan_boundary_nodes(maps, d, even, odd);
  if (even.empty() && odd.empty()) return -1;
  if (even.empty()) return odd.front();
  if (odd.empty()) return even.front();
  return std::min(even.front(), odd.front());
}

// The boundary nodes joined to the seed through the 18 neighbours; the
// marks are a buffer of our own, so the search is bounded by the grid.
std::vector<int> search_from_seed(const level_face_maps& maps, const Dimensions& d, std::int64_t seed) {
  std::vector<int> found;
  if (seed < 0) return found;
  const std::int64_t x = 1;
  const std::int64_t y = d.nx;
  const std::int64_t z = d.plane();
  // Six face neighbours and twelve edge neighbours. The eight corner neighbours are absent, so two
  // nodes that touch only at a corner are not joined directly.
  const std::int64_t offsets[18] = {x,      -x,     y,      -y,     z,      -z,     x + y,  x - y,  -x + y,
                                    -x - y, x + z,  x - z,  -x + z, -x - z, y + z,  y - z,  -y + z, -y - z};
  std::vector<std::uint8_t> visited(static_cast<std::size_t>(d.nodes()), 0);
  std::deque<std::int64_t> pending{seed};
  visited[static_cast<std::size_t>(seed)] = 1;
  found.push_back(static_cast<int>(seed));
  while (!pending.empty()) {
    const std::int64_t p = pending.front();
    pending.pop_front();
    for (const std::int64_t offset : offsets) {
      const std::int64_t q = p + offset;  // p is interior, so q lies in the grid
      if (visited[static_cast<std::size_t>(q)] != 0) continue;
      // Marked before it is tested, so a node is examined once at most, whether or not it turns
      // out to be a boundary node.
      visited[static_cast<std::size_t>(q)] = 1;
      // The interior test must come first, because is_boundary_node reads one node back along each
      // axis. Nodes that fail are not queued, so the search does not spread through uniform
      // regions.
      if (!interior(d, q) || !is_boundary_node(maps, d, q)) continue;
      found.push_back(static_cast<int>(q));
      pending.push_back(q);
    }
  }
  return found;
}

void seeded_boundary_nodes(const level_face_maps& maps, const Dimensions& d, std::vector<std::int64_t>& even,
                           std::vector<std::int64_t>& odd) {
  if (!d.has_interior()) return;
  // Boundary nodes on a surface not connected to the seed's, such as a separate cavity, are left
  // out.
  std::vector<int> nodes = search_from_seed(maps, d, find_seed(maps, d));
  if (nodes.empty()) return;
  // The search finds nodes in breadth-first order, while the list needs them ascending. The
  // companion starts as 0, 1, 2, ... because the sort moves a second array along with its keys;
  // only the keys are read afterwards.
  std::vector<int> companion(nodes.size());
  for (std::size_t n = 0; n < nodes.size(); ++n) companion[n] = static_cast<int>(n);
  int* keys = nodes.data();
  int* order = companion.data();
  quicksort_int_with_index(&keys, &order, 0, static_cast<int>(nodes.size()) - 1);
  // Splits by the parity of the index itself, which equals that of i + j + k when nx and ny are
  // both odd: with nx = ny = 5, node (1, 1, 1) has index 31 and sum 3.
  for (const int p : nodes) (p % 2 == 0 ? even : odd).push_back(p);
}

}  // namespace

void make_dielectric_boundary_list(int handle, level_face_maps maps, plain_grid scratch,
                                   dielectric_boundary_list* list, int mode) {
  if (list == nullptr || (mode != 1 && mode != 2 && mode != 3)) return;
  if (maps.x == nullptr || maps.y == nullptr || maps.z == nullptr) return;
  const Dimensions d{scratch.nx, scratch.ny, scratch.nz};
  std::vector<std::int64_t> even;
  std::vector<std::int64_t> odd;
  if (mode == 1) {
    seeded_boundary_nodes(maps, d, even, odd);
    grid_zero_faces(scratch);
  } else {
    scan_boundary_nodes(maps, d, even, odd);
  }
  // Reached even when no node was found or the grid has no interior; the list then becomes empty
  // instead of keeping its old entries.
  install_list(handle, maps, d, even, odd, list);
}

void boundary_line_ranges(plain_grid grid, dielectric_boundary_list list) {
  const Dimensions d{grid.nx, grid.ny, grid.nz};
  // The pairs take 2 * ny * nz of the grid's nx * ny * nz integers.
  if (grid.integers == nullptr || d.nx < 2 || d.ny < 1 || d.nz < 1) return;
  const std::int64_t lines = std::int64_t{d.ny} * d.nz;
  for (std::int64_t line = 0; line < lines; ++line) {
    // The smallest lies above the largest, so a line without entries reads as an empty range. With
    // nx = 65, entries at i = 10 and 12 turn (65, 0) into (10, 12).
    grid.integers[2 * line] = d.nx;
    grid.integers[2 * line + 1] = 0;
  }
  for (int e = 0; list.entries != nullptr && e < list.count; ++e) {
    const int index = list.entries[e].index;
    // An index outside this grid would address a pair beyond the ny * nz lines, so it is skipped.
    if (index < 0 || index >= d.nodes()) continue;
    int i = 0;
    int j = 0;
    int k = 0;
    grid_index_to_xyz(index, d.nx, d.ny, &i, &j, &k, 0);
    const std::int64_t line = j + std::int64_t{d.ny} * k;
    grid.integers[2 * line] = std::min(grid.integers[2 * line], i);
    grid.integers[2 * line + 1] = std::max(grid.integers[2 * line + 1], i);
  }
}
