// The opening line of the sphere snapping routines.
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/snapping/snapping_items.h"

namespace vlt::toolkit {

void print_repositioning(int handle, const MovingItems& items, const SnapTargets& targets, const char* sphere_word) {
  vq_printf(handle, "repositioning %d %s being scaled to %d %s\n", items.count(),
            items.are_vertices() ? "vertices" : "points", targets.count(),
            targets.are_spheres() ? sphere_word : "points");
}

}  // namespace vlt::toolkit
