#pragma once
// A three-dimensional k-d tree built by inserting points in index order and
// queried for every point within a radius. Node k holds point k, so every
// node's descendants have higher indices than the node: a query limited to
// indices below `limit` cuts off whole subtrees, which lets a caller that
// scans its points in order (point i looks at 0 .. i - 1) meet each pair once.
//
// The arrays come from vq_memory; the record itself is the caller's. The
// tree trusts its caller on room and indices: kd_tree_insert writes node and
// coordinate slots up to `end` - 1 without a check, so inserting beyond the
// kd_tree_size set by make_kd_tree / kd_tree_reserve, or inserting a point
// twice, is the caller's bug. A query queues each node at most once and
// reports it at most once, so it never runs past arrays that hold every
// inserted node.

#include <cstdint>

struct kd_tree_node {
  std::int32_t split_axis;   // 1 x, 2 y, 3 z; 0 marks an empty tree's root
  std::int32_t point_index;
  std::int32_t left;   // node index, 0 none: coordinate <= this node's
  std::int32_t right;  // node index, 0 none: coordinate > this node's
};

struct kd_tree {
  // Slots after make_kd_tree / kd_tree_reserve, 0 after kd_tree_reset; each
  // insert adds the points it inserted, so it is not the room.
  std::int32_t kd_tree_size;
  std::int32_t dimensionality;  // sizes the arrays only; splits are on x, y, z
  kd_tree_node* nodes;
  float* coordinates;  // x, y, z per slot
  std::int32_t* result_indices;
  std::int32_t* work_queue;
  float* result_squared_distances;  // same order as result_indices
};

void make_kd_tree(kd_tree* tree, int n, int dimensionality);
// Points start .. end - 1 of `points` (x, y, z each); every insert into one
// tree passes the same array, starting from point 0 into an empty tree.
void kd_tree_insert(const float* points, int start, int end, kd_tree* tree);
// The number of points with an index below `limit` within `radius` of
// `position` (inclusive); their indices and squared distances are in the
// tree's result arrays in visiting order.
int kd_tree_query(const float* position, float radius, kd_tree* tree, int limit);
int kd_tree_query_own(const float* position, float radius, kd_tree& tree, int limit);
void kd_tree_reset(kd_tree* tree);
void kd_tree_reserve(kd_tree* tree, int count);
void free_kd_tree(kd_tree* tree);
void print_kd_tree(int node_count, int dimensionality, const kd_tree_node* nodes);
