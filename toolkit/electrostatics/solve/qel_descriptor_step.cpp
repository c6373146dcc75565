// The descriptor row of a solved molecule: charge sums, surface area,
// potential shares between thresholds, potential patches and, when asked
// for, Gaussian shape moments, written to the descriptor file (or standard
// output) and stored on the QEL object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/electrostatics/results/qel_descriptor_file.h"
#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/solve/qel_solve.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/electrostatics/results/surface_point_sets.h"
#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/text/text_format.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kStandardOut = "standard out";
constexpr const char* kShapeKinds[] = {"atoms", "bonds", "full"};
// Surface points per square Angstrom of the two resolutions.
constexpr float kCoarseAreaFactor = 0.69156F;
constexpr float kAreaFactor = 0.678F;

struct charge_sums {
  float absolute = 0.0F;
  float total = 0.0F;
};

charge_sums sum_charges(const qel_run_state& state) {
  charge_sums sums;
  for (std::int32_t i = 0; i < state.atom_count && state.charges != nullptr; ++i) {
    sums.absolute += std::fabs(state.charges[i]);
    sums.total += state.charges[i];
  }
  return sums;
}

// A step that cannot describe the molecule ends the run as a failure before
// anything is written: the message printed and queued.
QelStep refuse_descriptors(int handle, const std::string& message) {
  vq_printf(handle, "%s", message.c_str());
  error_printf("%s", message.c_str());
  purge_memory_table(handle);
  return QelStep::end_failed;
}

// The thresholds t[0 .. c - 1] and the patch thresholds t[c], t[c + 1];
// empty, or the reason the settings cannot be used.
std::string choose_thresholds(int handle, descriptor_settings& s, float total_charge) {
  const int stored = vq_get_qel_descriptor_thresholds_count(handle);
  std::int32_t number = 0;
  s.default_flag = vq_has_qel_descriptor_threshold_number(handle) == 1 ? 1 : 0;
  if (s.default_flag != 0) vq_get_qel_descriptor_threshold_number(&number, handle);
  s.count = stored;
  std::array<float, kDescriptorValueStore> given{};
  if (stored > 0 && stored <= kDescriptorValueStore) vq_get_qel_descriptor_thresholds(given.data(), handle);
  if (s.count > 0 && s.default_flag == 0) s.thresholds = given;
  if (s.default_flag != 0 && s.count == 0) s.count = number;
  const bool neither = s.count == 0;
  if (neither) s.count = 4;
  vq_printf(handle, "THRESHOLD NUMBER= %d, default= %d\n", s.count, s.default_flag);
  if (s.count < 1 || s.count > kDescriptorMaxThresholds)
    return format_text("descriptor threshold count %d is outside 1 to %d\n", s.count, kDescriptorMaxThresholds);
  // Without any thresholds the four-value table of the charge state serves.
  if ((s.default_flag != 0 || neither) &&
      !default_descriptor_thresholds(s.surface_type, s.count, descriptor_charge_class(total_charge),
                                     s.thresholds.data()))
    return format_text("no default descriptor thresholds for a count of %d\n", s.count);
  const auto c = static_cast<std::size_t>(s.count);
  s.thresholds[c] = s.thresholds[0];
  s.thresholds[c + 1] = s.thresholds[c - 1];
  float value = 0.0F;
  if (vq_has_qel_negative_patch_threshold(handle) == 1 && vq_get_qel_negative_patch_threshold(&value, handle) == 1) {
    s.thresholds[c] = value;
    s.patch_flag = 1;
  }
  if (vq_has_qel_positive_patch_threshold(handle) == 1 && vq_get_qel_positive_patch_threshold(&value, handle) == 1) {
    s.thresholds[c + 1] = value;
    s.patch_flag = 1;
  }
  return {};
}

std::string read_settings(int handle, qel_run_state& state, descriptor_settings& s, float total_charge) {
  std::int32_t value = 0;
  if (vq_has_qel_descriptor_msurf(handle) == 1 && vq_get_qel_descriptor_msurf(&value, handle) == 1)
    state.descriptor_surface_type = value;
  s.surface_type = state.descriptor_surface_type;
  // No other surface has points to describe.
  if (s.surface_type != kSurfaceAccessible && s.surface_type != kSurfaceMolecular)
    return format_text("descriptor surface type %d is neither 1 (accessible) nor 2 (molecular)\n", s.surface_type);
  if (std::string reason = choose_thresholds(handle, s, total_charge); !reason.empty()) return reason;
  if (vq_has_qel_descriptor_shape_moments(handle) == 1 && vq_get_qel_descriptor_shape_moments(&value, handle) == 1)
    s.shape_kind = value;
  if (s.shape_kind < 0 || s.shape_kind > 3)
    return format_text("descriptor shape moments %d is none of 1 (atoms), 2 (bonds), 3 (full)\n", s.shape_kind);
  s.print_thresholds = vq_has_qel_descriptor_print_thresholds(handle) == 1 ? 1 : 0;
  return {};
}

// Only the first molecule of a run (or of a series of runs) begins a file.
void take_header_flag(int handle, descriptor_settings& s) {
  std::int32_t value = 0;
  if (vq_has_qel_descriptor_append(handle) != 1 || vq_get_qel_descriptor_append(&value, handle) != 1) return;
  s.header = value;
  vq_set_qel_descriptor_append(0, handle);
}

std::string file_name_of(int handle) {
  char name[kQelTextSize + 1] = {};
  if (vq_get_qel_descriptor_file_name(name, handle) != 1) return {};
  name[kQelTextSize] = '\0';
  return name;
}

// The patch count and the share of the points in the largest patch (the
// first label on ties).
void write_patches(int handle, qel_run_state& state, const pdb_atom_record* points, int n, float threshold,
                   int sign, descriptor_row& row) {
  std::fill_n(state.atom_energies, std::max(n, 1), 0.0F);
  int count = 0;
  label_surface_patches(points, state.atom_potentials, state.atom_energies, n, &state.grid_temp, threshold, &count,
                        sign);
  vq_printf(handle, "number of patches = %d\n", count);
  int largest = 0;
  if (count > 0) {
    std::vector<int> sizes(static_cast<std::size_t>(count) + 1, 0);
    for (int i = 0; i < n; ++i) {
      const float label = state.atom_energies[i];
      if (label >= 1.0F && label <= static_cast<float>(count)) ++sizes[static_cast<std::size_t>(label)];
    }
    int winner = 1;
    for (int label = 1; label <= count; ++label) {
      if (sizes[static_cast<std::size_t>(label)] > sizes[static_cast<std::size_t>(winner)]) winner = label;
    }
    largest = sizes[static_cast<std::size_t>(winner)];
    vq_printf(handle, "biggest patch is patch %d with %d points\n", winner, largest);
  }
  // An empty surface has no shares: 0 rather than a division by zero.
  const float w = n > 0 ? 1.0F / static_cast<float>(n) : 0.0F;
  row.patches(count, static_cast<float>(largest) * w, sign < 0);
}

// Points with low <= value < high; an infinite high bound takes every value above low.
float share_of(const float* values, int n, float low, float high) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (values[i] >= low && (values[i] < high || high == HUGE_VALF)) ++count;
  }
  return static_cast<float>(count);
}

void write_surface_columns(int handle, qel_run_state& state, const descriptor_settings& s, descriptor_row& row) {
  state.grid_temp.integers = nullptr;  // sized for another grid, if any: the point sets make their own
  grid_copy(handle, &state.grid_temp, state.grid, 1);
  pdb_atom_record* accessible = nullptr;
  pdb_atom_record* molecular = nullptr;
  int accessible_count = 0;
  int molecular_count = 0;
  make_surface_point_sets(s.surface_type == kSurfaceAccessible ? "acc" : "mol", state.atoms, state.radii,
                          state.atom_count, &accessible, &accessible_count, &molecular, &molecular_count,
                          &state.grid_temp, handle);
  const pdb_atom_record* points = s.surface_type == kSurfaceAccessible ? accessible : molecular;
  const int n = s.surface_type == kSurfaceAccessible ? accessible_count : molecular_count;
  const float h = state.grid.spacing;
  row.area(static_cast<float>(n) * h * h * (h == 1.0F ? kCoarseAreaFactor : kAreaFactor));

  // One slot at least, so an empty surface still has arrays to clear.
  state.atom_potentials = zeroed_floats(handle, std::max(n, 1), "apot", state.atom_potentials);
  state.atom_energies = zeroed_floats(handle, std::max(n, 1), "apen", state.atom_energies);
  if (n > 0) grid_interpolate_at_points(points, n, state.atom_potentials, state.grid, kInterpolateAtomsLinear);
  const int c = s.count;
  if (s.print_thresholds != 0) {
    std::vector<float> sorted(state.atom_potentials, state.atom_potentials + n);
    std::sort(sorted.begin(), sorted.end());
    for (int k = 1; k <= c; ++k) {
      const auto index = static_cast<std::size_t>(static_cast<std::int64_t>(k) * n / (c + 1));
      row.equipartition(n > 0 ? sorted[index] : 0.0F);
    }
  }
  const float* t = s.thresholds.data();
  const float w = n > 0 ? 1.0F / static_cast<float>(n) : 0.0F;
  // Each share by its own bounds, so given thresholds need not be sorted; a
  // value equal to a threshold counts in the share that begins there.
  row.fraction(share_of(state.atom_potentials, n, -HUGE_VALF, t[0]) * w);
  for (int k = 0; k + 1 < c; ++k) row.fraction(share_of(state.atom_potentials, n, t[k], t[k + 1]) * w);
  row.fraction(share_of(state.atom_potentials, n, t[c - 1], HUGE_VALF) * w);
  write_patches(handle, state, points, n, t[c], -1, row);
  write_patches(handle, state, points, n, t[c + 1], 1, row);
  if (accessible != nullptr) free_Z_array(handle, accessible);
  if (molecular != nullptr) free_Z_array(handle, molecular);
}

void write_uncharged_columns(const descriptor_settings& s, descriptor_row& row) {
  row.area(0.0F);
  for (int k = 0; k <= s.count; ++k) row.fraction(0.0F);
  row.patches(0, 0.0F, true);
  row.patches(0, 0.0F, true);
}

void write_shape_columns(const qel_run_state& state, const descriptor_settings& s, descriptor_row& row) {
  float moments[14] = {};
  const int molecule = vq_make_molecule();
  pdb_array_to_molecule(molecule, state.atoms, state.atom_count);
  vq_gaussian_shape_moments(molecule, kShapeKinds[s.shape_kind - 1], moments);
  vq_delete_molecule(molecule);
  const float values[7] = {0.01F * moments[0], moments[1], moments[2], moments[3],
                           moments[4], moments[5], moments[6]};
  row.shape(values);
}

// Whether the command in hand is an action that goes on into a solve.
void store_rows(int handle, const descriptor_row& row) {
  // The object's rows hold 319 and 639 characters; longer rows are cut there.
  const std::string short_row = row.short_form().substr(0, kQelRowSize - 1);
  const std::string full_row = row.full_form().substr(0, kQelWideRowSize - 1);
  vq_set_qel_descriptor_row(short_row.c_str(), handle);
  vq_set_qel_descriptor_row_wide(full_row.c_str(), handle);
}

}  // namespace

QelStep run_descriptor_step(int handle, qel_run_state& state) {
  const charge_sums sums = sum_charges(state);
  descriptor_settings settings;
  if (std::string reason = read_settings(handle, state, settings, sums.total); !reason.empty())
    return refuse_descriptors(handle, reason);
  const std::string name = file_name_of(handle);
  if (name.empty()) return refuse_descriptors(handle, "no descriptor file name set\n");
  take_header_flag(handle, settings);

  const bool to_file = name != kStandardOut;
  std::FILE* out = stdout;
  if (to_file) {
    out = registry_open(name.c_str(), settings.header != 0 ? "w" : "a");
    if (out == nullptr) {
      report_write_failure(handle, state, format_text("Cannot open file %s\n", name.c_str()));
      purge_memory_table(handle);
      vq_printf(handle, "exiting QEL\n");
      return QelStep::end_done;
    }
    if (settings.header != 0) std::fputs(descriptor_header_block(settings, state.grid.spacing).c_str(), out);
    vq_printf(handle, "Calculating descriptors for %s\n", state.current_molecule_file.c_str());
  } else if (settings.header != 0) {
    std::fputs(descriptor_column_header(settings).c_str(), stdout);
    std::fputs("\n", stdout);
  }

  if (sums.absolute == 0.0F) state.kcal_energy = 0.0F;
  descriptor_row row;
  row.start(descriptor_molecule_label(state.current_molecule_file), state.kcal_energy, sums.absolute, sums.total);
  const bool charged = sums.absolute > 0.0F && substring_position("patch", state.descriptor_label.c_str()) > 0;
  if (charged) {
    write_surface_columns(handle, state, settings, row);
  } else {
    write_uncharged_columns(settings, row);
  }
  if (settings.shape_kind != 0) write_shape_columns(state, settings, row);

  std::fputs(row.short_form().c_str(), out);
  std::fputs("\n", out);
  if (std::fflush(out) != 0 || std::ferror(out) != 0)
    report_write_failure(handle, state, format_text("Cannot write file %s\n", name.c_str()));
  store_rows(handle, row);
  if (to_file) close_registered_path(name.c_str());
  return QelStep::next;
}

}  // namespace vlt::toolkit
