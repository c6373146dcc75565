#pragma once
// Exit codes of the core: the client learns the outcome from these alone.

namespace vlt {

enum ShutdownCode : int {
  FINISHED_UNIT = 100,
  SPECIAL_EXIT = 101,
  INTERRUPTED = 102,
  CORE_OUTDATED = 110,
  BAD_FILE_FORMAT = 111,
  BAD_FRAME_CHECKSUM = 112,
  BAD_CORE_FILES = 113,
  BAD_WORK_UNIT = 114,
  BAD_ARGUMENTS = 115,
  MISSING_WORK_FILES = 116,
  FILE_IO_ERROR = 117,
  SLOT_IN_USE = 118,        // another core holds the slot; ends before any file is touched
  NO_ARCHIVE_MEMORY = 119,  // logged as UNKNOWN_ERROR
  UNKNOWN_ERROR = 119,      // out of memory, or a failure nothing caught; the unit is kept
};

inline constexpr int kNoArgumentsExit = 243;  // started without any argument: version only

// The word CoreShutdown logs for a code, line end included.
const char* ShutdownWord(int code);

}  // namespace vlt
