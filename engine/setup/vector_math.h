/*
 * Gathers an atom's coordinates from the separate x, y and z arrays into a Vector3, on which the
 * difference and the two products then work by value.
 */
#pragma once
// Three-vector arithmetic on atom positions.

#include "engine/setup/engine_context.h"

namespace vlt::engine {

inline Vector3 position(const AtomCoordinates& atoms, int atom) {
  const auto i = static_cast<std::size_t>(atom);
  return {atoms.x[i], atoms.y[i], atoms.z[i]};
}
inline Vector3 position(const Engine& e, int atom) { return position(e.atom_coordinates, atom); }

inline Vector3 minus(const Vector3& p, const Vector3& q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }

// Right-handed: x cross y gives +z, and swapping p and q flips the sign.
inline Vector3 cross(const Vector3& p, const Vector3& q) {
  return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}

inline double dot(const Vector3& p, const Vector3& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }

}  // namespace vlt::engine
