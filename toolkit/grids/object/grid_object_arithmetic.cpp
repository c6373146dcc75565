// Node-by-node arithmetic between two grid objects, and re-sampling one grid
// object onto another.

#include "toolkit/grids/object/grid_object_arithmetic.h"

#include <cstring>
#include <string_view>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/grids/interpolation/interpolation_stencils.h"

namespace vlt::toolkit {

// The view borrows the arrays, so writing through it changes the grid object. It is a snapshot:
// allocating an array or setting a dimension afterwards does not show in it, and a new view has to
// be taken.
plain_grid grid_object_view(const grid_record& record) {
  plain_grid grid;
  grid.values = record.floats_set != 0 ? record.floats : nullptr;
  grid.integers = record.integers_set != 0 ? record.integers : nullptr;
  grid.centre[0] = record.x_midpoint_set != 0 ? record.x_midpoint : 0.0F;
  grid.centre[1] = record.y_midpoint_set != 0 ? record.y_midpoint : 0.0F;
  grid.centre[2] = record.z_midpoint_set != 0 ? record.z_midpoint : 0.0F;
  // An unset dimension reads as 0, so a grid with incomplete dimensions shows no nodes to the
  // checks that take a view.
  grid.nx = record.x_dimension_set != 0 ? record.x_dimension : 0;
  grid.ny = record.y_dimension_set != 0 ? record.y_dimension : 0;
  grid.nz = record.z_dimension_set != 0 ? record.z_dimension : 0;
  grid.spacing = record.spacing_set != 0 ? record.spacing : 0.0F;
  if (grid.spacing != 0.0F) grid.inverse_spacing = 1.0F / grid.spacing;
  return grid;
}

namespace {

// grid_interpolate's kind for the trilinear rule over every node.
constexpr int kTrilinearAllNodes = 2;

enum class node_operation { add, subtract, multiply, set };
enum class node_array { floats, integers };

struct named_operation {
  std::string_view name;
  node_array array;
  node_operation operation;
};

// Integers have no multiply entry, so "multiply integers" counts as an unknown name.
constexpr named_operation kOperations[] = {
    {"add floats", node_array::floats, node_operation::add},
    {"subtract floats", node_array::floats, node_operation::subtract},
    {"multiply floats", node_array::floats, node_operation::multiply},
    {"set floats", node_array::floats, node_operation::set},
    {"add integers", node_array::integers, node_operation::add},
    {"subtract integers", node_array::integers, node_operation::subtract},
    {"set integers", node_array::integers, node_operation::set},
};

// Compares whole names, case included. The result points into the constant table, so it stays
// valid and nobody frees it.
const named_operation* find_operation(std::string_view name) {
  for (const named_operation& entry : kOperations)
    if (entry.name == name) return &entry;
  return nullptr;
}

// Works in place, with the first grid as the target and the second only read. Both arrays must
// hold count elements; the caller has checked that. The two pointers may be equal: adding a grid
// to itself doubles each value.
void combine_floats(node_operation operation, float* to, const float* from, int count) {
  switch (operation) {
    case node_operation::add:
      for (int n = 0; n < count; ++n) to[n] += from[n];
      return;
    case node_operation::subtract:
      for (int n = 0; n < count; ++n) to[n] -= from[n];
      return;
    case node_operation::multiply:
      for (int n = 0; n < count; ++n) to[n] *= from[n];
      return;
    case node_operation::set:
      // Word for word, so NaN payloads and signed zeros survive; the two
      // arrays are the same when a grid is combined with itself.
      std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(float));
      return;
  }
}

// Sums wrap in 32 bits rather than overflow.
std::int32_t wrapped(std::uint32_t value) { return static_cast<std::int32_t>(value); }

void combine_integers(node_operation operation, std::int32_t* to, const std::int32_t* from, int count) {
  switch (operation) {
    // The sum is formed unsigned because signed overflow is undefined: 2147483647 + 1 becomes
    // -2147483648.
    case node_operation::add:
      for (int n = 0; n < count; ++n)
        to[n] = wrapped(static_cast<std::uint32_t>(to[n]) + static_cast<std::uint32_t>(from[n]));
      return;
    case node_operation::subtract:
      for (int n = 0; n < count; ++n)
        to[n] = wrapped(static_cast<std::uint32_t>(to[n]) - static_cast<std::uint32_t>(from[n]));
      return;
    // No table entry pairs multiply with integers; the case is here so that the switch names every
    // operation.
    case node_operation::multiply:
      return;
    case node_operation::set:
      std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(std::int32_t));
      return;
  }
}

// Compares axis by axis and not by node count: 2 x 3 x 4 and 4 x 3 x 2 both have 24 nodes, yet the
// same index means a different (i, j, k) in each. The dimensions are compared as stored, whatever
// their set flags.
bool same_dimensions(const grid_record& first, const grid_record& second) {
  if (first.x_dimension == second.x_dimension && first.y_dimension == second.y_dimension &&
      first.z_dimension == second.z_dimension)
    return true;
  warning_printf("grids are not of the same dimension: %d %d %d and %d %d %d\n", first.x_dimension, first.y_dimension,
                 first.z_dimension, second.x_dimension, second.y_dimension, second.z_dimension);
  return false;
}

// A set array flag means the array holds N elements for the dimensions as
// they stand, so equal dimensions make the two arrays equally long.
int apply_operation(const named_operation& entry, int first, int second) {
  if (entry.array == node_array::floats) {
    const int count = vq_get_grid_floats_count(first);
    // The count is 0 when the floats flag is down, so the first test catches a first grid without
    // floats and the second test a second grid without them.
    if (count == 0 || vq_get_grid_floats_count(second) != count) {
      refuse_grid_call("vq_combine_grids", "both grids must hold floats");
      return 0;
    }
    combine_floats(entry.operation, vq_get_grid_floats_pointer(first), vq_get_grid_floats_pointer(second), count);
    return 1;
  }
  const int count = vq_get_grid_integers_count(first);
  // The integers are judged by their own flag, so a grid that holds only floats is refused here.
  if (count == 0 || vq_get_grid_integers_count(second) != count) {
    refuse_grid_call("vq_combine_grids", "both grids must hold integers");
    return 0;
  }
  combine_integers(entry.operation, vq_get_grid_integers_pointer(first), vq_get_grid_integers_pointer(second), count);
  return 1;
}

// A grid that can receive re-sampled values: nodes and a positive spacing.
bool destination_geometry_ok(const plain_grid& grid) {
  // Nodes are checked before the spacing, so a grid lacking both gets only the error about its
  // nodes.
  if (!checked_node_count(grid, "vq_spread_grid_onto")) return false;
  // Written as a positive test so that a NaN spacing, which fails every comparison, is refused
  // along with zero and negative ones.
  if (grid.spacing > 0.0F) return true;
  refuse_grid_call("vq_spread_grid_onto", "the destination grid has no positive spacing");
  return false;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_combine_grids(const char* operation, int first, int second) {
  // Both handles are looked up before either result is tested, so two bad handles are both
  // reported.
  const tk::grid_record* a = tk::checked_grid(first);
  const tk::grid_record* b = tk::checked_grid(second);
  if (a == nullptr || b == nullptr) return -1;
  // Must come before find_operation, whose string_view parameter cannot be built from a null
  // pointer.
  if (operation == nullptr) {
    tk::refuse_grid_call("vq_combine_grids", "no operation name");
    return 0;
  }
  // Dimensions are compared before the name is looked up: an unknown name gives 0 for grids of
  // different shape and 1 for grids of the same shape.
  if (!tk::same_dimensions(*a, *b)) return 0;
  const tk::named_operation* entry = tk::find_operation(operation);
  if (entry == nullptr) return 1;
  return tk::apply_operation(*entry, first, second);
}

// In this call and its siblings the first grid receives the result and the second is left as it
// was, so the order of the handles matters for adding as well as subtracting.
int vq_add_grid_floats(int first, int second) { return vq_combine_grids("add floats", first, second); }
int vq_subtract_grid_floats(int first, int second) { return vq_combine_grids("subtract floats", first, second); }
int vq_multiply_grid_floats(int first, int second) { return vq_combine_grids("multiply floats", first, second); }
int vq_set_grid_floats_from(int first, int second) { return vq_combine_grids("set floats", first, second); }
int vq_add_grid_integers(int first, int second) { return vq_combine_grids("add integers", first, second); }
int vq_subtract_grid_integers(int first, int second) { return vq_combine_grids("subtract integers", first, second); }
int vq_set_grid_integers_from(int first, int second) { return vq_combine_grids("set integers", first, second); }

int vq_spread_grid_onto(int source, int destination) {
  const tk::grid_record* from = tk::checked_grid(source);
  const tk::grid_record* to = tk::checked_grid(destination);
  if (from == nullptr || to == nullptr) return -1;
  // A source without floats gives 0 with no error queued, unlike the geometry failures below.
  if (from->floats_set == 0 || from->floats == nullptr) return 0;
  const plain_grid source_grid = tk::grid_object_view(*from);
  // Both geometries are checked before the destination is touched, so a refused pair does not
  // leave it with a newly allocated array.
  if (!tk::interpolation_grid_ok(source_grid, "vq_spread_grid_onto")) return 0;
  if (!tk::destination_geometry_ok(tk::grid_object_view(*to))) return 0;
  // Floats the destination already holds are kept as they are and not zeroed before the
  // re-sampling.
  if (vq_get_grid_floats_count(destination) == 0) {
    if (vq_alloc_grid_floats(destination) != 1) {
      tk::refuse_grid_call("vq_spread_grid_onto", "no floats array for the destination grid");
      return 0;
    }
    // A new array is zeroed so that nodes outside the source box, which the re-sampling does not
    // fill, read as 0.
    vq_zero_grid_floats(destination);
  }
  // The destination's view is taken afresh from its handle: one taken before the allocation would
  // still carry a null values pointer.
  grid_interpolate(source_grid, tk::grid_object_view(*tk::grid_record_of(destination)), tk::kTrilinearAllNodes);
  return 1;
}
