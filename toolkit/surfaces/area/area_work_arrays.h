#pragma once
// Names of the arrays an area calculation leaves in its object's memory
// table (and one in the molecule's), and the typed access to them. A
// calculation reuses each by name, so repeated calculations on one object
// keep one array of each.

#include <cstdint>
#include <optional>
#include <span>

namespace vlt::toolkit {

inline constexpr const char* kAreaPositions = "apos:vq_area";
inline constexpr const char* kAreaRadii = "radii:vq_area";
inline constexpr const char* kAreaSquaredRadii = "srad:vq_area";
inline constexpr const char* kAreaMarks = "arad:vq_area";
inline constexpr const char* kAreaExponents = "exponent:vq_area";
inline constexpr const char* kAreaForces = "g_force:vq_area";
inline constexpr const char* kAreaRadialForces = "g_radial_force:vq_area";
inline constexpr const char* kAreaPointHeads = "pplist:vq_area";
inline constexpr const char* kAreaKeptPoints = "scoord:vq_area";
inline constexpr const char* kAreaKeptDensities = "g_save:vq_area";
inline constexpr const char* kAreaDots = "g_dots:vq_area";
inline constexpr const char* kAreaDotStrengths = "g_strength:vq_area";
inline constexpr const char* kAreaSavedIndex = "g_saved_index:vq_area";
inline constexpr const char* kAreaNormals = "normals";
inline constexpr const char* kAreaVertices = "Vertices";
inline constexpr const char* kAreaFloatVertices = "fVertices";
inline constexpr const char* kAreaPointIndex = "rad_index";
inline constexpr const char* kAreaProximityHeads = "prox_grid";
inline constexpr const char* kAreaProximityList = "prox_list";
inline constexpr const char* kAreaElementLetters = "el_name:vq_area";  // in the molecule's table

// The elements a table array of this element size can hold for the count;
// nothing for a negative count or one whose bytes exceed a table's 32 bits.
std::optional<int> area_array_count(std::int64_t elements, int element_size);

// The named array of the handle's table, resized to count elements (the
// existing one reused), or a new one. Empty when the count is refused.
template <class T>
std::span<T> area_work_array(int handle, const char* name, std::int64_t count, bool zeroed = false);

// The named array with as many elements as it holds; empty when absent.
template <class T>
std::span<T> stored_work_array(int handle, const char* name);

}  // namespace vlt::toolkit
