/*
 * Exercises the C-style interface of area objects, which are integer handles to records holding
 * settings, result arrays and "is set" flags. Each test makes its own object, drives it through
 * setters, appends or deletions, and reads the outcome back through getters, flags and captured
 * standard output. Return codes carry much of the checking: 1 means done, 0 means there was
 * nothing to give or the request did not fit, and -1 is how field calls answer a handle that names
 * no area object. Per-atom areas also depend on an attached molecule, which has to be set before
 * single elements can be stored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/area/area_calculation.h"

namespace {

using surfaces_testing::make_test_molecule;
using surfaces_testing::SurfacesTest;

TEST_F(SurfacesTest, FreshAreaObjectHasNothingSet) {
  const int area = vq_make_area();
  ASSERT_NE(area, 0);
  EXPECT_STREQ(handle_type_name(area), "AREACALC");
  // A sentinel that no getter should overwrite: a getter for an unset field returns 0 and leaves
  // the output alone, so callers must check the return code before using the value.
  float value = -5.0F;
  EXPECT_EQ(vq_get_area_total(&value, area), 0);
  EXPECT_EQ(vq_get_area_probe_radius(&value, area), 0);
  EXPECT_EQ(value, -5.0F);
  // The record already holds a default radius of 1.4 although its flag is clear. That is why the
  // getter above returns 0: it goes by the flag, not by the stored number.
  EXPECT_EQ(vlt::toolkit::area_record_of(area)->probe_radius, 1.4F);
  EXPECT_EQ(vq_area_probe_radius_is_set(area), 0);
  EXPECT_EQ(vq_area_smoothing_is_set(area), 0);
  EXPECT_EQ(vq_get_area_smoothing_value(area), 0);
  EXPECT_EQ(vq_get_area_save_points(area), 0);
  for (const auto count : {vq_get_area_atom_area_count(area), vq_get_area_atom_force_count(area),
                           vq_get_area_radial_force_count(area), vq_get_area_atom_hessian_count(area)})
    EXPECT_EQ(count, 0);
  // With an empty array even index 0 is out of range, and fetching the whole array also reports 0.
  EXPECT_EQ(vq_get_area_atom_force_element(&value, 0, area), 0);
  EXPECT_EQ(vq_get_area_atom_force_all(&value, area), 0);
}

// Each plain field keeps its own value and flag: setting one sets no other.
TEST_F(SurfacesTest, PlainSettingsStoreTheirValuesAndFlags) {
  // One row per integer field, so a single loop can run them all. Setters take the value first and
  // the handle last; getters take the output pointer first.
  struct IntField {
    const char* name;
    int (*set)(int, int);
    int (*is_set)(int);
    int (*get)(int*, int);
  };
  struct FloatField {
    const char* name;
    int (*set)(float, int);
    int (*is_set)(int);
    int (*get)(float*, int);
  };
  // Row order matters: the loop below checks that the next row's flag is still clear after setting
  // the current one, so a field must not be listed twice in a row.
  const std::vector<IntField> ints = {
      {"molecule", vq_set_area_molecule, vq_area_molecule_is_set, vq_get_area_molecule},
      {"spare_int_1", vq_set_area_spare_int_1, vq_area_spare_int_1_is_set, vq_get_area_spare_int_1},
      {"sphere_points", vq_set_area_sphere_points, vq_area_sphere_points_is_set, vq_get_area_sphere_points},
      {"tessellation", vq_set_area_tessellation, vq_area_tessellation_is_set, vq_get_area_tessellation},
      {"include_hydrogens", vq_set_area_include_hydrogens, vq_area_include_hydrogens_is_set,
       vq_get_area_include_hydrogens},
      {"forces", vq_set_area_forces, vq_area_forces_is_set, vq_get_area_forces},
      {"radial_forces", vq_set_area_radial_forces, vq_area_radial_forces_is_set, vq_get_area_radial_forces},
      {"spare_int_2", vq_set_area_spare_int_2, vq_area_spare_int_2_is_set, vq_get_area_spare_int_2},
  };
  const std::vector<FloatField> floats = {
      {"lookup_scale", vq_set_area_lookup_scale, vq_area_lookup_scale_is_set, vq_get_area_lookup_scale},
      {"spare_float_1", vq_set_area_spare_float_1, vq_area_spare_float_1_is_set, vq_get_area_spare_float_1},
      {"spare_float_2", vq_set_area_spare_float_2, vq_area_spare_float_2_is_set, vq_get_area_spare_float_2},
      {"burial_threshold", vq_set_area_burial_threshold, vq_area_burial_threshold_is_set,
       vq_get_area_burial_threshold},
      {"spare_float_3", vq_set_area_spare_float_3, vq_area_spare_float_3_is_set, vq_get_area_spare_float_3},
      {"probe_radius", vq_set_area_probe_radius, vq_area_probe_radius_is_set, vq_get_area_probe_radius},
      {"gaussian_scale", vq_set_area_gaussian_scale, vq_area_gaussian_scale_is_set, vq_get_area_gaussian_scale},
      {"total", vq_set_area_total, vq_area_total_is_set, vq_get_area_total},
  };
  const int area = vq_make_area();
  for (std::size_t i = 0; i < ints.size(); ++i) {
    SCOPED_TRACE(ints[i].name);
    // Values differ per row, 100 for molecule up to 107 for spare_int_2, so a setter that writes
    // to another row's field shows up when the values are read back.
    EXPECT_EQ(ints[i].set(100 + static_cast<int>(i), area), 1);
    EXPECT_EQ(ints[i].is_set(area), 1);
    // The last row has no successor to check.
    if (i + 1 < ints.size()) {
      EXPECT_EQ(ints[i + 1].is_set(area), 0);
    }
  }
  for (std::size_t i = 0; i < floats.size(); ++i) {
    SCOPED_TRACE(floats[i].name);
    // Values run from 0.5 to 7.5 in steps of one. Floats hold these exactly, so the later
    // comparison can be for equality.
    EXPECT_EQ(floats[i].set(0.5F + static_cast<float>(i), area), 1);
    EXPECT_EQ(floats[i].is_set(area), 1);
    if (i + 1 < floats.size()) {
      EXPECT_EQ(floats[i + 1].is_set(area), 0);
    }
  }
  // Reading back waits until all setters have run; checking straight after each set would miss a
  // later setter overwriting an earlier field.
  for (std::size_t i = 0; i < ints.size(); ++i) {
    int value = 0;
    EXPECT_EQ(ints[i].get(&value, area), 1);
    EXPECT_EQ(value, 100 + static_cast<int>(i)) << ints[i].name;
  }
  for (std::size_t i = 0; i < floats.size(); ++i) {
    float value = 0;
    EXPECT_EQ(floats[i].get(&value, area), 1);
    EXPECT_EQ(value, 0.5F + static_cast<float>(i)) << floats[i].name;
  }
}

TEST_F(SurfacesTest, SmoothingNamesMatchExactly) {
  const int area = vq_make_area();
  char name[16] = "untouched";
  EXPECT_EQ(vq_get_area_smoothing_name(name, area), 0);
  // An unknown name still returns 1, so the return code does not tell whether the name was
  // accepted; only the flag does. Matching is by case and whole word.
  for (const char* other : {"Gaussian", "gauss", "discretes", "", "DISCRETE"}) {
    EXPECT_EQ(vq_set_area_smoothing(other, area), 1);
    EXPECT_EQ(vq_area_smoothing_is_set(area), 0) << other;
  }
  EXPECT_EQ(vq_set_area_smoothing("discrete", area), 1);
  // Discrete is stored as 0, the same number an unset object reports, so the flag or the name
  // getter is needed to tell the two apart.
  EXPECT_EQ(vq_get_area_smoothing_value(area), 0);
  EXPECT_EQ(vq_get_area_smoothing_name(name, area), 1);
  EXPECT_STREQ(name, "discrete");
  vq_set_area_smoothing("gaussian", area);
  EXPECT_EQ(vq_get_area_smoothing_value(area), 1);
  EXPECT_EQ(vq_get_area_smoothing_name(name, area), 1);
  EXPECT_STREQ(name, "gaussian");
  // A rejected name keeps the earlier choice: the value stays 1 for gaussian rather than being
  // reset.
  vq_set_area_smoothing("Discrete", area);
  EXPECT_EQ(vq_get_area_smoothing_value(area), 1);
}

TEST_F(SurfacesTest, AppendsGrowInStepsOfTen) {
  const int area = vq_make_area();
  for (int i = 0; i < 25; ++i) EXPECT_EQ(vq_append_area_atom_force(static_cast<float>(i), area), 1);
  EXPECT_EQ(vq_get_area_atom_force_count(area), 25);
  // Storage is rounded up to whole steps of ten: 25 entries need three steps, so 30 floats of 4
  // bytes, 120 bytes, while the count still reports the 25 in use.
  EXPECT_EQ(array_used_bytes(area, get_named_array("area.atom_force", area)), 30 * 4);
  std::vector<float> all(25);
  EXPECT_EQ(vq_get_area_atom_force_all(all.data(), area), 1);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)], static_cast<float>(i));
  float value = -1;
  EXPECT_EQ(vq_get_area_atom_force_element(&value, 24, area), 1);
  EXPECT_EQ(value, 24.0F);
  // Index 25 lies inside the 30 allocated slots but past the count, so bounds follow the count,
  // not the capacity.
  EXPECT_EQ(vq_get_area_atom_force_element(&value, 25, area), 0);
  EXPECT_EQ(vq_get_area_atom_force_element(&value, -1, area), 0);
  // Each array has its own count; one append to each of the others must leave the 25 atom forces
  // as they were.
  vq_append_area_atom_hessian(3.0F, area);
  vq_append_area_radial_force(4.0F, area);
  vq_append_area_atom_area(5.0F, area);
  EXPECT_EQ(vq_get_area_atom_hessian_count(area), 1);
  EXPECT_EQ(vq_get_area_radial_force_count(area), 1);
  EXPECT_EQ(vq_get_area_atom_area_element(&value, 0, area), 1);
  EXPECT_EQ(value, 5.0F);
  EXPECT_EQ(vq_get_area_atom_force_count(area), 25);
}

TEST_F(SurfacesTest, AtomAreasAreSizedByTheAttachedMolecule) {
  const int area = vq_make_area();
  // Without a molecule there is no atom count to size the array by, so the store returns 0.
  EXPECT_EQ(vq_set_area_atom_area_element(1.0F, 0, area), 0);
  std::vector<surfaces_testing::Atom> atoms(10, {0, 0, 0, 1.5F});
  const int molecule = make_test_molecule(atoms);
  vq_set_area_molecule(molecule, area);
  EXPECT_EQ(vq_set_area_atom_area_element(1.0F, 10, area), 0);
  // Storing one element makes the array full length: the count becomes 10, and the nine atoms not
  // written read as 0.
  EXPECT_EQ(vq_set_area_atom_area_element(2.5F, 3, area), 1);
  std::vector<float> areas(10, -1.0F);
  EXPECT_EQ(vq_get_area_atom_area_count(area), 10);
  vq_get_area_atom_area_all(areas.data(), area);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(areas[static_cast<std::size_t>(i)], i == 3 ? 2.5F : 0.0F);
  const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(vq_set_area_atom_area_all(values.data(), area), 1);
  vq_get_area_atom_area_all(areas.data(), area);
  EXPECT_EQ(areas, values);
  // A new atom count clears what was there.
  vq_set_molecule_atom_number(4, molecule);
  // With the atom number changed from 10 to 4, this store gives a fresh array of 4. Element 0,
  // which held 1.0, now reads 0.
  EXPECT_EQ(vq_set_area_atom_area_element(9.0F, 1, area), 1);
  EXPECT_EQ(vq_get_area_atom_area_count(area), 4);
  float value = -1;
  vq_get_area_atom_area_element(&value, 0, area);
  EXPECT_EQ(value, 0.0F);
}

// A handle that names no area object, and a molecule handle that no longer
// names a molecule, take the illegitimate-handle road and change nothing.
TEST_F(SurfacesTest, HandlesThatNameNoAreaObjectAreRefused) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.5F}});
  const int area = vq_make_area();
  vq_set_verbosity("standard", area);
  vq_printf(area, "%s", "");
  float value = 0;
  // Covers a live handle of another object type, zero, and a number that names no object here.
  for (const int wrong : {molecule, 0, 123456789}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(vq_set_area_probe_radius(2.0F, wrong), -1);
    EXPECT_EQ(vq_get_area_total(&value, wrong), -1);
    EXPECT_EQ(vq_append_area_atom_force(1.0F, wrong), -1);
    EXPECT_EQ(vq_get_area_atom_force_count(wrong), -1);
    EXPECT_EQ(vq_set_area_smoothing("discrete", wrong), -1);
    EXPECT_EQ(vq_get_area_saved_dot_total(nullptr, wrong), -1);
    EXPECT_EQ(vq_get_area_dots_array(wrong), nullptr);
    // Calculation answers a bad handle with 0, unlike the -1 of the field calls above.
    EXPECT_EQ(vq_calculate_area(wrong), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("illegitimate handle!: " + std::to_string(wrong) + "\n"), std::string::npos);
  }
  // Deleting through the wrong type's function must not destroy the object the handle really
  // names.
  EXPECT_EQ(vq_delete_area(molecule), 0);
  EXPECT_TRUE(vlt::toolkit::is_live_object(molecule));

  vq_set_area_molecule(molecule, area);
  // The area object still holds the molecule's handle after this, so the next calls meet a stale
  // reference, which gives -1 instead of the 0 for no molecule at all.
  vq_delete_molecule(molecule);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_set_area_atom_area_element(1.0F, 0, area), -1);
  EXPECT_EQ(vq_calculate_area(area), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // The message names the molecule's handle, not the area's, since the area handle itself is still
  // valid.
  EXPECT_NE(out.find("illegitimate handle!: " + std::to_string(molecule)), std::string::npos);
  EXPECT_EQ(vq_area_total_is_set(area), 0);
  EXPECT_EQ(vq_get_area_atom_area_count(area), 0);
}

TEST_F(SurfacesTest, SavedDotsNeedACalculationThatSavedThem) {
  const int area = vq_make_area();
  testing::internal::CaptureStdout();
  float dots[3];
  int counts[1];
  int total = -1;
  EXPECT_EQ(vq_get_area_saved_dots(dots, nullptr, counts, area), 0);
  EXPECT_EQ(vq_get_area_saved_dot_total(&total, area), 0);
  // Two identical lines, one from each of the two calls above.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "no dots allocated to this object\nno dots allocated to this object\n");
  EXPECT_EQ(total, -1);
  EXPECT_EQ(vq_get_area_dots_array(area), nullptr);
  // Asking for points to be saved only records the request; the dots themselves come from a later
  // calculation.
  EXPECT_EQ(vq_set_area_save_points(area), 1);
  EXPECT_EQ(vq_get_area_save_points(area), 1);
}

TEST_F(SurfacesTest, DeletingAnAreaObjectFreesItsHandle) {
  const int first = vq_make_area();
  const int second = vq_make_area();
  // Gives the second object a value, so the checks below can show that deleting the first leaves
  // its neighbour's data intact.
  vq_set_area_total(3.0F, second);
  EXPECT_EQ(vq_delete_area(first), 1);
  // A second delete of the same handle is refused with 0.
  EXPECT_EQ(vq_delete_area(first), 0);
  float total = 0;
  EXPECT_EQ(vq_get_area_total(&total, second), 1);
  EXPECT_EQ(total, 3.0F);
  // Only the second object is left, which also requires that no area objects remain from other
  // tests.
  EXPECT_EQ(object_type_count(vlt::toolkit::kAreaTag), 1);
}

}  // namespace
