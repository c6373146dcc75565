// The help text of the QEL object: the keys meant for callers and the
// result arrays, each with its current state.

#include <array>
#include <cstdint>

#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

using LinePrinter = void (*)(const char* key, const qel_record& record);

// Ties a key's printed name to the function that words its line. The printers are template
// instances with the record fields fixed at compile time, so they share one signature and fit a
// constexpr table of plain function pointers.
struct HelpLine {
  const char* key;
  LinePrinter print;
};

// Reports only whether the text is set and never prints its content. The flag field is a template
// argument, so each text key gets its own instance.
template <std::int32_t qel_record::* Flag>
void text_line(const char* key, const qel_record& record) {
  if (record.*Flag == 1)
    vq_printf(0, " \"%s\" is an array of 80 elements of type char that has been set\n", key);
  else
    vq_printf(0, " \"%s\" is an array of 80 elements of type char that can set\n", key);
}

// Value and Flag must name the same variable's pair of fields, since nothing in the template ties
// them together. The macros below ensure it by building both from one key.
template <float qel_record::* Value, std::int32_t qel_record::* Flag>
void float_line(const char* key, const qel_record& record) {
  // Only a flag of exactly 1 counts as set, and the value is read in that case alone. A
  // dielectric_probe_radius of 1.4 with flag 0 would thus print as unset.
  if (record.*Flag == 1)
    vq_printf(0, " \"%s\" is a variable of type float that has been set to %f\n", key,
              static_cast<double>(record.*Value));
  else
    vq_printf(0, " \"%s\" is a variable of type float that can set\n", key);
}

template <std::int32_t qel_record::* Value, std::int32_t qel_record::* Flag>
void int_line(const char* key, const qel_record& record) {
  if (record.*Flag == 1)
    vq_printf(0, " \"%s\" is a variable of type int that has been set to %d\n", key, record.*Value);
  else
    vq_printf(0, " \"%s\" is a variable of type int that can set\n", key);
}

// The wording ("6 elements", "type int" for forces) is the system's own.
void thresholds_line(const char* key, const qel_record& record) {
  // The thresholds have no _set field, so a count other than 0 stands in for it.
  if (record.descriptor_thresholds_count != 0)
    vq_printf(0, " \"%s\" is an array of 6 elements of type float that has been set\n", key);
  else
    vq_printf(0, " \"%s\" is an array of 6 elements of type float that can set\n", key);
}

// Clearing an array sets its count to 0 but keeps the storage, so the line goes by the count and
// not by the pointer.
template <std::int32_t qel_record::* Count>
void float_array_line(const char* key, const qel_record& record) {
  if (record.*Count != 0)
    vq_printf(0,
              " \"%s\" is an automatically resizing array with %d elements of type float that can be read and "
              "has been set\n",
              key, record.*Count);
  else
    vq_printf(0, " \"%s\" is an automatically resizing array of type float that can be read but has not been set\n",
              key);
}

// Needs its own function only for the wording, since the values are floats. The count is of single
// floats, three per atom and run: 10 atoms in one run print as 30 elements.
void forces_line(const char* key, const qel_record& record) {
  if (record.forces_count != 0)
    vq_printf(0,
              " \"%s\" is an automatically resizing array with %d elements of type int that can be read and "
              "has been set\n",
              key, record.forces_count);
  else
    vq_printf(0, " \"%s\" is an automatically resizing array of type int that can be read but has not been set\n",
              key);
}

// Builds the printed name and the field names from one token, so a key that matches no field of
// the record fails to compile.
#define VLT_TEXT(key) HelpLine{#key, &text_line<&qel_record::key##_set>}
#define VLT_FLOAT(key) HelpLine{#key, &float_line<&qel_record::key, &qel_record::key##_set>}
#define VLT_INT(key) HelpLine{#key, &int_line<&qel_record::key, &qel_record::key##_set>}

// Lines print in this order. The thresholds entry is written out by hand because the macros need a
// _set field.
constexpr std::array kAccessibleLines{
    VLT_TEXT(jobfile),          VLT_FLOAT(inner_dielectric),       VLT_FLOAT(outer_dielectric),
    VLT_FLOAT(grid_spacing),    VLT_TEXT(macrotype),               VLT_TEXT(boundary_conditions),
    VLT_INT(convergence_criteria), VLT_INT(charge_mapping),        VLT_INT(iterations),
    VLT_FLOAT(grid_energy_convergence), VLT_INT(molecule),         VLT_INT(molecule_list),
    VLT_INT(target_molecule),   VLT_TEXT(descriptor_file_name),    VLT_INT(descriptor_append),
    VLT_INT(descriptor_msurf),  HelpLine{"descriptor_thresholds", &thresholds_line},
};

#undef VLT_TEXT
#undef VLT_FLOAT
#undef VLT_INT

constexpr std::array kVisibleLines{
    HelpLine{"solvation_energy", &float_array_line<&qel_record::solvation_energy_count>},
    HelpLine{"desolvation_penalty", &float_array_line<&qel_record::desolvation_penalty_count>},
    HelpLine{"coloumbic_interaction", &float_array_line<&qel_record::coloumbic_interaction_count>},
    HelpLine{"forces", &forces_line},
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_print_qel_variables(int handle) {
  // A bad handle has its messages printed by checked_qel, so no heading appears before the -1.
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  vq_printf(0, "%s", "ACCESSIBLE VARIABLES");
  vq_printf(0, "%s", "********************");
  for (const tk::HelpLine& line : tk::kAccessibleLines) line.print(line.key, *record);
  vq_printf(0, "%s", "\nVISIBLE VARIABLES");
  vq_printf(0, "%s", "********************");
  for (const tk::HelpLine& line : tk::kVisibleLines) line.print(line.key, *record);
  return 1;
}
