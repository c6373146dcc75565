// The process-wide settings of the surface algorithms.

#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace tk = vlt::toolkit;

// The two pick setters write the same flag, so the later call wins; the two transform setters
// below share translate_first in the same way.
void vq_set_surface_pick_lowest() { tk::surfaces_state().pick_lowest = 1; }
void vq_set_surface_pick_highest() { tk::surfaces_state().pick_lowest = 0; }
void vq_set_surface_transform_translate_first() { tk::surfaces_state().translate_first = 1; }
void vq_set_surface_transform_rotate_first() { tk::surfaces_state().translate_first = 0; }
// Stored as given, with no range check here.
void vq_set_surface_selection_margin(float value) { tk::surfaces_state().selection_margin = value; }
