/*
 * Prints the position and handle of each counted entry through the printer, reading the shared
 * object system state.
 */
#include "toolkit/foundation/objects/handle_listing.h"

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/printer.h"

void dump_handles() {
  const vlt::toolkit::ObjectSystem& system = vlt::toolkit::foundation_state().objects;
  for (int i = 0; i < system.handle_count; ++i) vq_printf(0, "handle %d is %d\n", i, system.handles[i].handle);
}
