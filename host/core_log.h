#pragma once
// The core log: "logfile_<suffix>.txt", truncated at every start, and
// standard output with -echo. Formats use only what both the platform's
// printf and the runtime's print engine read alike (%u %X %s with a
// precision, %.*s, %.2f ...), so the compiler checks them as printf formats.

namespace vlt {

inline constexpr unsigned kCoreLogMessageLimit = 1024;

void CoreLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the log with write, create and truncate; the run goes on without it
// when that fails.
void OpenCoreLog();
void CloseCoreLog();

}  // namespace vlt
