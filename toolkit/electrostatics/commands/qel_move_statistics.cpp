// Energy statistics of the random and duplex macros and their line in
// "r_r_energies".
#include <cmath>
#include <cstdio>
#include <string>

#include "toolkit/electrostatics/commands/qel_macro_stepping.h"
#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit::macro_stepping {

namespace {
// The moves' energies file, always in the working directory.
constexpr const char* kMoveFile = "r_r_energies";
// Both extremes start beyond the opposite end, so the first recorded energy within ±10000000
// replaces both. With energy -52.5, the high goes from -10000000 to -52.5 and the low from
// 10000000 to -52.5.
constexpr float kNoHigh = -10000000.0F;
constexpr float kNoLow = 10000000.0F;
}  // namespace

void start_moves(int handle, qel_run_state& state, std::int32_t count) {
  state.move_count = count;
  // A count equal to kQelMoveSlots still passes, since slots 0 to count - 1 then fit exactly. Zero
  // or a negative count passes too, and the macro's summary deals with it.
  if (count > kQelMoveSlots) {
    vq_printf(handle, "%s", "too many (>1000) random runs called for!\n");
    fatal_end(kExitTooManyMoves);
  }
  state.move_high = kNoHigh;
  state.move_low = kNoLow;
}

void record_move(qel_run_state& state, std::int32_t k, float energy) {
  // The random macro passes macro_step - 2, so its second visit fills slot 0. The bound guards the
  // array alone: an energy with no slot still counts towards the extremes below.
  if (k >= 0 && k < kQelMoveSlots) state.move_energies[static_cast<std::size_t>(k)] = energy;
  if (energy > state.move_high) state.move_high = energy;
  if (energy < state.move_low) state.move_low = energy;
}

MoveStatistics move_statistics(const qel_run_state& state, std::int32_t count) {
  MoveStatistics statistics;
  // Such a count returns zeros, which keeps the loops inside the array and the division away from
  // zero.
  if (count < 1 || count > kQelMoveSlots) return statistics;
  const auto n = static_cast<std::size_t>(count);
  float sum = 0.0F;
  for (std::size_t k = 0; k < n; ++k) sum += state.move_energies[k];
  statistics.mean = sum / static_cast<float>(count);
  if (count < 2) return statistics;
  float squares = 0.0F;
  for (std::size_t k = 0; k < n; ++k) {
    const float d = state.move_energies[k] - statistics.mean;
    squares += d * d;
  }
  // Sample deviation, divided by count - 1: energies 1, 2 and 3 have mean 2 and squares 2, giving
  // sqrt(2 / 2) = 1.
  statistics.deviation = std::sqrt(squares / static_cast<float>(count - 1));
  return statistics;
}

void append_move_line(int handle, const std::string& line) {
  std::FILE* file = registry_open(kMoveFile, "a");
  if (file == nullptr) {
    vq_printf(handle, "Cannot open file %s\n", kMoveFile);
    return;
  }
  std::fputs(line.c_str(), file);
  registry_close(file);
}

std::string move_label(int handle, const qel_run_state& state) {
  if (state.file_list_text == nullptr) return state.command_file;
  const std::string& name = state.current_molecule_file;
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    vq_printf(handle, "%s", "using null to copy \n");
    return name;
  }
  // The slash stays in the label: "set/a.pdb" gives "/a.pdb".
  return name.substr(slash);
}

void print_move_summary(int handle, const qel_run_state& state, const MoveStatistics& statistics) {
  // The high comes before the low here, while the random macro's file line puts the low first.
  vq_printf(handle, "Average/Std/high/low energy %f %f %f %f\nwritten to file: r_r_energies\n",
            static_cast<double>(statistics.mean), static_cast<double>(statistics.deviation),
            static_cast<double>(state.move_high), static_cast<double>(state.move_low));
}

}  // namespace vlt::toolkit::macro_stepping
