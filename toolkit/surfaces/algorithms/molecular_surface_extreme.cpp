// The deepest pocket of a molecule's molecular surface.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

constexpr float kExtremeResolution = 0.5F;

}  // namespace

float vq_molecular_surface_extreme(int molecule) {
  int surface = 0;
  // A surface that cannot be made gives 0.0, the same result as one without a negative volume.
  if (vq_make_molecular_surface(kExtremeResolution, molecule, &surface) != 1 || surface <= 0) return 0.0F;
  float extreme = 0.0F;
  int count = 0;
  if (vq_get_surface_vertex_count(&count, surface) == 1 && count > 0) {
    std::vector<float> volumes(static_cast<std::size_t>(count), 0.0F);
    // Only a negative volume counts: -2.5, 0 and 1 give -2.5, while 1 and 3 give 0.0.
    if (vq_surface_vertex_pockets(volumes.data(), nullptr, surface) == 1)
      extreme = std::min(0.0F, *std::min_element(volumes.begin(), volumes.end()));
  }
  // The surface belongs to this call, so it is deleted even when its volumes could not be read.
  vq_delete_surface(surface);
  return extreme;
}
