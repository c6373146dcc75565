#pragma once
// The area calculation object: one area_record per object in the object
// system (type 8, "area"), its result arrays named arrays of the object's
// own memory table. The handle is always the last argument. Results: 1 done;
// 0 refused or not set; -1 for a handle that names no area object (after
// "illegitimate handle!: %d\n" through vq_printf with handle 0).

#include <cstdint>
#include <span>

namespace vlt::toolkit {

inline constexpr int kAreaTag = 8;
inline constexpr const char* kAreaTypeName = "area";
inline constexpr int kAreaGrowth = 100;
inline constexpr float kInitialAreaProbeRadius = 1.4F;

inline constexpr const char* kAtomAreaKey = "area.atom_area";
inline constexpr const char* kAtomForceKey = "area.atom_force";
inline constexpr const char* kRadialForceKey = "area.radial_force";
inline constexpr const char* kAtomHessianKey = "area.atom_hessian";

// Every value field is followed by its set flag, except save_points. The
// array pointers are caches of the named arrays; the table is the truth and
// the counts are checked against it before any element is read or written.
struct area_record {
  std::int32_t molecule;  // handle of the molecule measured
  std::int32_t molecule_set;
  std::int32_t spare_int_1;
  std::int32_t spare_int_1_set;
  std::int32_t smoothing;  // 1 "gaussian", 0 "discrete"; unset counts as Gaussian
  std::int32_t smoothing_set;
  float lookup_scale;
  std::int32_t lookup_scale_set;
  float spare_float_1;
  std::int32_t spare_float_1_set;
  float spare_float_2;
  std::int32_t spare_float_2_set;
  float burial_threshold;
  std::int32_t burial_threshold_set;
  float spare_float_3;
  std::int32_t spare_float_3_set;
  float probe_radius;  // Angstrom
  std::int32_t probe_radius_set;
  float gaussian_scale;
  std::int32_t gaussian_scale_set;
  std::int32_t tessellation;  // unset: built-in 162 points; 0..5 icosahedral; < 0 "tri" of level -value
  std::int32_t tessellation_set;
  std::int32_t sphere_points;
  std::int32_t sphere_points_set;
  std::int32_t include_hydrogens;
  std::int32_t include_hydrogens_set;
  float total;  // square Angstrom
  std::int32_t total_set;
  float* atom_area;
  std::int32_t atom_area_count;
  float* atom_force;  // 3 per atom, appended
  std::int32_t atom_force_count;
  float* radial_force;
  std::int32_t radial_force_count;
  float* atom_hessian;
  std::int32_t atom_hessian_count;
  std::int32_t forces;
  std::int32_t forces_set;
  std::int32_t radial_forces;
  std::int32_t radial_forces_set;
  std::int32_t spare_int_2;
  std::int32_t spare_int_2_set;
  std::int32_t save_points;
};

// The record of a live area object; nullptr for any other handle. Valid
// until the next area object is made or deleted.
area_record* area_record_of(int handle);
// As area_record_of, printing "illegitimate handle!: %d\n" through vq_printf
// with handle 0 when the handle names no area object.
area_record* checked_area(int handle);

// Append every value as that many single appends would (the same count and
// capacity), resizing the array once. 1; 0 when the array cannot grow.
int append_area_atom_force_values(std::span<const float> values, int handle);
int append_area_radial_force_values(std::span<const float> values, int handle);

}  // namespace vlt::toolkit

int vq_make_area();
void area_record_init(int index);
int vq_delete_area(int handle);

// Plain settings and results: the setter stores and raises the flag (1),
// is-set returns the flag, the getter copies a set value (1) or leaves *out
// alone (0).
#define VLT_AREA_PLAIN_FIELDS(X)                                  \
  X(molecule, int) X(spare_int_1, int) X(lookup_scale, float)     \
  X(spare_float_1, float) X(spare_float_2, float)                 \
  X(burial_threshold, float) X(spare_float_3, float)              \
  X(probe_radius, float) X(gaussian_scale, float)                 \
  X(sphere_points, int) X(tessellation, int)                      \
  X(include_hydrogens, int) X(forces, int) X(radial_forces, int)  \
  X(total, float) X(spare_int_2, int)

#define VLT_AREA_DECLARE_PLAIN(field, type)         \
  int vq_set_area_##field(type value, int handle);  \
  int vq_area_##field##_is_set(int handle);         \
  int vq_get_area_##field(type* out, int handle);
VLT_AREA_PLAIN_FIELDS(VLT_AREA_DECLARE_PLAIN)
#undef VLT_AREA_DECLARE_PLAIN

// "gaussian" (1) or "discrete" (0), matched exactly; another name changes
// nothing and still returns 1.
int vq_set_area_smoothing(const char* name, int handle);
int vq_area_smoothing_is_set(int handle);
int vq_get_area_smoothing_name(char* buffer, int handle);
int vq_get_area_smoothing_value(int handle);

int vq_set_area_save_points(int handle);
int vq_get_area_save_points(int handle);

// Result arrays: count; all (0 when empty); element (0 when empty or out of
// range); append (capacity in steps of 10, always room for the next value).
#define VLT_AREA_RESULT_ARRAYS(X) X(atom_area) X(atom_force) X(radial_force) X(atom_hessian)

#define VLT_AREA_DECLARE_ARRAY(array)                             \
  int vq_get_area_##array##_count(int handle);                    \
  int vq_get_area_##array##_all(float* buffer, int handle);       \
  int vq_get_area_##array##_element(float* out, int index, int handle); \
  int vq_append_area_##array(float value, int handle);
VLT_AREA_RESULT_ARRAYS(VLT_AREA_DECLARE_ARRAY)
#undef VLT_AREA_DECLARE_ARRAY

// Sized by the attached molecule's atom count n: 0 when n is 0 or the index
// is outside 0 .. n-1; a new n clears the array first.
int vq_set_area_atom_area_element(float value, int index, int handle);
int vq_set_area_atom_area_all(const float* values, int handle);

// The dots a calculation with save_points kept, in atom order: dots 3 floats
// each, strengths (Gaussian kind) 1 float each, counts 1 int per atom.
int vq_get_area_saved_dots(float* dots, float* strengths, int* counts, int handle);
int vq_get_area_saved_dot_total(int* total, int handle);
float* vq_get_area_dots_array(int handle);
float* vq_get_area_strengths_array(int handle);
int* vq_get_area_saved_index_array(int handle);
