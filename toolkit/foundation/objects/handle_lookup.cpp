/*
 * Answers questions about a handle by finding its entry through the handle hash in the shared
 * object system. The other lookups go through find_handle_entry, so an unknown handle gives them a
 * null entry, which they turn into false, "UNKNOWN" or 0.
 */
#include "toolkit/foundation/objects/handle_lookup.h"

#include <string>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/handle_hash.h"

namespace vlt::toolkit {

namespace {

const char* display_name(int tag) {
  switch (tag) {
    case 1: return "HANDLE";
    case 2: return "LIST";
    case 3: return "MOLECULE";
    case 4: return "GRID";
    case 5: return "SURFACE";
    case 6: return "LOOKUP";
    case 7: return "QEL";
    case 8: return "AREACALC";
    case 9: return "OVERLAY";
    case 14: return "ECONSTRUCT";
    case 15: return "EMER";
    case 16: return "BINDCALC";
    case 17: return "PCCALC";
    case 18: return "ETCALC";
    default: return "UNKNOWN";
  }
}

}  // namespace

// The result points into the live handle table, not to a copy, so it must not be kept across
// changes to that table.
HandleEntry* find_handle_entry(int handle) {
  ObjectSystem& system = foundation_state().objects;
  if (!system.initialised) return nullptr;
  const int position = find_handle_position(system.hash, system.handles, system.handle_count, handle);
  return position < 0 ? nullptr : &system.handles[position];
}

bool is_live_object(int handle) { return find_handle_entry(handle) != nullptr; }

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

const char* handle_type_name(int handle) {
  const tk::HandleEntry* entry = tk::find_handle_entry(handle);
  std::string& buffer = tk::foundation_state().objects.type_name_buffer;
  // Tag 0 has no case in display_name, so a missing entry takes the default name.
  buffer = tk::display_name(entry == nullptr ? 0 : entry->type_tag);
  return buffer.c_str();
}

int get_verbosity(int handle) {
  const tk::HandleEntry* entry = tk::find_handle_entry(handle);
  return entry == nullptr ? 0 : entry->verbosity;
}
