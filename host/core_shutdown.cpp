#include "host/core_shutdown.h"

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/shutdown_codes.h"
#include "host/work_file_deletion.h"
#include "runtime/clock_and_signals.h"
#include "runtime/processes.h"

namespace vlt {

void RegisterProcessId(std::uint64_t) {}

void CoreShutdown(int code) {
  HostState& host = Host();
  // Only the first caller ends the process; the exit ends every other thread.
  if (host.shutting_down.exchange(true)) {
    for (;;) v3Sleep(1000);
  }
  // One call, so that a line the work thread logs meanwhile cannot land
  // between the heading and its word.
  CoreLog("\nVeltrane2 Core Shutdown: %.64s", ShutdownWord(code));
  // File names exist only once the options were read and the names built.
  if (!host.names.base.empty()) {
    if (code == FINISHED_UNIT) DeleteWorkFiles(host.names.base.c_str());
    if (DeleteTemporaryFiles(host.names.base.c_str()) != 0) CoreLog("Failed to delete temporary files");
  }
  CloseCoreLog();
  RegisterProcessId(0);
  v3ProcessEnd(static_cast<std::uint32_t>(code));
}

}  // namespace vlt
