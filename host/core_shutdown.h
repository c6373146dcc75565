#pragma once
// The single exit path of the host. Runs once: whichever thread gets here
// first ends the process; any later caller waits for that end.

#include <cstdint>

namespace vlt {

[[noreturn]] void CoreShutdown(int code);
void RegisterProcessId(std::uint64_t id);

// From the moment its results are begun the unit counts as finished. The
// thread about to write them claims that; when an interrupt has claimed
// the end first, it waits for the interrupt to end the process instead.
void ClaimFinishing();
// The signal thread's claim: false when the results were begun first.
bool ClaimInterrupt();

}  // namespace vlt
