/*
 * Isolates the surfaces tests from one another and builds their molecule and area inputs. The
 * fixture resets the surfaces state on both sides of a test, so neither earlier leftovers nor its
 * own objects leak across. The builders return handles, which tests pass on to the calls they
 * check.
 */
#pragma once
// What the surfaces tests share: a clean process state per test and small
// molecules built from coordinates, radii and optional atom names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/surfaces/area/area_object.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace surfaces_testing {

class SurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_surfaces_state(); }
  void TearDown() override { vlt::toolkit::reset_surfaces_state(); }
};

struct Atom {
  float x, y, z;
  float radius;
  const char* name = "C";
};

inline int make_test_molecule(const std::vector<Atom>& atoms, bool with_radii = true, bool with_names = true) {
  const int h = vq_make_molecule();
  // The count goes first because the setters below take only a pointer and a handle, no length.
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), h);
  std::vector<float> xyz;
  std::vector<float> radii;
  std::string names;
  for (const Atom& atom : atoms) {
    xyz.insert(xyz.end(), {atom.x, atom.y, atom.z});
    radii.push_back(atom.radius);
    // Names are packed end to end, each closed by a zero byte: C and CA become C, 0, C, A, 0.
    names += atom.name;
    names += '\0';
  }
  vq_set_molecule_coordinates(xyz.data(), h);
  if (with_radii) vq_set_molecule_radii(radii.data(), h);
  if (with_names) vq_set_molecule_atom_names(names.data(), h);
  return h;
}

// An area object on the molecule, with the tessellation when given.
inline int make_area_on(int molecule, const char* smoothing = nullptr) {
  const int area = vq_make_area();
  vq_set_area_molecule(molecule, area);
  if (smoothing != nullptr) vq_set_area_smoothing(smoothing, area);
  return area;
}

inline float area_total(int area) {
  // A failed call is recorded without ending the test, and the caller then sees -1 unless
  // something was written.
  float total = -1.0F;
  EXPECT_EQ(vq_get_area_total(&total, area), 1);
  return total;
}

inline std::vector<float> atom_areas(int area) {
  // A negative count would turn into a huge size when cast, so it is raised to 0 and gives an
  // empty vector.
  std::vector<float> areas(static_cast<std::size_t>(std::max(vq_get_area_atom_area_count(area), 0)));
  if (!areas.empty()) vq_get_area_atom_area_all(areas.data(), area);
  return areas;
}

}  // namespace surfaces_testing
