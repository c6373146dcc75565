#pragma once
// The descriptor file of a QEL run: its settings, the header block that
// explains the columns, and the two forms of a data row (short, as written,
// and full, as stored on the object). Rows are comma-separated; every piece
// carries its own blanks and comma.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlt::toolkit {

// Thresholds and patch thresholds share one store of 20 values.
inline constexpr int kDescriptorValueStore = 20;
// The header's ordinal vocabulary ends at the fifteenth threshold.
inline constexpr int kDescriptorMaxThresholds = 15;

inline constexpr int kSurfaceAccessible = 1;
inline constexpr int kSurfaceMolecular = 2;

struct descriptor_settings {
  std::int32_t header = 0;        // 1: the file is begun anew with its header block
  std::int32_t surface_type = 0;  // kSurfaceAccessible or kSurfaceMolecular
  std::int32_t count = 0;         // c; t[c] and t[c + 1] are the negative and positive patch thresholds
  std::array<float, kDescriptorValueStore> thresholds{};
  std::int32_t default_flag = 0;
  std::int32_t patch_flag = 0;
  std::int32_t shape_kind = 0;  // 0 none, 1 "atoms", 2 "bonds", 3 "full"
  std::int32_t print_thresholds = 0;
};

// The sum of charges rounded half away from zero, clamped to -3 .. 3.
int descriptor_charge_class(float total_charge);
// The default thresholds for a surface type, a count of 2 to 5 and a charge
// class; false, out untouched, when no table exists.
bool default_descriptor_thresholds(int surface_type, int count, int charge_class, float* out);

// The 15-character label of a molecule file name: the base name without its
// extension, blank-filled, or shortened to five characters, "..." and the
// last seven.
std::string descriptor_molecule_label(std::string_view file_name);

// The column header line, without its line end.
std::string descriptor_column_header(const descriptor_settings& settings);
// Every line of a new file before the data rows, the column header included;
// spacing is that of the potential grid.
std::string descriptor_header_block(const descriptor_settings& settings, float spacing);

// One data row growing piece by piece in both forms.
class descriptor_row {
 public:
  void start(std::string_view label, float kcal_energy, float absolute_charge, float total_charge);
  void area(float value);
  void equipartition(float value);
  void fraction(float value);
  // The last patch piece of the charged form carries no comma.
  void patches(int count, float largest_fraction, bool with_comma);
  void shape(const float* values);  // seven values

  const std::string& short_form() const { return short_; }
  const std::string& full_form() const { return full_; }

 private:
  std::string short_;
  std::string full_;
};

}  // namespace vlt::toolkit
