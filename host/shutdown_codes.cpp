/*
 * Maps an exit code to the constant text logged for it, line feed included.
 */
#include "host/shutdown_codes.h"

namespace vlt {

const char* ShutdownWord(int code) {
  switch (code) {
    case FINISHED_UNIT: return "FINISHED_UNIT\n";
    case SPECIAL_EXIT: return "SPECIAL_EXIT\n";
    case INTERRUPTED: return "INTERRUPTED\n";
    case CORE_OUTDATED: return "CORE_OUTDATED\n";
    case BAD_FILE_FORMAT: return "BAD_FILE_FORMAT\n";
    case BAD_FRAME_CHECKSUM: return "BAD_FRAME_CHECKSUM\n";
    case BAD_CORE_FILES: return "BAD_CORE_FILES\n";
    case BAD_WORK_UNIT: return "BAD_WORK_UNIT\n";
    case BAD_ARGUMENTS: return "BAD_ARGUMENTS\n";
    case MISSING_WORK_FILES: return "MISSING_WORK_FILES\n";
    case FILE_IO_ERROR: return "FILE_IO_ERROR\n";
    // Also reached by 118 and 119, which have no case of their own, so the result is never null.
    default: return "UNKNOWN_ERROR\n";
  }
}

}  // namespace vlt
