// The area object's lifecycle: type registration on first use, creation
// with every field unset, deletion with its whole memory table.

#include "toolkit/surfaces/area/area_object.h"

#include <cstring>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

void ensure_area_type() {
  const TypeSlot& slot = foundation_state().objects.types[static_cast<std::size_t>(kAreaTag)];
  if (!slot.registered)
    register_object_type(kAreaTag, kAreaTypeName, static_cast<int>(sizeof(area_record)), kAreaGrowth);
}

}  // namespace

area_record* area_record_of(int handle) { return object_record<area_record>(handle, kAreaTag); }

area_record* checked_area(int handle) {
  area_record* record = area_record_of(handle);
  if (record == nullptr) vq_printf(0, "illegitimate handle!: %d\n", handle);
  return record;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_make_area() {
  tk::ensure_area_type();
  int handle = 0;
  if (tk::make_object<tk::area_record>(tk::kAreaTag, handle) == nullptr) return 0;
  area_record_init(translate_handle(handle));
  return handle;
}

// The probe radius starts at 1.4 with its flag clear, so a calculation
// takes the process-wide probe radius until a caller sets this one.
void area_record_init(int index) {
  const tk::TypeSlot& slot = tk::foundation_state().objects.types[static_cast<std::size_t>(tk::kAreaTag)];
  if (!slot.registered || slot.base == nullptr || index < 0 || index >= slot.live_count) return;
  auto* record = reinterpret_cast<tk::area_record*>(slot.base + static_cast<std::size_t>(index) * sizeof(tk::area_record));
  std::memset(static_cast<void*>(record), 0, sizeof(tk::area_record));
  record->probe_radius = tk::kInitialAreaProbeRadius;
}

// Only an area object is deleted here: another object's handle must not
// lose its object through the area calls.
int vq_delete_area(int handle) {
  if (tk::area_record_of(handle) == nullptr) {
    warning_printf("can not delete, no area object with handle %d\n", handle);
    return 0;
  }
  return delete_object(handle) == 1 ? 1 : 0;
}
