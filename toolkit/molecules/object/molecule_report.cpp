// The text report of a molecule's fields, at the level of the previous
// message: which fields the caller can set and which have been set.

#include <array>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt::toolkit {

namespace {

using R = molecule_record;

constexpr const char* kAsterisks = "********************";

// One row of the array part of the report. The flag is a member pointer, so the same constant
// table serves whichever record is being reported.
struct ReportLine {
  const char* field;
  std::int32_t R::*flag;  // a set flag, or the byte total of packed names
  const char* kind;       // the text between the field's name and its state
};

// These shared texts end in "that" because report_array completes the sentence with the field's
// state.
constexpr const char* kIntArray = "is an array of atom_number elements of type int that";
constexpr const char* kFloatArray = "is an array of atom_number elements of type float that";
constexpr const char* kStrings = "is an array of atom_number strings that";

// Rows are printed in this order. The atom_mask, element and transform arrays have no row, so the
// report says nothing of them.
constexpr std::array<ReportLine, 10> kArrayLines = {{
    {"coordinates", &R::coordinates_set, "is an array of atom_number*3 elements of type float that"},
    {"bonds", &R::bonds_set, "is an array of bond_number*3 elements of type int that"},
    {"atom_names", &R::atom_names_bytes, kStrings},
    {"residue_names", &R::residue_names_bytes, kStrings},
    {"chain_names", &R::chain_names_bytes, kStrings},
    {"residue_number", &R::residue_number_set, kIntArray},
    {"sequence_number", &R::sequence_number_set, kIntArray},
    {"atom_type", &R::atom_type_set, kIntArray},
    {"radii", &R::radii_set, kFloatArray},
    {"charges", &R::charges_set, kFloatArray},
}};

// Both the flag and the pointer are tested, since a null pointer must not reach %s. A field
// flagged as set but without its text is reported like an unset one.
void report_text(const char* field, std::int32_t set, const char* text) {
  if (set != 0 && text != nullptr)
    vq_printf(0, " \"%s\" is a string that has been set to %s\n", field, text);
  else
    vq_printf(0, " \"%s\" is a string that can set\n", field);
}

// The flag, not the value, decides the wording, so a count that was set to 0 is still reported
// with its value.
void report_int(const char* field, std::int32_t set, std::int32_t value) {
  if (set != 0)
    vq_printf(0, " \"%s\" is a variable of type int that has been set to %d\n", field, value);
  else
    vq_printf(0, " \"%s\" is a variable of type int that can set\n", field);
}

// Tests for non-zero rather than 1, because packed names keep a byte total in their flag. With
// charges_set at 0 the line reads: "charges" is an array of atom_number elements of type float
// that can set.
void report_array(const ReportLine& line, const molecule_record& record) {
  vq_printf(0, " \"%s\" %s %s\n", line.field, line.kind, record.*line.flag != 0 ? "has been set" : "can set");
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Returns -1 for a bad handle, otherwise 1. The record is only read, and the values of arrays are
// not printed, just whether each is set.
int vq_report_molecule(int handle) {
  const tk::molecule_record* found = tk::checked_molecule(handle);
  if (found == nullptr) return -1;
  const tk::molecule_record& record = *found;
  vq_printf(0, "ACCESSIBLE VARIABLES");
  vq_printf(0, "%s", tk::kAsterisks);
  // The two texts and the two counts are written out by hand because they show their values; the
  // arrays that follow share one loop.
  tk::report_text("name", record.name_set, record.name);
  tk::report_text("file_name", record.file_name_set, record.file_name);
  tk::report_int("atom_number", record.atom_number_set, record.atom_number);
  tk::report_int("bond_number", record.bond_number_set, record.bond_number);
  for (const tk::ReportLine& line : tk::kArrayLines) tk::report_array(line, record);
  vq_printf(0, "\nVISIBLE VARIABLES");
  vq_printf(0, "%s", tk::kAsterisks);
  return 1;
}
