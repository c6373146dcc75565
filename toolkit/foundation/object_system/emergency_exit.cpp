/*
 * Prints a last diagnosis to stdout and ends the process. It checks the memory of the objects in
 * the handle table, lists new errors and warnings, closes the registered files and leaves through
 * fatal_end, which flushes the output.
 */
#include <cstdio>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"

namespace {

constexpr const char* kShortStars = "********************************\n";
constexpr const char* kLongStars = "***********************************************\n";

}  // namespace

void signal_cleanup_exit(int code) {
  std::fputs("\nSIGNAL HANDLER CALLED\n", stdout);
  std::fputs("CHECKING VQ_ARRAY BOUNDS\n", stdout);
  std::fputs(kShortStars, stdout);
  const vlt::toolkit::ObjectSystem& system = vlt::toolkit::foundation_state().objects;
  for (int i = 0; i < system.handle_count; ++i) {
    const int handle = system.handles[i].handle;
    // The ordered dump is printed just for handles whose check reports a positive result.
    if (check_memory_bounds(handle) > 0) {
      std::fputs("Memory for this table, ordered by pointer value\n", stdout);
      std::fputs(kLongStars, stdout);
      dump_table_ordered(handle);
    }
  }
  std::fputs(kShortStars, stdout);
  list_new_errors();
  list_new_warnings();
  std::fputs("CLOSING ALL OPEN FILES\n", stdout);
  close_all_registered();
  std::printf("ALL DONE\nExit code %d\n", code);
  // The code passed in is printed but does not become the exit status, which is
  // kExitMessagesListed whatever the caller gave.
  vlt::toolkit::fatal_end(vlt::toolkit::kExitMessagesListed);
}
