/*
 * Holds the fixed table of macro names and the text helpers around it. A caller lower-cases a name
 * first, then tests it against the table, and prints the same table when the test fails.
 */
#include <algorithm>
#include <array>

#include "toolkit/electrostatics/entry/qel_macro_composer.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// Lookup compares whole names exactly, so the shared prefixes of "focussing" and
// "focussing_forces" cannot be confused.
constexpr std::array<std::string_view, 13> kMacroNames{"run",
                                                       "qscore",
                                                       "atom_potentials_no_grid",
                                                       "atom_potentials",
                                                       "forces",
                                                       "focussing",
                                                       "focussing_forces",
                                                       "binding",
                                                       "grid",
                                                       "surface_energy_grid",
                                                       "surface_charge_grid",
                                                       "descriptors",
                                                       "solvation"};

// "file" and one separator character come before a job file's name.
constexpr std::size_t kJobFilePrefix = 5;

}  // namespace

std::span<const std::string_view> qel_macro_names() { return kMacroNames; }

std::string lowered_macro_name(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    // The range test is independent of the locale; digits, underscores and bytes outside A-Z pass
    // through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

int is_qel_macro(std::string_view lowered) {
  return std::find(kMacroNames.begin(), kMacroNames.end(), lowered) != kMacroNames.end() ? 1 : 0;
}

void print_unknown_macro(int handle, std::string_view name) {
  // A view need not end in a null character, which %s requires, hence the copy.
  const std::string shown(name);
  vq_printf(handle, "no such macro as: %s\n", shown.c_str());
  std::string list = "possible are: \n";
  for (const auto macro : kMacroNames) {
    list.append(macro);
    list.push_back('\n');
  }
  vq_printf(handle, "%s", list.c_str());
}

std::string job_file_name(std::string_view text) {
  // "file:a" has six characters and gives "a"; "file" and "file:" give an empty name. The size
  // test also keeps substr from throwing on the four-character "file".
  return text.size() > kJobFilePrefix ? std::string(text.substr(kJobFilePrefix)) : std::string();
}

}  // namespace vlt::toolkit
