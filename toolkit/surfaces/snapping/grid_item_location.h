#pragma once
// Shared by the grid-based snapping routines: where an item lies on a
// labelled grid, the fixed order of a node's 26 neighbours (it decides ties)
// and the check array that keeps a target from being examined twice for
// the same item.

#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/grids/plain/plain_grid.h"

namespace vlt::toolkit {

struct NodeOffset {
  int dx, dy, dz;
};

inline constexpr std::array<NodeOffset, 26> kNeighbourOffsets = {{
    {-1, 0, 0}, {1, 0, 0},  {0, -1, 0}, {0, 1, 0},   {0, 0, -1},  {0, 0, 1},                         // faces
    {1, 1, 1},  {0, 1, 1},  {-1, 1, 1}, {1, 0, 1},   {-1, 0, 1},  {1, -1, 1},  {0, -1, 1}, {-1, -1, 1},  // dz = 1
    {1, 1, 0},  {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},                                                 // dz = 0
    {1, 1, -1}, {0, 1, -1}, {-1, 1, -1}, {1, 0, -1}, {-1, 0, -1}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1},  // dz = -1
}};

struct GridItemPlace {
  int node[3] = {0, 0, 0};
  float fraction[3] = {0.0F, 0.0F, 0.0F};  // position in grid units minus node
};

// The item's node, trunc(u + 0.01) per axis with u its position in grid
// units. false when the position is not finite or lies outside the grid's
// nodes by more than that tolerance.
bool locate_on_grid(const plain_grid& grid, const float position[3], GridItemPlace* place);
// The axis of the largest fraction; ties go to x before y before z.
int largest_fraction_axis(const GridItemPlace& place);
bool node_inside(const plain_grid& grid, const int node[3]);
// 1 <= index <= n - 2 on all three axes: only such nodes have all 26 neighbours.
bool node_interior(const plain_grid& grid, const int node[3]);
// The label of an inside node.
std::int32_t node_label(const plain_grid& grid, const int node[3]);
// The label of the interior node's neighbour.
std::int32_t neighbour_label(const plain_grid& grid, const int node[3], const NodeOffset& offset);

// Entry t holds the last item for which target t was examined. Kept as the
// named array "check" of the handle's table, or locally without an object.
class TargetCheck {
 public:
  TargetCheck(int handle, int target_count);
  ~TargetCheck();
  TargetCheck(const TargetCheck&) = delete;
  TargetCheck& operator=(const TargetCheck&) = delete;
  // Label 0 is never a candidate: its entry always names the current item.
  void start_item(int item) { entries_[0] = item; }
  // true the first time a label in 1 .. target count is met for the item;
  // false for one already examined or out of range.
  bool examine(std::int32_t label, int item);
  void mark(std::int32_t label, int item);

 private:
  int handle_;
  int target_count_;
  std::vector<std::int32_t> local_;
  std::int32_t* entries_;
};

}  // namespace vlt::toolkit
