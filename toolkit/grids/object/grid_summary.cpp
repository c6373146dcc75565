// A grid object's printed summary and its integral.

#include <cstdio>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"

namespace tk = vlt::toolkit;

namespace {

// The middle is half the node count in storage order, x fastest. For 3 x 3 x 3 nodes that is 13,
// node (1, 1, 1), the centre; for 4 x 4 x 4 it is 32, node (0, 0, 2), on an edge of the box.
void print_middle_values(int handle, std::int64_t node_count) {
  // A set array holds N elements, so its N fits an int.
  const std::int64_t middle = node_count / 2;
  // A middle beyond the int range goes in as -1, since a narrowed value could name an unrelated
  // node.
  const int index = middle > 0x7FFFFFFF ? -1 : static_cast<int>(middle);
  float value = 0.0F;
  if (vq_get_grid_floats_element(&value, index, handle) == 1)
    vq_printf(handle, "middle float value is %f\n", static_cast<double>(value));
  else
    vq_printf(handle, "%s", "no floats set\n");
  std::int32_t integer = 0;
  if (vq_get_grid_integers_element(&integer, index, handle) == 1)
    vq_printf(handle, "middle float value is %d\n", integer);
  else
    vq_printf(handle, "%s", "no integers set\n");
}

// The integral's complaints go to the warning queue and to standard output.
float refuse_integral(const char* text) {
  // The 0 returned here looks the same to the caller as a true integral of 0; only the message
  // tells them apart.
  push_warning(text);
  std::fputs(text, stdout);
  return 0.0F;
}

}  // namespace

void vq_print_grid_summary(int handle) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return;
  // Copied before printing, so the lines do not depend on the table staying put meanwhile.
  const tk::grid_record fields = *record;
  vq_printf(handle, "grid spacing is %f\n", static_cast<double>(fields.spacing));
  vq_printf(handle, "grid dimensions: %d", fields.x_dimension);
  vq_printf(handle, " %d", fields.y_dimension);
  vq_printf(handle, " %d\n", fields.z_dimension);
  vq_printf(handle, "grid center: %f", static_cast<double>(fields.x_midpoint));
  vq_printf(handle, " %f", static_cast<double>(fields.y_midpoint));
  vq_printf(handle, " %f\n", static_cast<double>(fields.z_midpoint));
  print_middle_values(handle, tk::grid_record_node_count(fields));
}

float vq_grid_integral(int handle) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return 0.0F;
  if (record->x_dimension_set == 0 || record->y_dimension_set == 0 || record->z_dimension_set == 0)
    return refuse_integral("grid of zero size in vq_grid_integral\n");
  const int count = vq_get_grid_floats_count(handle);
  // The loop below reads record->floats directly and relies on this exit for a grid without
  // values.
  if (count == 0) return refuse_integral("no values in grid in vq_grid_integral\n");
  float sum = 0.0F;
  for (int n = 0; n < count; ++n) sum += record->floats[n];
  const float spacing = record->spacing;
  // Each node stands for one cell of volume spacing cubed: 8 nodes of 2.0 at spacing 0.5 give 16 *
  // 0.125 = 2.0.
  return sum * spacing * spacing * spacing;
}
