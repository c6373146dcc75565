#include "host/file_errors.h"

#include <string>

#include "engine/setup/host_callbacks.h"
#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/host_state.h"
#include "host/shutdown_codes.h"
#include "runtime/file_operations.h"

namespace vlt {

void StopOnFileError(const char* reason) {
  CoreLog("Error: %.256s\n", reason);
  CoreLog("- Keeping the work unit and its last checkpoint for a later start\n");
  // Never committed, so never trusted; removing it keeps the slot tidy.
  v3FileDelete(Host().names.withExtension(kPendingRestartExtension).c_str());
  CoreShutdown(FILE_IO_ERROR);
}

void ReportFileError() { StopOnFileError("The engine could not write its files (see its log)"); }

}  // namespace vlt
