// Spheres mapped onto a grid laid out around them: the mask of the nodes
// inside any sphere, and the volumes of two sets and of their overlap.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/spheres/sphere_grid_layout.h"
#include "toolkit/grids/spheres/sphere_item_checks.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/grids/spheres/sphere_node_walk.h"

namespace vlt::toolkit {

namespace {

// On a new grid only atoms and spheres mark with their own radii; points of
// the other kinds mark with the probe alone.
bool marks_with_radii(int kind) { return kind == kSphereKindAtoms; }

// Sets `bit` (bitwise or) in every node inside an item of the set.
void mark_items(const GridFrame& frame, const SphereItems& set, std::int32_t* words, std::int32_t bit) {
  // False for explicit spheres does not lose their r, because item_radius adds it whatever this
  // flag says.
  const bool use_radii = marks_with_radii(set.kind);
  for (std::int64_t index = 0; index < set.count; ++index)
    for_each_node_inside(frame, item_centre(set, index), item_radius(set, index, use_radii),
                         [&](std::int64_t node) { words[node] |= bit; });
}

// Both callers zero the words themselves before marking, since mark_items only ever sets bits.
std::int32_t* table_words(int handle, std::int64_t count, void* old) {
  return static_cast<std::int32_t*>(
      malloc_Z_array(handle, static_cast<int>(count), sizeof(std::int32_t), "sph_to_grid", old));
}

// The temporary of sphere_set_volumes: a tracked block for handle 0, else a
// named array of the handle's table; released when the count is done.
class TemporaryWords {
 public:
  // Both branches end with zeroed words: calloc clears its block, the table array is cleared by
  // hand. A failed allocation leaves words_ null, which the caller must test through get().
  TemporaryWords(int handle, std::int64_t count) : handle_(handle) {
    if (handle == 0) {
      words_ = static_cast<std::int32_t*>(vq_memory_calloc(static_cast<std::size_t>(count), sizeof(std::int32_t)));
    } else {
      words_ = table_words(handle, count, nullptr);
      if (words_ != nullptr) std::memset(words_, 0, static_cast<std::size_t>(count) * sizeof(std::int32_t));
    }
  }
  // The release has to mirror the constructor's choice, which is why the handle is kept.
  ~TemporaryWords() {
    if (words_ == nullptr) return;
    if (handle_ == 0)
      vq_memory_free(words_);
    else
      free_Z_array(handle_, words_);
  }
  // A copy would release the same words a second time.
  TemporaryWords(const TemporaryWords&) = delete;
  TemporaryWords& operator=(const TemporaryWords&) = delete;
  std::int32_t* get() const { return words_; }

 private:
  int handle_;
  std::int32_t* words_ = nullptr;
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int map_spheres_to_new_grid(int handle, const void* items, const float* radii, int count, float probe_radius,
                            plain_grid* grid, float spacing, float margin, int kind) {
  // The grid is left untouched here, so a result of 1 does not by itself mean that a mask was
  // built.
  if (spacing == 0.0F) {
    std::fputs("cant have a grid of zero spacing!\n", stdout);
    return 1;
  }
  constexpr const char* kRoutine = "map_spheres_to_new_grid";
  if (grid == nullptr) {
    tk::refuse_grid_call(kRoutine, "the grid is missing");
    return 0;
  }
  if (!tk::items_acceptable(items, radii, count, kind, tk::kSphereKindDoubles, true, true, kRoutine)) return 0;
  if (kind != tk::kSphereKindDoubles) vq_printf(0, tk::mapping_message(kind), count, static_cast<double>(probe_radius));
  const tk::SphereItems set{items, radii, count, kind, probe_radius};
  tk::SphereBox box;
  tk::add_to_box(box, set, true, false);
  // The probe counts twice, once in the item radii that made the box and once in the widening. An
  // atom of radius 1.5 with probe 1.4 and margin 2 reaches 2.9 from its centre, and the widened
  // box 6.3.
  const auto shape = tk::new_grid_shape(box, probe_radius + margin, spacing, kRoutine);
  if (!shape) return 0;
  std::int32_t* words = tk::table_words(handle, shape->nodes, grid->integers);
  if (words == nullptr) {
    tk::refuse_grid_call(kRoutine, "no memory table for the mask");
    return 0;
  }
  std::memset(words, 0, static_cast<std::size_t>(shape->nodes) * sizeof(std::int32_t));
  // Stored only after the array has been obtained, so a refusal leaves the grid's old geometry in
  // place. It must precede grid_frame, which reads that geometry from the grid.
  tk::apply_grid_shape(*grid, *shape, spacing);
  grid->integers = words;
  tk::mark_items(tk::grid_frame(*grid), set, words, 1);
  return 1;
}

int sphere_set_volumes(int handle, const void* items_1, const float* radii_1, int count_1, const void* items_2,
                       const float* radii_2, int count_2, float probe_radius, float spacing, int kind, float* volume_1,
                       float* volume_2, float* overlap_volume) {
  // The three volumes are not written in this case, so a caller should rule out zero spacing
  // before reading them.
  if (spacing == 0.0F) {
    std::fputs("cant have a grid of zero spacing!\n", stdout);
    return 1;
  }
  constexpr const char* kRoutine = "sphere_set_volumes";
  if (!tk::items_acceptable(items_1, radii_1, count_1, kind, tk::kSphereKindDoubles, false, true, kRoutine) ||
      !tk::items_acceptable(items_2, radii_2, count_2, kind, tk::kSphereKindDoubles, false, true, kRoutine))
    return 0;
  // Either set may be empty but not both. The sum is formed in 64 bits, as two large int counts
  // could overflow.
  if (std::int64_t{count_1} + count_2 == 0 || volume_1 == nullptr || volume_2 == nullptr || overlap_volume == nullptr) {
    tk::refuse_grid_call(kRoutine, "needs at least one item and the three results");
    return 0;
  }
  const tk::SphereItems first{items_1, radii_1, count_1, kind, probe_radius};
  const tk::SphereItems second{items_2, radii_2, count_2, kind, probe_radius};
  tk::SphereBox box;
  // One box is grown over both sets, so that they are marked on the same nodes and the overlap can
  // be counted node by node.
  tk::add_to_box(box, first, true, false);
  tk::add_to_box(box, second, true, false);
  const auto shape = tk::new_grid_shape(box, probe_radius + 2.0F, spacing, kRoutine);
  if (!shape) return 0;
  const tk::TemporaryWords words(handle, shape->nodes);
  if (words.get() == nullptr) {
    tk::refuse_grid_call(kRoutine, "no memory table for the temporary grid");
    return 0;
  }
  // Serves only to carry the geometry into grid_frame; the marks go into words, not into arrays of
  // this grid.
  plain_grid grid;
  tk::apply_grid_shape(grid, *shape, spacing);
  const tk::GridFrame frame = tk::grid_frame(grid);
  // The sets use separate bits, so a node inside both holds 3 and the order of the two calls does
  // not matter.
  tk::mark_items(frame, first, words.get(), 1);
  tk::mark_items(frame, second, words.get(), 2);
  std::int64_t counts[4] = {0, 0, 0, 0};
  // Sorts the nodes by mark: 0 outside, 1 in the first set only, 2 in the second only, 3 in both.
  for (std::int64_t node = 0; node < shape->nodes; ++node) ++counts[words.get()[node] & 3];
  // Each node stands for one cube of the spacing. At 0.5 that is 0.125, so 800 nodes in the first
  // set only and 200 in both give a first volume of 125 and an overlap of 25. Both set volumes
  // include the overlap.
  const float cell = spacing * spacing * spacing;
  *volume_1 = cell * static_cast<float>(counts[1] + counts[3]);
  *volume_2 = cell * static_cast<float>(counts[2] + counts[3]);
  *overlap_volume = cell * static_cast<float>(counts[3]);
  return 1;
}
