#pragma once
// The hash that finds a handle's entry in one step: the bucket of a handle
// is its low bits; a bucket that counts exactly one entry points at it, any
// other bucket falls back to a scan of the handle table.

#include "toolkit/foundation/state/object_system_state.h"

namespace vlt::toolkit {

void allocate_handle_hash(HandleHash& hash);
// Enters the handle that takes table position `position`.
void enter_handle(HandleHash& hash, int handle, int position);
void rebuild_handle_hash(HandleHash& hash, const HandleEntry* entries, int count);
// One more bit of buckets; the process ends when the buckets would pass 2^29.
void grow_handle_hash(HandleHash& hash, const HandleEntry* entries, int count);
// The table position of the handle's entry, -1 when none.
int find_handle_position(const HandleHash& hash, const HandleEntry* entries, int count, int handle);

}  // namespace vlt::toolkit
