#pragma once
// A file of the core's own that cannot be written (a full disk, an I/O
// error) is not a fault of the work unit: the unit and its last good
// checkpoint stay for a later start, and the core ends with FILE_IO_ERROR.

namespace vlt {

// Logs the reason, removes what the frame in progress left half done and
// ends the process.
[[noreturn]] void StopOnFileError(const char* reason);
// The engine's call-back for a file of its own it could not write.
[[noreturn]] void ReportFileError();

}  // namespace vlt
