#pragma once
// SIGINT and SIGTERM are taken on one dedicated thread (blocked everywhere
// else), so the handler may log, sleep and end the process safely.

namespace vlt {

// Must run before any other thread starts, so that every thread inherits
// the blocked signals.
int StartSignalHandling();

// What the signal thread does with each signal it receives.
void SignalCallback(int signal);

}  // namespace vlt
