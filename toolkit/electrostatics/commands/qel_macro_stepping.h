#pragma once
// The stepping that every macro command shares. A macro line is two
// consecutive commands, slots s and s + 1; each step writes a generated
// command into its section's spare entry, points slot s at it and moves the
// loop's index back, so the loop runs it at s and returns through s + 1.

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit::macro_stepping {

// More random or duplex moves than the statistics hold end the process.
inline constexpr int kExitTooManyMoves = 15;

// "test" and "focussing" print their steps and end one way, "random" and
// "duplex" another.
enum class Messages { plain, moves };

// Counts the visit and prints the step message. From the second visit on the loop comes from
// slot s + 1; afterwards command_index is s either way.
void visit(int handle, qel_run_state& state, const macro_command& entry, Messages messages);

// Writes a solve (convergence v, iteration count n, no solvation mark) into
// the spare action entry and lets the loop run it at slot s. false after a
// message when the script has no spare entry or slot s + 1 is no macro.
bool generate_solve(int handle, qel_run_state& state, float convergence, std::int32_t iterations);
bool generate_action(int handle, qel_run_state& state, std::string_view word);
bool generate_grid_spacing(int handle, qel_run_state& state, float spacing);

// Slot s holds its macro entry again, the step counter is 0 and the loop
// continues behind slot s + 1; then the end message.
void end_macro(int handle, qel_run_state& state, const macro_command& entry, Messages messages);

// The run stops as a failure, its unprotected arrays purged, when a step
// cannot be generated.
QelStep refuse_step(int handle, const macro_command& entry);

// Random and duplex moves: the energy statistics and their line in
// "r_r_energies".
struct MoveStatistics {
  float mean = 0.0F;
  float deviation = 0.0F;
};

// Step 1 of "random" and "duplex": the count, held to the room for energies
// (more ends the process with kExitTooManyMoves), and the extremes reset.
void start_moves(int handle, qel_run_state& state, std::int32_t count);
// e of one move into slot k and the extremes; a slot outside the room is
// not kept.
void record_move(qel_run_state& state, std::int32_t k, float energy);
// Mean and deviation of the first count energies, in single precision; a
// single move has deviation 0.
MoveStatistics move_statistics(const qel_run_state& state, std::int32_t count);
// Appends one line to "r_r_energies" in the working directory; a file that
// cannot be opened loses the line, not the run.
void append_move_line(int handle, const std::string& line);
// The random macro's label: the list molecule's name from its last "/" on,
// else the file of the last input or output command.
std::string move_label(int handle, const qel_run_state& state);
// The closing "Average/Std/high/low" message.
void print_move_summary(int handle, const qel_run_state& state, const MoveStatistics& statistics);

// "test", "focussing", "random", "duplex" and "binding".
QelStep run_binding_macro(int handle, qel_run_state& state, const macro_command& entry);
QelStep run_test_macro(int handle, qel_run_state& state, const macro_command& entry);
QelStep run_focussing_macro(int handle, qel_run_state& state, const macro_command& entry);
QelStep run_random_macro(int handle, qel_run_state& state, const macro_command& entry);
QelStep run_duplex_macro(int handle, qel_run_state& state, const macro_command& entry);

}  // namespace vlt::toolkit::macro_stepping
