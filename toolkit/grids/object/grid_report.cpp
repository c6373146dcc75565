// The grid report: one vq_printf call (handle 0) per line, each field's
// line in its set or unset form.

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/object/grid_object.h"

namespace tk = vlt::toolkit;

namespace {

// Printed under the leading blank line and again before the closing one, so both rules of the
// report match.
constexpr const char* kStars = "****************************************\n";

// A zero flag picks the "can set" form and the value passed with it is not shown. The cast spells
// out the promotion to double that %f relies on in a variadic call.
void report_float(const char* field, float value, int set) {
  if (set != 0)
    vq_printf(0, " \"%s\" is a variable of type float that has been set to %f\n", field, static_cast<double>(value));
  else
    vq_printf(0, " \"%s\" is a variable of type float that can set\n", field);
}

void report_int(const char* field, int value, int set) {
  if (set != 0)
    vq_printf(0, " \"%s\" is a variable of type int that has been set to %d\n", field, value);
  else
    vq_printf(0, " \"%s\" is a variable of type int that can set\n", field);
}

// Takes no pointer and no count: the line rests on the flag alone, and the array itself is not
// looked at.
void report_node_array(const char* field, const char* type, int set) {
  vq_printf(0, " \"%s\" is an array of x_dimension*y_dimension*z_dimension elements of type %s that %s\n", field, type,
            set != 0 ? "has been set" : "can set");
}

}  // namespace

// A handle that checked_grid turns down gives -1 before a line is printed; otherwise the result is
// 1.
int vq_report_grid(int handle) {
  const tk::grid_record* found = tk::checked_grid(handle);
  if (found == nullptr) return -1;
  // The report works on a copy, so the lines below show the record as it stood here, whatever the
  // vq_printf calls do to the table behind the pointer.
  const tk::grid_record record = *found;
  vq_printf(0, "\n");
  vq_printf(0, "%s", kStars);
  vq_printf(0, "GRID REPORT\n");
  vq_printf(0, "\n");
  vq_printf(0, "ACCESSIBLE VARIABLES");
  vq_printf(0, "********************\n");
  vq_printf(0, " \"name\" is an array of 80 elements of type char that %s\n",
            record.name_set != 0 ? "has been set" : "can set");
  report_float("x_midpoint", record.x_midpoint, record.x_midpoint_set);
  report_float("y_midpoint", record.y_midpoint, record.y_midpoint_set);
  report_float("z_midpoint", record.z_midpoint, record.z_midpoint_set);
  report_float("spacing", record.spacing, record.spacing_set);
  report_int("x_dimension", record.x_dimension, record.x_dimension_set);
  report_int("y_dimension", record.y_dimension, record.y_dimension_set);
  report_int("z_dimension", record.z_dimension, record.z_dimension_set);
  report_node_array("floats", "float", record.floats_set);
  report_node_array("integers", "int", record.integers_set);
  // As for the name, only the flag is told; the nine elements are not printed.
  vq_printf(0, " \"orientation\" is a variable of type float* that %s\n",
            record.orientation_set != 0 ? "has been set" : "can set");
  vq_printf(0, "%s", kStars);
  vq_printf(0, "\n");
  return 1;
}

int vq_print_grid_report(int handle) { return vq_report_grid(handle); }
