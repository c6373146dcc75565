/*
 * Installs a terminate handler that rethrows the active exception to learn its type, logs it and
 * ends through CoreShutdown.
 */
#include "host/uncaught_exceptions.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/shutdown_codes.h"

namespace vlt {

namespace {

[[noreturn]] void endThroughShutdown() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      CoreLog("Error: Out of memory\n");
    } catch (const std::exception& failure) {
      CoreLog("Error: Unexpected failure: %.256s\n", failure.what());
    } catch (...) {
      CoreLog("Error: Unexpected failure\n");
    }
    CoreShutdown(UNKNOWN_ERROR);
  }
  // Reached when terminate was called with no exception active, such as on destroying a joinable
  // std::thread.
  std::abort();
}

}  // namespace

void EndOnUncaughtExceptions() { std::set_terminate(endThroughShutdown); }

}  // namespace vlt
