/*
 * Keeps 3-D points in a kd-tree laid out in flat arrays and finds those within a radius of a
 * position. Children are named by slot number, with 0 for none, since slot 0 is the root; split
 * axes are stored as 1 to 3, so that 0 marks a root not yet filled. Inserts hang each point below
 * earlier ones without rebalancing, and a query leaves its hits in the tree's own result arrays,
 * where the next query overwrites them.
 */
#include "toolkit/foundation/kd_tree/kd_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

constexpr int kAxes = 3;

std::size_t count_of(int n) { return static_cast<std::size_t>(std::max(n, 0)); }

// The tree always stores x, y and z, whatever dimensionality it was made
// with, so a slot never holds fewer than three coordinates.
int coordinate_width(int dimensionality) { return std::max(dimensionality, kAxes); }

template <class T>
T* zeroed(std::size_t count) {
  return static_cast<T*>(vq_memory_calloc(std::max<std::size_t>(count, 1), sizeof(T)));
}

template <class T>
T* regrown(T* block, std::size_t count) {
  return static_cast<T*>(vq_memory_realloc(block, std::max<std::size_t>(count, 1) * sizeof(T)));
}

// The elements a block really holds: kd_tree_size is not the room (each
// insert adds to it), so clearing is bounded by the block itself.
template <class T>
std::size_t room_of(const T* block) {
  return block == nullptr ? 0 : vq_memory_allocated_to_pointer(block) / sizeof(T);
}

template <class T>
void clear_prefix(T* block, std::size_t count) {
  if (block == nullptr) return;
  std::fill_n(block, std::min(count, room_of(block)), T{});
}

// Slots lie three floats apart even when a larger dimensionality made the block wider.
const float* slot_of(const kd_tree& tree, int node) { return tree.coordinates + std::ptrdiff_t{kAxes} * node; }

void store_point(kd_tree& tree, const float* points, int node, int point) {
  std::copy_n(points + std::ptrdiff_t{kAxes} * point, kAxes, tree.coordinates + std::ptrdiff_t{kAxes} * node);
}

// Links node `point` below the root by comparing against the caller's
// points; equal coordinates go left.
void link_point(kd_tree& tree, const float* points, int point) {
  const float* fresh = points + std::ptrdiff_t{kAxes} * point;
  int current = 0;
  int axis = 0;
  for (;;) {
    kd_tree_node& node = tree.nodes[current];
    // Ancestors are read from the caller's array, not the tree's copy, so a later insert must pass
    // an array that still holds the earlier points at their old indices.
    const float own = points[std::ptrdiff_t{kAxes} * node.point_index + axis];
    std::int32_t& child = own >= fresh[axis] ? node.left : node.right;
    axis = (axis + 1) % kAxes;
    if (child == 0) {
      child = point;
      // The child splits on the axis after its parent's. With points (5,1,0), (2,9,0), (2,3,4),
      // the second goes left of the root on x and gets 2 (y); the third goes left twice, since 5
      // >= 2 and 9 >= 3, and gets 3 (z).
      tree.nodes[point].split_axis = axis + 1;
      return;
    }
    current = child;
  }
}

// Stops as soon as the partial sum passes the limit, as further squares can only raise it. A point
// exactly on the radius is found.
void visit_node(kd_tree& tree, int node, const float* position, float squared_radius, int& found) {
  const float* stored = slot_of(tree, node);
  const float dx = stored[0] - position[0];
  const float dy = stored[1] - position[1];
  const float dz = stored[2] - position[2];
  const float xx = dx * dx;
  if (xx > squared_radius) return;
  const float xy = xx + dy * dy;
  if (xy > squared_radius) return;
  const float xyz = xy + dz * dz;
  if (xyz > squared_radius) return;
  tree.result_indices[found] = node;
  tree.result_squared_distances[found] = xyz;
  ++found;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Does not free what the tree held, so a live tree must go through free_kd_tree first. A negative
// n counts as 0.
void make_kd_tree(kd_tree* tree, int n, int dimensionality) {
  if (tree == nullptr) return;
  const std::size_t slots = tk::count_of(n);
  const std::size_t per_slot = tk::count_of(std::max(dimensionality, 1));
  // At least one node, so that an empty tree still has its root to mark.
  tree->nodes = tk::zeroed<kd_tree_node>(slots);
  tree->coordinates = tk::zeroed<float>(slots * tk::count_of(tk::coordinate_width(dimensionality)));
  tree->result_indices = tk::zeroed<std::int32_t>(slots * per_slot);
  tree->work_queue = tk::zeroed<std::int32_t>(slots * per_slot);
  tree->result_squared_distances = tk::zeroed<float>(slots);
  tree->dimensionality = dimensionality;
  tree->kd_tree_size = static_cast<std::int32_t>(slots);
}

// Takes points start to end - 1. Below the root, a point's slot is its own index, so the blocks
// must already have room for `end` slots; nothing is grown here.
void kd_tree_insert(const float* points, int start, int end, kd_tree* tree) {
  if (tree == nullptr || tree->nodes == nullptr || points == nullptr || start >= end || start < 0) return;
  int point = start;
  if (tree->nodes[0].split_axis == 0) {
    tree->nodes[0] = {1, start, 0, 0};
    tk::store_point(*tree, points, 0, start);
    ++point;
  }
  for (; point < end; ++point) {
    // A slot regrown by kd_tree_reserve may hold anything: a new node has
    // no children yet.
    tree->nodes[point] = {0, point, 0, 0};
    tk::store_point(*tree, points, point, point);
    tk::link_point(*tree, points, point);
  }
  tree->kd_tree_size += end - start;
}

// Breadth first. A subtree is cut off by the same squared difference the
// point test uses, so a point exactly at the radius is never pruned away.
int kd_tree_query_own(const float* position, float radius, kd_tree& tree, int limit) {
  if (position == nullptr || tree.nodes == nullptr || tree.nodes[0].split_axis == 0) return 0;
  const float squared_radius = radius * radius;
  int found = 0;
  int head = 0;
  int tail = 0;
  // Each node has one parent and so enters the queue at most once: one slot per node is enough for
  // the queue and for the results.
  tree.work_queue[tail++] = 0;
  while (head < tail) {
    const int index = tree.work_queue[head++];
    const kd_tree_node& node = tree.nodes[index];
    // Descendants have higher indices than their node.
    if (node.point_index >= limit) continue;
    const int axis = node.split_axis - 1;
    const float difference = tk::slot_of(tree, index)[axis] - position[axis];
    const bool beyond = difference * difference > squared_radius;
    // Left holds coordinates up to the node's own, right the larger ones. With radius 2, a
    // position at x = 5 and a node at x = 10, 25 > 4 rules out the node and its right side, so
    // only the left is followed.
    if (beyond && difference > 0.0f) {
      if (node.left != 0) tree.work_queue[tail++] = node.left;
    } else if (beyond) {
      if (node.right != 0) tree.work_queue[tail++] = node.right;
    } else {
      if (node.left != 0) tree.work_queue[tail++] = node.left;
      if (node.right != 0) tree.work_queue[tail++] = node.right;
      tk::visit_node(tree, index, position, squared_radius, found);
    }
  }
  return found;
}

// With limit 5, only points 0 to 4 can be found. Hits come in breadth-first order, not by
// distance.
int kd_tree_query(const float* position, float radius, kd_tree* tree, int limit) {
  return tree == nullptr ? 0 : kd_tree_query_own(position, radius, *tree, limit);
}

// Keeps the blocks for refilling. The root's zeroed split axis is what makes the tree empty; the
// squared distances can stay, as a query writes each one before counting it.
void kd_tree_reset(kd_tree* tree) {
  if (tree == nullptr) return;
  const std::size_t size = tk::count_of(tree->kd_tree_size);
  tk::clear_prefix(tree->result_indices, size);
  tk::clear_prefix(tree->work_queue, size);
  tk::clear_prefix(tree->coordinates, size * tk::count_of(tk::coordinate_width(tree->dimensionality)));
  tk::clear_prefix(tree->nodes, size);
  tree->kd_tree_size = 0;
}

void kd_tree_reserve(kd_tree* tree, int count) {
  if (tree == nullptr) return;
  if (count > tree->kd_tree_size) {
    const std::size_t slots = tk::count_of(count);
    // Measured before the nodes are regrown; afterwards the added slots could not be told from the
    // old ones.
    const std::size_t old_room = tk::room_of(tree->nodes);
    tree->coordinates =
        tk::regrown(tree->coordinates, slots * tk::count_of(tk::coordinate_width(tree->dimensionality)));
    tree->result_squared_distances = tk::regrown(tree->result_squared_distances, slots);
    tree->result_indices = tk::regrown(tree->result_indices, slots);
    tree->work_queue = tk::regrown(tree->work_queue, slots);
    tree->nodes = tk::regrown(tree->nodes, slots);
    if (slots > old_room) std::fill(tree->nodes + old_room, tree->nodes + slots, kd_tree_node{});
    for (std::size_t k = tk::count_of(tree->kd_tree_size); k < slots; ++k) {
      tree->nodes[k].left = 0;
      tree->nodes[k].right = 0;
    }
  }
  tree->kd_tree_size = count;
}

// Frees the blocks, not the kd_tree itself. With the pointers nulled, a second call frees nothing
// and a query returns 0.
void free_kd_tree(kd_tree* tree) {
  if (tree == nullptr) return;
  for (void* block : {static_cast<void*>(tree->result_indices), static_cast<void*>(tree->work_queue),
                      static_cast<void*>(tree->coordinates), static_cast<void*>(tree->result_squared_distances),
                      static_cast<void*>(tree->nodes)})
    if (block != nullptr) vq_memory_free(block);
  tree->result_indices = tree->work_queue = nullptr;
  tree->coordinates = tree->result_squared_distances = nullptr;
  tree->nodes = nullptr;
}

// Links are printed as stored, so a 0 means no child.
void print_kd_tree(int node_count, int dimensionality, const kd_tree_node* nodes) {
  std::printf("Tree has %d nodes and dimensionality %d\n", node_count, dimensionality);
  if (nodes == nullptr) return;
  for (int k = 0; k < node_count; ++k)
    std::printf("node %d belongs to point %d and pointers to points %d %d\n", k, nodes[k].point_index, nodes[k].left,
                nodes[k].right);
}
