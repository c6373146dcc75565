#pragma once
// The frame of every engine run: the start that resets the engine's state
// and opens its log, the banner, the fatal stop and the normal end.

#include <string_view>

namespace vlt::engine {

struct Engine;

// Resets the process-wide counts and flags, opens the engine log (replacing
// a file of that name) on a free unit and prints the banner.
void initial(Engine& e, std::string_view log_name);
// Fills the residue-code table.
void initres(Engine& e);
// The banner: five lines to the host's core log, a framed one in the engine log.
void promo(Engine& e);
// Writes the stop lines, closes the engine log and ends in the host's
// faulty-unit report. Works before the log is open too.
[[noreturn]] void fatal(Engine& e);
// An empty record and the message on the engine log, then the fatal stop.
[[noreturn]] void fatalWith(Engine& e, std::string_view message);
// One of the engine's own files could not be written (a full disk): not a
// fault of the unit. The message goes to the engine log where it still can,
// then the host's file-error stop, which keeps the unit.
[[noreturn]] void fileError(Engine& e, std::string_view message);
// Closes the engine log and tells the host of the normal end.
void final(Engine& e);

}  // namespace vlt::engine
