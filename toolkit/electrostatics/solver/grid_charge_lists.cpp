/*
 * Turns the non-zero values of a charge grid into a compact list of nodes, then computes the
 * source increment of each listed node. The collectors scan either one inset box or a small box
 * around each atom, sort the nodes into two parity parts, and hand these to install_list, which
 * packs them into one array and replaces the old one. The increment functions come afterwards:
 * they take the list by value but write through its entries pointer, so the caller's entries
 * change. They need face maps or boundary entries that belong to the same grid as the list.
 */
#include "toolkit/electrostatics/solver/grid_charge_lists.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

// The default box is empty: hi lies below lo, so a loop from lo to hi does nothing.
struct Box {
  int lo[3] = {0, 0, 0};
  int hi[3] = {-1, -1, -1};  // inclusive
};

// Entries split by parity while they are collected; joined even first.
struct ParityParts {
  std::vector<grid_charge_entry> even;
  std::vector<grid_charge_entry> odd;
  void add(int index, float charge, int parity) {
    grid_charge_entry entry;
    entry.index = index;
    entry.charge = charge;
    (parity == 0 ? even : odd).push_back(entry);
  }
};

// Allocates first, so that a handle without a table leaves the list as it was.
void install_list(int handle, const ParityParts& parts, const plain_grid& grid, grid_charge_list* list) {
  const int count = static_cast<int>(parts.even.size() + parts.odd.size());
  auto* entries = static_cast<grid_charge_entry*>(
      malloc_Z_array(handle, count, static_cast<int>(sizeof(grid_charge_entry)), "qarray.v", nullptr));
  if (entries == nullptr && count > 0) return;
  std::copy(parts.even.begin(), parts.even.end(), entries);
  std::copy(parts.odd.begin(), parts.odd.end(), entries + parts.even.size());
  if (list->entries != nullptr) free_Z_array(handle, list->entries);
  list->entries = entries;
  list->count = count;
  list->even_count = static_cast<int>(parts.even.size());
  // charge_source_terms takes its strides from these dimensions, so they must describe the grid
  // the indices were computed on.
  list->nx = grid.nx;
  list->ny = grid.ny;
  list->nz = grid.nz;
}

std::int64_t linear_index(const plain_grid& grid, int i, int j, int k) {
  // Widening nx and ny first keeps the products out of int range trouble; on a 10 x 10 x 10 grid
  // node (3, 4, 5) gives 3 + 10 * (4 + 10 * 5) = 543.
  return i + std::int64_t{grid.nx} * (j + std::int64_t{grid.ny} * k);
}

// Non-zero nodes of the box in index order; by_index_parity files them by
// the parity of the linear index instead of i + j + k.
ParityParts collect_box(const plain_grid& grid, const Box& box, bool by_index_parity) {
  ParityParts parts;
  if (grid.values == nullptr) return parts;
  // With k outermost and i innermost the linear index rises, so each parity part comes out
  // ascending. The ordered merge and the shared-node search in list_merging.cpp depend on that.
  for (int k = box.lo[2]; k <= box.hi[2]; ++k)
    for (int j = box.lo[1]; j <= box.hi[1]; ++j)
      for (int i = box.lo[0]; i <= box.hi[0]; ++i) {
        const std::int64_t index = linear_index(grid, i, j, k);
        const float value = grid.values[index];
        if (value == 0.0F) continue;
        // The two parities differ when nx is even: with nx = 4, node (0, 1, 0) has index 4, which
        // is even, while i + j + k is 1.
        const int parity = by_index_parity ? static_cast<int>(index & 1) : (i + j + k) & 1;
        parts.add(static_cast<int>(index), value, parity);
      }
  return parts;
}

Box inset_box(const plain_grid& grid, int margin) {
  Box box;
  const int n[3] = {grid.nx, grid.ny, grid.nz};
  for (int axis = 0; axis < 3; ++axis) {
    // For n = 5 a margin of 1 gives 1 to 3; a margin of 3 gives 3 to 1, an empty range.
    box.lo[axis] = margin;
    box.hi[axis] = n[axis] - margin - 1;
  }
  return box;
}

double total_charge(const ParityParts& parts) {
  double total = 0.0;
  for (const auto& entry : parts.even) total += entry.charge;
  for (const auto& entry : parts.odd) total += entry.charge;
  return total;
}

// The window of atoms whose stencil may reach the band [margin, n - margin - 1].
struct AxisFrame {
  float min = 0.0F;
  float lo = 0.0F;
  float hi = 0.0F;
  float window = 0.0F;
};

AxisFrame axis_frame(const plain_grid& grid, int axis, int n, int margin, int order) {
  const float h = grid.spacing;
  // n nodes span n - 1 spacings about the centre: 65 nodes at spacing 1 around 0 run from -32 to
  // 32, and a margin of 1 makes the band -31 to 31.
  const float half = static_cast<float>(n - 1) * h / 2.0F;
  AxisFrame frame;
  frame.min = grid.centre[axis] - half;
  const float max = grid.centre[axis] + half;
  frame.lo = frame.min + static_cast<float>(margin) * h;
  frame.hi = max - static_cast<float>(margin) * h;
  // A cell corner is at most one spacing from the atom. A nearest node is up to half a spacing
  // away and its stencil reaches one node further, hence 1.5.
  frame.window = order == 0 ? h : 1.5F * h;
  return frame;
}

// The lower node of the atom's cell (order 0) or its nearest node (order 1);
// an exact half goes to the lower node. False for a position that no int
// holds (an inverse spacing that does not match the spacing).
bool stencil_node(float coordinate, const AxisFrame& frame, const plain_grid& grid, int order, int& node) {
  // The shift by two spacings keeps the value positive for atoms that passed the window test, so
  // the cast rounds down. An atom 3.7 spacings above min gives 5.7 and g = 5: order 0 takes node
  // 3, order 1 takes node 4.
  const float scaled = (coordinate - frame.min + 2.0F * grid.spacing) * grid.inverse_spacing;
  // Written as a negation so that a NaN is rejected too.
  if (!(scaled > -1.0e9F && scaled < 1.0e9F)) return false;
  const int g = static_cast<int>(scaled);
  node = order == 1 && scaled - static_cast<float>(g) > 0.5F ? g - 1 : g - 2;
  return true;
}

Box atom_box(const int node[3], const int n[3], int margin, int order) {
  Box box;
  bool inside = true;
  for (int axis = 0; axis < 3; ++axis) {
    // Clipping matters only when the stencil leaves the band on some axis: with n = 10 and margin
    // 1 the limit is 8, and an order 1 atom at node 1 gets 1 to 2 instead of 0 to 2.
    const int limit = n[axis] - margin - 1;
    inside = inside && (order == 0 ? (margin <= node[axis] && node[axis] < limit)
                                   : (margin < node[axis] && node[axis] < limit));
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int first = order == 0 ? node[axis] : node[axis] - 1;
    const int last = node[axis] + 1;
    box.lo[axis] = inside ? first : std::max(margin, first);
    box.hi[axis] = inside ? last : std::min(n[axis] - margin - 1, last);
  }
  return box;
}

}  // namespace

void collect_grid_charges(int handle, plain_grid grid, grid_charge_list* list) {
  if (list == nullptr) return;
  const ParityParts parts = collect_box(grid, inset_box(grid, 1), false);
  vq_printf(handle, "total charge in array= %f\n", total_charge(parts));
  install_list(handle, parts, grid, list);
}

void collect_grid_charges_margin(int handle, plain_grid grid, int margin, grid_charge_list* list) {
  if (list == nullptr) return;
  const int m = std::max(margin, 0);
  install_list(handle, collect_box(grid, inset_box(grid, m), m == 0), grid, list);
}

void collect_charges_near_atoms(int handle, const pdb_atom_record* atoms, int count, const float* charges,
                                plain_grid grid, int margin, int order, grid_charge_list* list) {
  if (list == nullptr || (order != 0 && order != 1)) return;
  const int t = std::max(margin, 0);
  const int n[3] = {grid.nx, grid.ny, grid.nz};
  AxisFrame frames[3];
  for (int axis = 0; axis < 3; ++axis) frames[axis] = axis_frame(grid, axis, n[axis], t, order);

  ParityParts parts;
  // Without usable input the loop is skipped but the list is still replaced, by an empty one.
  const bool usable = atoms != nullptr && charges != nullptr && grid.values != nullptr;
  // Nodes are appended atom by atom, so the parity parts follow atom order and need not ascend by
  // index.
  for (int a = 0; usable && a < count; ++a) {
    if (charges[a] == 0.0F) continue;
    const float position[3] = {atoms[a].x, atoms[a].y, atoms[a].z};
    bool within = true;
    for (int axis = 0; axis < 3; ++axis)
      within = within && position[axis] > frames[axis].lo - frames[axis].window &&
               position[axis] < frames[axis].hi + frames[axis].window;
    if (!within) continue;
    int node[3];
    bool placed = true;
    for (int axis = 0; axis < 3; ++axis)
      placed = placed && stencil_node(position[axis], frames[axis], grid, order, node[axis]);
    if (!placed) continue;
    const Box box = atom_box(node, n, t, order);
    for (int k = box.lo[2]; k <= box.hi[2]; ++k)
      for (int j = box.lo[1]; j <= box.hi[1]; ++j)
        for (int i = box.lo[0]; i <= box.hi[0]; ++i) {
          const std::int64_t index = linear_index(grid, i, j, k);
          const float value = grid.values[index];
          if (value == 0.0F) continue;
          parts.add(static_cast<int>(index), value, (i + j + k) & 1);
          grid.values[index] = 0.0F;  // a node shared by several atoms is taken once
        }
  }
  install_list(handle, parts, grid, list);
}

void charge_source_terms(grid_charge_list list, level_face_maps maps, float spacing, int mode) {
  if (list.entries == nullptr || list.count <= 0) return;
  const std::int64_t plane = std::int64_t{list.nx} * list.ny;
  const std::int64_t nodes = plane * std::max(list.nz, 0);
  const float k = vlt::toolkit::kGridChargeConstant / spacing;
  for (int e = 0; e < list.count; ++e) {
    grid_charge_entry& entry = list.entries[e];
    const std::int64_t p = entry.index;
    if (mode == 0) {
      // The six faces need p - nx * ny and p itself inside the grid.
      if (maps.x == nullptr || maps.y == nullptr || maps.z == nullptr || p < plane || p >= nodes) continue;
      // Minus faces are read from the lower neighbours. With spacing 1, charge 0.5 and six faces
      // of 80 the increment is 7046.43 * 0.5 / 480, about 7.34.
      const float faces = maps.x[p] + maps.y[p] + maps.z[p] + maps.x[p - 1] + maps.y[p - list.nx] + maps.z[p - plane];
      entry.increment = k * entry.charge / faces;
    } else if (mode == 1) {
      if (maps.inverse_diagonal == nullptr || p < 0 || p >= nodes) continue;
      // At interior nodes this equals mode 0 up to rounding, provided operator_diagonal filled the
      // inverse from the same face maps.
      entry.increment = k * entry.charge * maps.inverse_diagonal[p];
    }
  }
}

void charge_source_terms_marked(grid_charge_list list, dielectric_boundary_list boundary, plain_grid map, float a,
                                float b, float c, int /*unused*/, float /*d*/) {
  if (list.entries == nullptr || list.count <= 0) return;
  const std::int64_t nodes = vlt::toolkit::grid_node_count(map);
  // Entry numbers by node, found exactly; the lowest entry number wins a
  // repeated node. The map itself is only read.
  std::vector<std::pair<std::int32_t, int>> by_node;
  for (int e = 0; boundary.entries != nullptr && e < boundary.count; ++e)
    by_node.emplace_back(boundary.entries[e].index, e);
  // The stable sort keeps entries of one node in entry order, so lower_bound lands on the lowest
  // entry number.
  std::stable_sort(by_node.begin(), by_node.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  // Off the boundary the six faces count as equal, so they sum to 6 c or 6 b: with c = 2 a charge
  // of 0.6 gets 0.6 / 12 = 0.05.
  const float inner_reciprocal = 1.0F / (6.0F * c);
  const float outer_reciprocal = 1.0F / (6.0F * b);
  for (int e = 0; e < list.count; ++e) {
    grid_charge_entry& entry = list.entries[e];
    const auto found = std::lower_bound(by_node.begin(), by_node.end(), entry.index,
                                        [](const auto& item, std::int32_t index) { return item.first < index; });
    if (found != by_node.end() && found->first == entry.index) {
      entry.increment = entry.charge / boundary.entries[found->second].diagonal;
      continue;
    }
    if (map.values == nullptr || entry.index < 0 || entry.index >= nodes) continue;
    entry.increment = entry.charge * (map.values[entry.index] <= a ? inner_reciprocal : outer_reciprocal);
  }
}
