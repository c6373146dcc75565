#pragma once
// Pieces shared by the grid-surface operations.

#include <optional>

#include "toolkit/surfaces/generation/molecule_spheres.h"

namespace vlt::toolkit {

inline constexpr float kGridSurfaceMargin = 6.0F;
inline constexpr float kGridSurfaceLevel = 0.5F;

// A molecule's spheres as set: these operations derive no radii. Empty,
// with a queued error naming the routine, when the atoms, coordinates or
// radii cannot be read; a molecule without atoms gives count 0 silently.
std::optional<MoleculeSpheres> spheres_with_radii(int molecule, const char* routine);

// The surface names no source object.
void clear_surface_source(int surface);

}  // namespace vlt::toolkit
