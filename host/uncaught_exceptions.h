#pragma once
// An exception that no code catches (memory running out inside the engine
// or the toolkit, on any thread) ends the process through the host's
// shutdown, with UNKNOWN_ERROR and the unit kept, not by an abort that
// leaves the temporary files and no shutdown line.

namespace vlt {

// Before any other thread starts and before anything may throw.
void EndOnUncaughtExceptions();

}  // namespace vlt
