/*
 * Builds a boundary list from a density grid and, separately, fills an inverse diagonal from a
 * boundary list. The builder tests the edges between neighbouring nodes for a threshold crossing,
 * gathers the crossing faces per node in a side table, sorts the touched nodes by index and writes
 * them out one parity after the other. The filler walks the grid in index order, merging the two
 * parity parts of its list as it goes. The two use different layouts: the builder stores odd nodes
 * first with unshifted weights, the filler reads even nodes first with weights shifted by -1/6.
 */
#include "toolkit/electrostatics/solver/density_boundary_lists.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/foundation/numerics/grid_indices.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

namespace tk = vlt::toolkit;

constexpr int kNoEntry = -1;

struct Dimensions {
  int nx = 0, ny = 0, nz = 0;
  // Widened before multiplying, since nx * ny alone can pass the int range: 50000 * 50000 is
  // 2.5e9.
  std::int64_t plane() const { return std::int64_t{nx} * ny; }
  std::int64_t nodes() const { return plane() * nz; }
  std::int64_t stride(int axis) const { return axis == 0 ? 1 : axis == 1 ? nx : plane(); }
  int last(int axis) const { return (axis == 0 ? nx : axis == 1 ? ny : nz) - 1; }
};

struct Node {
  int x = 0, y = 0, z = 0;
  int along(int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

// Inverse of p = x + nx * (y + ny * z). With nx = 4 and ny = 3, p = 17 gives x = 1, y = 4 % 3 = 1,
// z = 17 / 12 = 1.
Node node_of(std::int64_t p, const Dimensions& d) {
  return {static_cast<int>(p % d.nx), static_cast<int>((p / d.nx) % d.ny), static_cast<int>(p / d.plane())};
}

// A crossing face gets the harmonic mean of its solute and solvent parts,
// split where the density passes the threshold; the same value the
// harmonic face map gives that face.
float crossing_face(float d1, float d2, float threshold, float inner, float outer) {
  const float mean = (inner + outer) / 2.0F;
  // t is the fraction of the edge, from the first node, at which the density reaches the
  // threshold. With inner 2, outer 80, threshold 0.25, d1 = 1 and d2 = 0, t = 0.75 and x = -0.25,
  // so the face is 160 / (41 + 19.5) = 2.645, the series value of 3/4 solute and 1/4 solvent.
  const float t = (threshold - d1) / (d2 - d1);
  const float x = d1 >= threshold ? 0.5F - t : t - 0.5F;
  return inner * outer / (mean + (inner - outer) * x);
}

// Either test implies d1 != d2, so the division in crossing_face has a nonzero divisor; a NaN
// density fails both.
bool is_crossing(float d1, float d2, float threshold) {
  return (d1 >= threshold && d2 < threshold) || (d1 < threshold && d2 > threshold);
}

// Faces 0 to 2 lie on the plus side of the node along x, y, z and 3 to 5 on the minus side. A 0
// marks a face without a crossing, which finished_entry fills later.
struct WorkEntry {
  std::int32_t index = 0;
  float faces[6] = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};
};

// The work entries with, per node, its entry number: a side table instead
// of numbers packed into the density values, which would cost the density
// its low bits once the numbers grow.
class EntryTable {
 public:
  explicit EntryTable(std::int64_t nodes) : number_(static_cast<std::size_t>(nodes), kNoEntry) {}
  // Finds or creates the node's entry. The reference holds only until the next call, because
  // push_back may move the array. Once entries() has been sorted the stored numbers no longer
  // match, so no lookup may follow the sort.
  WorkEntry& at(std::int64_t p) {
    std::int32_t& number = number_[static_cast<std::size_t>(p)];
    if (number == kNoEntry) {
      number = static_cast<std::int32_t>(entries_.size());
      entries_.push_back(WorkEntry{static_cast<std::int32_t>(p), {}});
    }
    return entries_[static_cast<std::size_t>(number)];
  }
  std::vector<WorkEntry>& entries() { return entries_; }

 private:
  std::vector<std::int32_t> number_;
  std::vector<WorkEntry> entries_;
};

// Rows with y = 0 or z = 0 make no entries; the first node of an edge none
// at x = 0, the second none on the last layer along the edge.
bool first_takes_entry(const Node& n) { return n.x != 0 && n.y != 0 && n.z != 0; }
bool second_takes_entry(const Node& n, const Dimensions& d, int axis) {
  return n.y != 0 && n.z != 0 && n.along(axis) != d.last(axis);
}

void scan_crossings(const float* v, const Dimensions& d, float inner, float outer, float threshold,
                    EntryTable& table) {
  for (int z = 0; z <= d.nz - 2; ++z)
    for (int y = 0; y <= d.ny - 2; ++y)
      for (int x = 0; x <= d.nx - 2; ++x) {
        const std::int64_t p = x + d.nx * (y + std::int64_t{d.ny} * z);
        const Node first{x, y, z};
        for (int axis = 0; axis < 3; ++axis) {
          const std::int64_t q = p + d.stride(axis);
          if (!is_crossing(v[p], v[q], threshold)) continue;
          // One face belongs to two nodes: it is the plus face of p and the minus face of q, hence
          // the second slot axis + 3.
          const float face = crossing_face(v[p], v[q], threshold, inner, outer);
          if (first_takes_entry(first)) table.at(p).faces[axis] = face;
          if (second_takes_entry(node_of(q, d), d, axis)) table.at(q).faces[axis + 3] = face;
        }
      }
}

boundary_entry finished_entry(const WorkEntry& work, const float* v, float inner, float outer, float threshold) {
  boundary_entry entry;
  entry.index = work.index;
  // A face without a crossing lies wholly on the node's own side, so it takes that side's
  // dielectric.
  const float fill = v[work.index] <= threshold ? outer : inner;
  float diagonal = 0.0F;
  for (int f = 0; f < 6; ++f) {
    entry.weights[f] = work.faces[f] == 0.0F ? fill : work.faces[f];
    diagonal += entry.weights[f];
  }
  // The sum is taken from the raw faces before they are divided, so the weights add up to 1. Five
  // faces of 2 and one of 2.645 give a diagonal of 12.645 and weights of 0.158 and 0.209.
  entry.diagonal = diagonal;
  for (float& weight : entry.weights) weight /= diagonal;
  return entry;
}

}  // namespace

void boundary_list_from_density(int handle, plain_grid density, dielectric_boundary_list* destination, float inner,
                                float outer, float threshold, float /*upper_sentinel*/, float /*lower_sentinel*/) {
  if (destination == nullptr) return;
  const Dimensions d{density.nx, density.ny, density.nz};
  if (density.values == nullptr || d.nx <= 0 || d.ny <= 0 || d.nz <= 0) {
    vq_printf(handle, "density grid has no values, no boundary list made\n");
    return;
  }
  EntryTable table(d.nodes());
  scan_crossings(density.values, d, inner, outer, threshold, table);
  std::vector<WorkEntry>& work = table.entries();
  // Entries arrive in order of first touch, where a node one plane ahead can precede the next node
  // on the line. Sorting once here makes both parity parts ascending.
  std::sort(work.begin(), work.end(), [](const WorkEntry& a, const WorkEntry& b) { return a.index < b.index; });

  const int count = static_cast<int>(work.size());
  auto* entries = static_cast<boundary_entry*>(
      malloc_Z_array(handle, count, static_cast<int>(sizeof(boundary_entry)), "darray2.v", nullptr));
  // The old list is still untouched here, so a failed allocation leaves the destination as it was.
  // With count 0 the work goes on and installs an empty list.
  if (entries == nullptr && count > 0) return;
  int slot = 0;
  for (const int parity : {1, 0})
    for (const WorkEntry& w : work)
      if (grid_index_parity(w.index, d.nx, d.ny) == parity)
        entries[slot++] = finished_entry(w, density.values, inner, outer, threshold);
  const int odd_count = static_cast<int>(std::count_if(
      work.begin(), work.end(), [&](const WorkEntry& w) { return grid_index_parity(w.index, d.nx, d.ny) == 1; }));

  if (destination->entries != nullptr) free_Z_array(handle, destination->entries);
  destination->entries = entries;
  destination->count = count;
  destination->even_count = odd_count;
  destination->nx = d.nx;
  destination->ny = d.ny;
  destination->nz = d.nz;
}

namespace {

// The first x face exactly equal to either dielectric decides for the whole grid; if none matches,
// inner is used. An outer of 80 gives 1/480.
float uniform_inverse_diagonal(const float* x, std::int64_t nodes, float inner, float outer) {
  for (std::int64_t p = 0; p < nodes; ++p) {
    if (x[p] == inner) break;
    if (x[p] == outer) return 1.0F / (6.0F * outer);
  }
  return 1.0F / (6.0F * inner);
}

}  // namespace

void inverse_diagonal_fill(level_face_maps maps, dielectric_boundary_list list, int parity) {
  const Dimensions d{list.nx, list.ny, list.nz};
  if (d.nx <= 0 || d.ny <= 0 || d.nz <= 0 || maps.x == nullptr || maps.inverse_diagonal == nullptr) return;
  const std::int64_t nodes = d.nodes();
  float* inverse = maps.inverse_diagonal;
  // Without boundary nodes the dielectric is taken as uniform, and nodes of both parities are
  // written.
  if (list.count <= 0 || list.entries == nullptr) {
    std::fill(inverse, inverse + nodes, uniform_inverse_diagonal(maps.x, nodes, list.inner_dielectric,
                                                                 list.outer_dielectric));
    return;
  }
  // The clamp keeps both cursors inside the array even when even_count and count disagree.
  const int even_count = std::clamp(list.even_count, 0, list.count);
  int next_even = 0;
  int next_odd = even_count;
  // The smaller next node of the two parts, as a position in the list; -1
  // when both are exhausted.
  auto next_boundary = [&]() -> int {
    if (next_even >= even_count) return next_odd < list.count ? next_odd : -1;
    if (next_odd >= list.count) return next_even;
    return list.entries[next_even].index <= list.entries[next_odd].index ? next_even : next_odd;
  };
  // The position itself tells which part it came from, so only that part's cursor moves on.
  auto advance = [&](int position) {
    ++(position < even_count ? next_even : next_odd);
    return next_boundary();
  };
  float current = 1.0F / (6.0F * maps.x[0]);
  int position = next_boundary();
  for (std::int64_t p = 0; p < nodes; ++p) {
    // An entry out of order is passed over rather than stopping the walk.
    while (position >= 0 && list.entries[position].index < p) position = advance(position);
    const bool wanted = grid_index_parity(static_cast<int>(p), d.nx, d.ny) == parity;
    // Boundary nodes of the other parity are visited too: they write nothing, but they change the
    // value carried to the nodes after them.
    if (position >= 0 && list.entries[position].index == p) {
      // Adding 1/6 and multiplying by the diagonal undoes the list's normalisation. An x+ face of
      // 80 beside five faces of 2 has diagonal 90 and weight 0.7222; (0.7222 + 0.1667) * 90 gives
      // 80 again, so the next nodes carry 1/480.
      const boundary_entry& boundary = list.entries[position];
      if (wanted) inverse[p] = 1.0F / boundary.diagonal;
      // The next node's x- face is this node's x+ face.
      current = 1.0F / (6.0F * ((boundary.weights[kFaceXPlus] + tk::kOneSixth) * boundary.diagonal));
      position = advance(position);
      continue;
    }
    // The node before a line start ends another line, so its x+ face says nothing about this one
    // and the map is read afresh.
    if (p % d.nx == 0) current = 1.0F / (6.0F * maps.x[p]);
    if (wanted) inverse[p] = current;
  }
}
