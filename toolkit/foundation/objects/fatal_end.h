#pragma once
// Every fatal end of the toolkit goes through here, so that the exit codes
// stay in one place and a test can watch for them (a death test or a child).

namespace vlt::toolkit {

// Flushes both standard streams and ends the process with this status.
[[noreturn]] void fatal_end(int status);

// The exit statuses the toolkit ends with.
inline constexpr int kExitMessagesListed = 1;  // list_messages_and_exit, signal_cleanup_exit
inline constexpr int kExitNullPointer = 2;     // "OUT OF MEMORY!"
inline constexpr int kExitCorruptTable = 3;    // "FIX this bug!!!"
inline constexpr int kExitGarbagePointer = 4;  // "Exiting program."
// Out of memory anywhere; also vq_memory's end, which must not look like success.
inline constexpr int kExitOutOfMemory = 7;
inline constexpr int kExitHashFull = 107;

}  // namespace vlt::toolkit
