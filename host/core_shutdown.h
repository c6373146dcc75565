#pragma once
// The single exit path of the host. Runs once: whichever thread gets here
// first ends the process; any later caller waits for that end.

#include <cstdint>

namespace vlt {

[[noreturn]] void CoreShutdown(int code);
void RegisterProcessId(std::uint64_t id);

}  // namespace vlt
