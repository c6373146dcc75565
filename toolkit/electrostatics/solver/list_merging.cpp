/*
 * Combines two node lists, each built on its own smaller grid, into one list on a target grid that
 * contains both. A Placement holds the offset of a source grid and converts its node indices; the
 * lists are checked against it before their entries are read. Charges at a shared node are added,
 * while boundary entries keep the smaller value of each face. Results are stored even nodes first,
 * with parity taken on the target grid, so an odd offset swaps the parts of a source. The
 * remaining functions compare two lists that already share a grid, by walking their ascending
 * parts side by side.
 */
#include "toolkit/electrostatics/solver/list_merging.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

namespace tk = vlt::toolkit;

// Where a source grid's nodes land on the target grid.
struct Placement {
  int ox = 0, oy = 0, oz = 0;
  int nx = 0, ny = 0, nz = 0;  // the source grid
  int target_nx = 0, target_ny = 0;
  // When this is 1, even source nodes become odd on the target: with offset (1, 0, 0), source node
  // (0, 0, 0) lands on (1, 0, 0).
  int parity_shift = 0;  // parity of ox + oy + oz

  std::int64_t source_nodes() const { return std::int64_t{nx} * ny * nz; }
  tk::GridPosition target_position(int index) const {
    const tk::GridPosition p = tk::grid_position(index, nx, ny);
    return {p.x + ox, p.y + oy, p.z + oz};
  }
  int target_index(int index) const {
    // In a 3 x 3 x 3 source, index 14 is node (2, 1, 1); offset (1, 1, 1) moves it to (3, 2, 2),
    // which is index 223 in a 10 x 10 x 10 target.
    const tk::GridPosition p = target_position(index);
    return static_cast<int>(p.x + std::int64_t{target_nx} * (p.y + std::int64_t{target_ny} * p.z));
  }
};

// Ends the process when the source is off the target's lattice, and also
// when it reaches past the target: its nodes would then wrap onto the
// wrong target lines (and, in mode 2, outside the target's values).
Placement placement_of(plain_grid target, plain_grid source) {
  Placement p;
  if (grid_offset(target, source, &p.ox, &p.oy, &p.oz) == 0) tk::fatal_end(tk::kExitGridsMisaligned);
  // The sums are made in 64 bits so that a large offset cannot overflow. An offset of 4 with 7
  // source nodes needs 11 target nodes and fails on a target of 10.
  const bool inside = p.ox >= 0 && p.oy >= 0 && p.oz >= 0 && source.nx > 0 && source.ny > 0 && source.nz > 0 &&
                      std::int64_t{p.ox} + source.nx <= target.nx && std::int64_t{p.oy} + source.ny <= target.ny &&
                      std::int64_t{p.oz} + source.nz <= target.nz;
  if (!inside) {
    vq_printf(0, "grid to merge does not lie inside the target grid! offsets %d %d %d\n", p.ox, p.oy, p.oz);
    tk::fatal_end(tk::kExitGridsMisaligned);
  }
  p.nx = source.nx;
  p.ny = source.ny;
  p.nz = source.nz;
  p.target_nx = target.nx;
  p.target_ny = target.ny;
  p.parity_shift = (p.ox + p.oy + p.oz) & 1;
  return p;
}

// Guards the spans built later from these counts: an even count beyond count, or a null array with
// a positive count, would make them read outside the array. A null array with count 0 is an
// acceptable empty list.
template <typename Entry>
bool parts_are_sound(const Entry* entries, int count, int even_count) {
  return count >= 0 && even_count >= 0 && even_count <= count && (entries != nullptr || count == 0);
}

// A list's entries, checked: every node must lie on its own grid.
template <typename Entry>
bool nodes_on_grid(std::span<const Entry> entries, const Placement& p) {
  // Together with the containment check in placement_of this bounds target_index by the target's
  // node count, which the writes of mode 2 into the target values rely on.
  return std::all_of(entries.begin(), entries.end(),
                     [&](const Entry& e) { return e.index >= 0 && e.index < p.source_nodes(); });
}

// The part of a list whose nodes have the given parity on the target grid.
template <typename Entry>
std::span<const Entry> part_for(const Entry* entries, int count, int even_count, const Placement& p,
                                int target_parity) {
  const std::span<const Entry> all(entries, static_cast<std::size_t>(count));
  // With an odd offset the even target nodes are the odd source nodes, so target parity 0 then
  // selects the second part: 0 ^ 1 is 1.
  if ((target_parity ^ p.parity_shift) == 0) return all.first(static_cast<std::size_t>(even_count));
  return all.subspan(static_cast<std::size_t>(even_count));
}

// Merges two parts by target index; both are ascending there because each
// source lies inside the target.
template <typename Entry, typename One, typename Both>
void merge_by_target_index(std::span<const Entry> a, const Placement& pa, std::span<const Entry> b,
                           const Placement& pb, One one, Both both) {
  // Both parts must already ascend by source index. Adding a constant offset keeps the k, j, i
  // order, so comparing the two front entries is enough.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const int ta = pa.target_index(a[i].index);
    const int tb = pb.target_index(b[j].index);
    if (ta < tb) {
      one(a[i++], pa);
    } else if (tb < ta) {
      one(b[j++], pb);
    } else {
      // Both sides advance together, so a node present in both parts yields one merged entry.
      both(a[i++], b[j++], ta);
    }
  }
  // At most one of these two loops has anything left, and its nodes lie above those already
  // merged.
  for (; i < a.size(); ++i) one(a[i], pa);
  for (; j < b.size(); ++j) one(b[j], pb);
}

grid_charge_entry charge_entry_at(int target_index, float charge, tk::GridPosition target) {
  // Neither the increment nor the other extra values of a source entry are carried over, so
  // increments have to be computed again for the merged list.
  grid_charge_entry entry;
  entry.index = target_index;
  entry.charge = charge;
  entry.extra[1] = static_cast<float>(target.x);
  entry.extra[2] = static_cast<float>(target.y);
  entry.extra[3] = static_cast<float>(target.z);
  return entry;
}

// The old array goes unless a source still uses it.
template <typename Entry>
void release_old_entries(int handle, Entry* old, const Entry* first, const Entry* second) {
  // The destination may be one of the sources; its array then stays allocated, because the caller
  // still holds it through that source list.
  if (old != nullptr && old != first && old != second) free_Z_array(handle, old);
}

// room is the combined size of both sources and may exceed the merged size; the surplus slots stay
// unused behind the last entry. A null result means failure only when room is positive, which the
// callers test again.
template <typename Entry>
Entry* store_entries(int handle, const std::vector<Entry>& merged, int room, const char* name) {
  auto* entries = static_cast<Entry*>(malloc_Z_array(handle, room, static_cast<int>(sizeof(Entry)), name, nullptr));
  if (entries == nullptr && room > 0) return nullptr;
  std::copy(merged.begin(), merged.end(), entries);
  return entries;
}

struct MergedCharges {
  std::vector<grid_charge_entry> entries;
  // Entries before this position are even on the target grid, the rest are odd.
  int even_count = 0;
};

MergedCharges merge_charges_in_order(const grid_charge_list& first, const Placement& p1,
                                     const grid_charge_list& second, const Placement& p2) {
  MergedCharges merged;
  merged.entries.reserve(static_cast<std::size_t>(first.count) + static_cast<std::size_t>(second.count));
  auto one = [&](const grid_charge_entry& e, const Placement& p) {
    merged.entries.push_back(charge_entry_at(p.target_index(e.index), e.charge, p.target_position(e.index)));
  };
  auto both = [&](const grid_charge_entry& a, const grid_charge_entry& b, int target_index) {
    // Either source would give the same position here, since both nodes map to target_index.
    merged.entries.push_back(charge_entry_at(target_index, a.charge + b.charge, p1.target_position(a.index)));
  };
  for (int parity = 0; parity < 2; ++parity) {
    merge_by_target_index(part_for(first.entries, first.count, first.even_count, p1, parity), p1,
                          part_for(second.entries, second.count, second.even_count, p2, parity), p2, one, both);
    // The even pass runs first, so the size at this point is the number of even nodes.
    if (parity == 0) merged.even_count = static_cast<int>(merged.entries.size());
  }
  return merged;
}

// Mode 2: the target's values hold the summed charges while the nodes are
// collected; a node is taken once, then marked.
MergedCharges merge_charges_through_grid(int handle, const grid_charge_list& first, const Placement& p1,
                                         const grid_charge_list& second, const Placement& p2, plain_grid target) {
  float* values = target.values;
  const std::span<const grid_charge_entry> a(first.entries, static_cast<std::size_t>(first.count));
  const std::span<const grid_charge_entry> b(second.entries, static_cast<std::size_t>(second.count));
  // Marking the first list's nodes lets the next loop tell shared nodes from those of the second
  // list alone, whatever the target values held before. A node with charges 0.5 and 0.25 goes from
  // the mark to 0.25 and then to 0.75.
  for (const grid_charge_entry& e : a) values[p1.target_index(e.index)] = tk::kTakenNodeMark;
  int only_second[2] = {0, 0};  // by the source part, even then odd
  for (std::size_t n = 0; n < b.size(); ++n) {
    float& value = values[p2.target_index(b[n].index)];
    // This test has to come before the charge is stored, which overwrites the mark.
    if (value != tk::kTakenNodeMark) ++only_second[n < static_cast<std::size_t>(second.even_count) ? 0 : 1];
    value = b[n].charge;
  }
  for (const grid_charge_entry& e : a) {
    float& value = values[p1.target_index(e.index)];
    // A mark still in place means the second list did not touch the node. This holds only as long
    // as no charge equals kTakenNodeMark.
    value = value == tk::kTakenNodeMark ? e.charge : e.charge + value;
  }
  // These counts are used for the message; the returned ones come from the collected vectors. If
  // the first list has 10 entries, 6 of them even, and an odd offset, it supplies 4 even target
  // nodes.
  const int first_even_part = p1.parity_shift == 0 ? first.even_count : first.count - first.even_count;
  const int merged_count = first.count + only_second[0] + only_second[1];
  // The shift serves as the index: an odd offset makes the second list's odd part even on the
  // target, so only_second[1] is added.
  const int even_count = first_even_part + only_second[p2.parity_shift];
  vq_printf(handle, "actual numbers merged= %d %d\n", even_count, merged_count);

  std::vector<grid_charge_entry> even;
  std::vector<grid_charge_entry> odd;
  auto collect = [&](std::span<const grid_charge_entry> list, const Placement& p) {
    for (const grid_charge_entry& e : list) {
      const int t = p.target_index(e.index);
      if (values[t] == tk::kTakenNodeMark) continue;
      const tk::GridPosition at = p.target_position(e.index);
      ((at.x + at.y + at.z) % 2 == 0 ? even : odd).push_back(charge_entry_at(t, values[t], at));
      values[t] = tk::kTakenNodeMark;
    }
  };
  // The first list's nodes come before the extra nodes of the second, so a parity part is not
  // ascending in general, unlike the result of mode 1. The target values at the visited nodes end
  // as the mark.
  collect(a, p1);
  collect(b, p2);
  MergedCharges merged;
  // The size has to be read before the vector is moved from.
  merged.even_count = static_cast<int>(even.size());
  merged.entries = std::move(even);
  merged.entries.insert(merged.entries.end(), odd.begin(), odd.end());
  return merged;
}

boundary_entry combined_faces(const boundary_entry& a, const boundary_entry& b, int target_index) {
  boundary_entry entry;
  entry.index = target_index;
  float faces[6];
  float diagonal = 0.0F;
  for (int f = 0; f < 6; ++f) {
    // Weights are relative to each entry's own diagonal, so they are turned back into face values
    // before the two are compared.
    faces[f] = std::min((a.weights[f] + tk::kOneSixth) * a.diagonal, (b.weights[f] + tk::kOneSixth) * b.diagonal);
    diagonal += faces[f];
  }
  entry.diagonal = diagonal;
  // Needs the complete sum, hence the second loop. With five faces of 80 and one of 2 the diagonal
  // is 402, and the weights become about 0.032 and -0.162.
  for (int f = 0; f < 6; ++f) entry.weights[f] = faces[f] / diagonal - tk::kOneSixth;
  return entry;
}

// Selects by the list's own parity, without an offset, as the lists compared here are indexed on
// the same grid.
template <typename Entry>
std::span<const Entry> source_part(const Entry* entries, int count, int even_count, int parity) {
  const std::span<const Entry> all(entries, static_cast<std::size_t>(count));
  return parity == 0 ? all.first(static_cast<std::size_t>(even_count))
                     : all.subspan(static_cast<std::size_t>(even_count));
}

// Visits the charge entries of one parity whose node is a boundary node of
// that parity; both parts ascend by node index.
template <typename Visit>
void visit_shared(const dielectric_boundary_list& boundary, const grid_charge_list& charges, Visit visit) {
  if (!parts_are_sound(boundary.entries, boundary.count, boundary.even_count)) return;
  if (!parts_are_sound(charges.entries, charges.count, charges.even_count)) return;
  for (int parity = 0; parity < 2; ++parity) {
    const auto nodes = source_part(boundary.entries, boundary.count, boundary.even_count, parity);
    const int start = parity == 0 ? 0 : charges.even_count;
    const int end = parity == 0 ? charges.even_count : charges.count;
    // j only moves forward within a parity, so one pass over both parts suffices, and it restarts
    // for the odd part. It stays put on a match, so a second charge entry at the same node would
    // be visited too.
    std::size_t j = 0;
    for (int e = start; e < end; ++e) {
      const int node = charges.entries[e].index;
      while (j < nodes.size() && nodes[j].index < node) ++j;
      if (j < nodes.size() && nodes[j].index == node) visit(e);
    }
  }
}

}  // namespace

void merge_charge_arrays(int handle, grid_charge_list* destination, grid_charge_list first, grid_charge_list second,
                         plain_grid target, plain_grid first_grid, plain_grid second_grid, int mode) {
  // Placement comes before the other checks, so misaligned grids end the process even when
  // destination is null or the mode is unknown.
  const Placement p1 = placement_of(target, first_grid);
  const Placement p2 = placement_of(target, second_grid);
  if (destination == nullptr || (mode != 1 && mode != 2)) return;
  // Everything is checked before the merge starts, so a rejected call leaves the destination and
  // the target values as they were.
  if (!parts_are_sound(first.entries, first.count, first.even_count) ||
      !parts_are_sound(second.entries, second.count, second.even_count) ||
      !nodes_on_grid(std::span<const grid_charge_entry>(first.entries, static_cast<std::size_t>(first.count)), p1) ||
      !nodes_on_grid(std::span<const grid_charge_entry>(second.entries, static_cast<std::size_t>(second.count)),
                     p2)) {
    vq_printf(handle, "charge lists to merge do not match their grids, nothing merged\n");
    return;
  }
  if (mode == 2 && target.values == nullptr) {
    vq_printf(handle, "target grid has no values to merge through, nothing merged\n");
    return;
  }
  const MergedCharges merged =
      mode == 1 ? merge_charges_in_order(first, p1, second, p2)
                : merge_charges_through_grid(handle, first, p1, second, p2, target);
  auto* entries = store_entries(handle, merged.entries, first.count + second.count, "qarray.v");
  // The destination is still untouched here, but in mode 2 the target values have already been
  // overwritten.
  if (entries == nullptr && first.count + second.count > 0) return;
  // Safe to release only now, as the merged entries were copied out of the sources before.
  release_old_entries(handle, destination->entries, first.entries, second.entries);
  destination->entries = entries;
  destination->count = static_cast<int>(merged.entries.size());
  destination->even_count = merged.even_count;
  destination->nx = target.nx;
  destination->ny = target.ny;
  destination->nz = target.nz;
  vq_printf(handle, "finishing\n");
}

void merge_dielectric_arrays(int handle, dielectric_boundary_list* destination, dielectric_boundary_list first,
                             dielectric_boundary_list second, plain_grid target, plain_grid first_grid,
                             plain_grid second_grid) {
  // A mismatch only produces a warning; the merge goes on and the result takes both constants from
  // the first list.
  if (first.inner_dielectric != second.inner_dielectric)
    vq_printf(handle, "WARNING! attempt to merge darrays with different internal dielectrics!\n");
  if (first.outer_dielectric != second.outer_dielectric)
    vq_printf(handle, "WARNING! attempt to merge darrays with different external dielectrics!\n");
  const Placement p1 = placement_of(target, first_grid);
  const Placement p2 = placement_of(target, second_grid);
  if (destination == nullptr) return;
  if (!parts_are_sound(first.entries, first.count, first.even_count) ||
      !parts_are_sound(second.entries, second.count, second.even_count) ||
      !nodes_on_grid(std::span<const boundary_entry>(first.entries, static_cast<std::size_t>(first.count)), p1) ||
      !nodes_on_grid(std::span<const boundary_entry>(second.entries, static_cast<std::size_t>(second.count)), p2)) {
    vq_printf(handle, "boundary lists to merge do not match their grids, nothing merged\n");
    return;
  }
  vq_printf(handle, "offsets %d %d %d\n", p1.ox, p1.oy, p1.oz);
  vq_printf(handle, "offsets %d %d %d\n", p2.ox, p2.oy, p2.oz);
  const int room = first.count + second.count;
  vq_printf(handle, "total = %d\n", room);

  std::vector<boundary_entry> merged;
  merged.reserve(static_cast<std::size_t>(room));
  auto one = [&](const boundary_entry& e, const Placement& p) {
    // A node found in one list only keeps its weights and diagonal; just its index is converted.
    boundary_entry copy = e;
    copy.index = p.target_index(e.index);
    merged.push_back(copy);
  };
  auto both = [&](const boundary_entry& a, const boundary_entry& b, int t) {
    merged.push_back(combined_faces(a, b, t));
  };
  int even_count = 0;
  for (int parity = 0; parity < 2; ++parity) {
    merge_by_target_index(part_for(first.entries, first.count, first.even_count, p1, parity), p1,
                          part_for(second.entries, second.count, second.even_count, p2, parity), p2, one, both);
    if (parity == 0) even_count = static_cast<int>(merged.size());
    // After the even pass this prints the combined input size, and after the odd pass the merged
    // size, which is smaller by the number of shared nodes.
    vq_printf(handle, "total = %d\n", parity == 0 ? room : static_cast<int>(merged.size()));
  }
  auto* entries = store_entries(handle, merged, room, "darray.v");
  if (entries == nullptr && room > 0) return;
  release_old_entries(handle, destination->entries, first.entries, second.entries);
  destination->entries = entries;
  destination->count = static_cast<int>(merged.size());
  destination->even_count = even_count;
  destination->nx = target.nx;
  destination->ny = target.ny;
  destination->nz = target.nz;
  destination->outer_dielectric = first.outer_dielectric;
  destination->inner_dielectric = first.inner_dielectric;
}

int compare_boundary_lists(dielectric_boundary_list first, dielectric_boundary_list second) {
  const bool sound = parts_are_sound(first.entries, first.count, first.even_count) &&
                     parts_are_sound(second.entries, second.count, second.even_count);
  // Only the even parts are compared. Unsound lists count as empty, so nothing is read or written
  // and the result is 0.
  const int n1 = sound ? first.even_count : 0;
  const int n2 = sound ? second.even_count : 0;
  vq_printf(0, "num1 = %d,num2= %d\n", n1, n2);
  int i = 0;
  int j = 0;
  int matches = 0;
  // With first = 2, 4, 8 and second = 4, 6, 8 the walk reports 2 and 6 as different, matches 4 and
  // 8, and returns 2.
  while (i < n1 && j < n2) {
    const int a = first.entries[i].index;
    const int b = second.entries[j].index;
    if (b < a) {
      vq_printf(0, "%d is different %d\n", a, b);
      ++j;
    } else if (a < b) {
      vq_printf(0, "%d is different from %d\n", a, b);
      ++i;
    } else {
      // This is more than a comparison: at a matching node the second list's weights and diagonal
      // are overwritten with those of the first, in the caller's array.
      std::copy(std::begin(first.entries[i].weights), std::end(first.entries[i].weights),
                std::begin(second.entries[j].weights));
      second.entries[j].diagonal = first.entries[i].diagonal;
      ++matches;
      ++i;
      ++j;
    }
  }
  for (; i < n1; ++i) vq_printf(0, "%d is different\n", first.entries[i].index);
  for (; j < n2; ++j) vq_printf(0, "%d is different\n", second.entries[j].index);
  vq_printf(0, "finished\n");
  return matches;
}

int count_shared_boundary_nodes(dielectric_boundary_list boundary, grid_charge_list charges) {
  int shared = 0;
  visit_shared(boundary, charges, [&](int) { ++shared; });
  return shared;
}

void subtract_at_shared_nodes(float* values, dielectric_boundary_list boundary, grid_charge_list charges) {
  if (values == nullptr) return;
  // values is indexed by position in the charge list, not by grid node, so it needs room for
  // charges.count floats. If entry 5 lies on a boundary node and has increment 0.2, values[5]
  // drops by 0.2; the increments must be computed beforehand.
  visit_shared(boundary, charges, [&](int e) { values[e] -= charges.entries[e].increment; });
}
