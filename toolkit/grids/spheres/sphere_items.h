#pragma once
// The five item layouts of the sphere mappings, read through one view.

#include <cstdint>

namespace vlt::toolkit {

struct ItemCentre {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct SphereItems {
  const void* items = nullptr;
  const float* radii = nullptr;  // per item, optional
  std::int64_t count = 0;
  int kind = 0;
  float probe_radius = 0.0F;
};

bool is_sphere_kind(int kind);
ItemCentre item_centre(const SphereItems& set, std::int64_t index);
// The radius in Angstrom: probe + the item's own r for spheres; for the other
// kinds probe + the radii entry when use_radii and radii are given, else the
// probe alone.
float item_radius(const SphereItems& set, std::int64_t index, bool use_radii);
// The words of "mapping %d ... with probe radius of %f\n" for a kind.
const char* mapping_message(int kind);

}  // namespace vlt::toolkit
