#pragma once
// Small molecules for the geometry tests, made from coordinates (and atom
// names), and the rigid-motion invariants the tests compare.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace geometry_testing {

using Coordinates = std::vector<float>;

// names: packed, one NUL-terminated name per atom; empty for none.
inline int molecule_from(const Coordinates& xyz, const std::string& names = {}) {
  const int h = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(xyz.size() / 3), h);
  vq_set_molecule_coordinates(xyz.data(), h);
  if (!names.empty()) vq_set_molecule_atom_names(names.c_str(), h);
  return h;
}

inline Coordinates coordinates_of(int h) {
  int n = 0;
  vq_get_molecule_atom_number(&n, h);
  Coordinates xyz(3 * static_cast<std::size_t>(n));
  EXPECT_EQ(vq_get_molecule_coordinates(xyz.data(), h), 1);
  return xyz;
}

// Every interatomic distance, pair by pair.
inline std::vector<double> distances(const float* xyz, int n) {
  std::vector<double> d;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double s = 0.0;
      for (int a = 0; a < 3; ++a) s += std::pow(xyz[3 * i + a] - xyz[3 * j + a], 2);
      d.push_back(std::sqrt(s));
    }
  return d;
}

// The signed volume spanned from atom 0 to atoms 1, 2, 3: kept by a
// rotation, negated by a reflection.
inline double signed_volume(const float* xyz) {
  double v[3][3];
  for (int r = 0; r < 3; ++r)
    for (int a = 0; a < 3; ++a) v[r][a] = xyz[3 * (r + 1) + a] - xyz[a];
  return v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
         v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
}

// The copy is the same rigid body as the original: distances and handedness kept.
inline void expect_rotation_of(const float* original, const float* copy, int n, double tolerance) {
  const auto before = distances(original, n);
  const auto after = distances(copy, n);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], tolerance) << "pair " << i;
  EXPECT_NEAR(signed_volume(copy), signed_volume(original), 10 * tolerance);
}

inline void expect_coordinates_near(const Coordinates& actual, const Coordinates& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
}

}  // namespace geometry_testing
