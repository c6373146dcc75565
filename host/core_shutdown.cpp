#include "host/core_shutdown.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/shutdown_codes.h"
#include "host/work_file_deletion.h"
#include "runtime/clock_and_signals.h"

namespace vlt {

namespace {

// The work thread may still be inside the engine or the toolkit (a signal or
// a fault of another thread brought us here), so the process must not run
// its exit handlers and static destructors under it: every file of our own
// is closed by now, the standard streams are flushed, and the process ends
// as if killed, which every file of the slot is made to survive.
[[noreturn]] void endAtOnce(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

void RegisterProcessId(std::uint64_t) {}

void ClaimFinishing() {
  int expected = kUnitRunning;
  if (Host().unit_end.compare_exchange_strong(expected, kUnitFinishing) || expected == kUnitFinishing) return;
  for (;;) v3Sleep(1000);
}

bool ClaimInterrupt() {
  int expected = kUnitRunning;
  return Host().unit_end.compare_exchange_strong(expected, kUnitInterrupted) || expected == kUnitInterrupted;
}

void CoreShutdown(int code) {
  HostState& host = Host();
  // Only the first caller ends the process; the exit ends every other thread.
  if (host.shutting_down.exchange(true)) {
    for (;;) v3Sleep(1000);
  }
  host.shutdown_thread.store(std::this_thread::get_id());
  // One call, so that a line the work thread logs meanwhile cannot land
  // between the heading and its word.
  CoreLog("\nVeltrane2 Core Shutdown: %.64s", ShutdownWord(code));
  // File names exist only once the options were read and the names built.
  if (!host.names.base.empty()) {
    if (code == FINISHED_UNIT) {
      DeleteWorkFiles(host.names.base.c_str());
      ReachStage(CommitStage::work_files_deleted);
    }
    if (DeleteTemporaryFiles(host.names.base.c_str()) != 0) CoreLog("Failed to delete temporary files");
  }
  CloseCoreLog();
  RegisterProcessId(0);
  endAtOnce(code);
}

}  // namespace vlt
