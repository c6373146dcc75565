// Input commands of a control script: per-atom values from pattern files
// and a second potential grid. Molecules and molecule lists are read in
// qel_molecule_input.cpp.
#include <cmath>
#include <cstdint>
#include <string>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/files/grid_files.h"
#include "toolkit/molecules/text_files/radius_patterns.h"

namespace vlt::toolkit {

namespace {

// What a pattern file assigns and the words of its messages.
struct pattern_input {
  const char* read_word;     // "read %s file %s\n"
  const char* missing_word;  // "could not find %s file %s\n"
  const char* assigned;      // the whole success line
  const char* array_name;    // the per-atom array in the memory table
  int mode;
};

constexpr pattern_input kChargeInput{"charge", "charge", "read and assigned charges\n", "charge",
                                     kPatternModeCharge};
constexpr pattern_input kWidthInput{"gaussian width", "gaussian widths", "read and assigned gaussian width \n",
                                    "gwidth", kPatternModeRadius};
constexpr pattern_input kPrefactorInput{"gaussian prefactors", "gaussian prefactors",
                                        "read and assigned gaussian prefactors\n", "gpre", kPatternModeRadius};
constexpr pattern_input kRadiusInput{"radii", "radii", "read and assigned radii\n", "radii", kPatternModeRadius};

void report_charge_totals(int handle, const qel_run_state& state) {
  float sum = 0.0F;
  float absolute = 0.0F;
  for (int i = 0; i < state.atom_count; ++i) {
    sum += state.charges[i];
    absolute += std::fabs(state.charges[i]);
  }
  vq_printf(handle, "total charge on molecule= %f\n", static_cast<double>(sum));
  if (absolute == 0.0F) vq_printf(handle, "No Charge on molecule AT ALL!\n");
}

// Reads the table and gives every atom of the current molecule the value of
// its best pattern; true when it did. The values need atoms to go to: before
// any molecule the command is refused and nothing is read.
bool read_atom_values(int handle, qel_run_state& state, const pattern_input& input, radius_pattern*& table,
                      std::int32_t& table_count, float*& values) {
  const std::string& file = state.command_file;
  vq_printf(handle, "read %s file %s\n", input.read_word, file.c_str());
  if (state.atoms == nullptr || state.atom_count < 1) {
    refuse_for_lack(handle, "no molecule read so far, so no atom can take the values of " + file +
                                "; command skipped\n");
    return false;
  }
  radius_pattern* read = nullptr;
  int count = 0;
  if (read_pattern_file(handle, file.c_str(), &read, &count, input.mode) != 1) {
    vq_printf(handle, "could not find %s file %s\n", input.missing_word, file.c_str());
    return false;
  }
  table = read;
  table_count = count;
  values = per_atom_floats(handle, state, values, input.array_name);
  match_radius_patterns(state.atoms, state.atom_count, table, table_count, values);
  vq_printf(handle, "%s", input.assigned);
  return true;
}

void read_second_grid(int handle, qel_run_state& state) {
  const char* file = state.command_file.c_str();
  vq_printf(handle, "potentials reading from binary file %s to gridB\n", file);
  if (read_grid_file(handle, &state.gridB, file) == 1) {
    vq_printf(handle, "potentials read from binary file %s to gridB\n", file);
  } else {
    vq_printf(handle, "error reading potentials from binary file %s \n", file);
  }
}

}  // namespace

QelStep run_input_command(int handle, qel_run_state& state, const input_command& entry) {
  state.command_file = entry.fname.value_or(std::string());
  vq_printf(handle, "input data: ");
  const std::string& kind = entry.kind;
  if (kind == "charges") {
    if (read_atom_values(handle, state, kChargeInput, state.charge_patterns, state.charge_pattern_count,
                         state.charges))
      report_charge_totals(handle, state);
  } else if (kind == "grid") {
    read_second_grid(handle, state);
  } else if (kind == "gaussian widths") {
    read_atom_values(handle, state, kWidthInput, state.width_patterns, state.widths_read, state.gwidth);
  } else if (kind == "gaussian prefactors") {
    read_atom_values(handle, state, kPrefactorInput, state.prefactor_patterns, state.prefactors_read, state.gpre);
  } else if (kind == "radii") {
    read_atom_values(handle, state, kRadiusInput, state.radius_patterns, state.radius_pattern_count, state.radii);
  } else if (kind == "atoms") {
    read_molecule_input(handle, state, entry.format);
  } else if (kind == "list_of_pdb" || kind == "binary_list_of_pdb") {
    read_list_input(handle, state, kind, entry.format);
  } else if (kind == "target_atoms") {
    read_target_input(handle, state, entry.format);
  }
  if (state.model_name.find("gaussian") != std::string::npos && state.atom_count >= 1)
    size_gaussian_arrays(handle, state);
  return QelStep::next;
}

}  // namespace vlt::toolkit
