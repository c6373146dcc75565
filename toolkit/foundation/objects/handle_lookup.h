#pragma once
// Finding a live object by its handle: its entry, its type's name and its
// verbosity. It sits below the object system so that the files the object
// system itself uses (the memory tables, the printer) can name objects
// without including it.

#include "toolkit/foundation/state/object_system_state.h"

namespace vlt::toolkit {

// The handle-table entry of a live object; nullptr when the handle names none.
HandleEntry* find_handle_entry(int handle);
bool is_live_object(int handle);

}  // namespace vlt::toolkit

// The display name of the handle's type ("UNKNOWN" for none); the text
// holds until the next call.
const char* handle_type_name(int handle);
// 0 for a handle that names no object.
int get_verbosity(int handle);
