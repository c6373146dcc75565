#include "host/signal_handling.h"

#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/host_state.h"
#include "host/shutdown_codes.h"
#include "runtime/clock_and_signals.h"

namespace vlt {

namespace {

constexpr std::uint32_t kChecksummingPause = 50;  // ms

}  // namespace

int StartSignalHandling() { return v3SignalThread(SignalCallback); }

// The signal thread keeps taking signals after this returns, so an unknown
// one needs no new registration.
void SignalCallback(int signal) {
  const auto number = static_cast<std::uint32_t>(signal);
  if (number != kV3SignalInterrupt && number != kV3SignalTerminate) {
    CoreLog("Received unknown signal from OS (%u). Ignoring...", number);
    return;
  }
  // Once the results are begun the unit is finished: the thread that writes
  // them ends the process with its own code after the clean-up.
  if (!ClaimInterrupt()) {
    CoreLog("Got kill while writing the results; finishing the unit first\n");
    return;
  }
  // A frame or digest half written would make the next start throw the run away.
  while (Host().checksumming.load() != 0) {
    CoreLog("Got kill during checksumming! Sleeping for 50ms...\n");
    v3Sleep(kChecksummingPause);
  }
  CoreShutdown(INTERRUPTED);
}

}  // namespace vlt
