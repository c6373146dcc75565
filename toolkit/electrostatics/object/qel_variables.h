#pragma once
// The accessors of the QEL object's variables, declared from the key tables
// below; qel_accessors.cpp defines them from the same tables. Results: 1
// done; 0 not set, refused or index out of range; -1 for a handle that names
// no QEL object (after the messages of qel_object.h, nothing changed). A
// getter never writes to its output when it returns 0.

#include "toolkit/electrostatics/object/qel_object.h"

// Value keys: set stores and raises the flag, has returns the flag, get
// copies a set value. The third column names the setter's extra behaviour:
// plain; convergence (also sets convergence_criteria to 1, with its flag);
// salt (the value 0.0 leaves the flag at 0, even when it was set before).
#define VLT_QEL_VALUE_KEYS(X)                          \
  X(inner_dielectric, float, plain)                    \
  X(outer_dielectric, float, plain)                    \
  X(grid_spacing, float, plain)                        \
  X(dielectric_probe_radius, float, plain)             \
  X(a_parameter, float, plain)                         \
  X(b_parameter, float, plain)                         \
  X(buffer_distance, float, plain)                     \
  X(reserved_int, int, plain)                          \
  X(convergence_criteria, int, plain)                  \
  X(charge_mapping, int, plain)                        \
  X(iterations, int, plain)                            \
  X(uniform_lookup, int, plain)                        \
  X(make_potential_grid, int, plain)                   \
  X(make_atom_potentials, int, plain)                  \
  X(calculate_forces, int, plain)                      \
  X(grid_energy_convergence, float, convergence)       \
  X(salt_concentration, float, salt)                   \
  X(molecule, int, plain)                              \
  X(molecule_list, int, plain)                         \
  X(target_molecule, int, plain)                       \
  X(docking_mode, int, plain)                          \
  X(sub_grid_method, int, plain)                       \
  X(descriptor_append, int, plain)                     \
  X(descriptor_msurf, int, plain)                      \
  X(descriptor_print_thresholds, int, plain)           \
  X(descriptor_threshold_number, int, plain)           \
  X(descriptor_fine, int, plain)                       \
  X(descriptor_shape_moments, int, plain)              \
  X(positive_patch_threshold, float, plain)            \
  X(negative_patch_threshold, float, plain)            \
  X(resolution_error, float, plain)                    \
  X(no_source_charges, int, plain)                     \
  X(lookup_forces, int, plain)

// Triples: set takes three values, get writes three.
#define VLT_QEL_TRIPLE_KEYS(X) \
  X(grid_dimensions, int)      \
  X(grid_center, float)        \
  X(focus_center, float)       \
  X(explicit_grid_center, float)

// Text keys of 80 characters. A plain setter stores any text, an empty one
// included; a measured setter refuses an empty text (0, nothing changed).
// Both cut at 80 characters and leave exactly the new text. get copies into
// the caller's buffer of 80 characters, terminated when shorter than 80.
// The character operations work only on a set key, at 0 <= index <= 79.
#define VLT_QEL_TEXT_KEYS(X)   \
  X(jobfile, plain)            \
  X(macrotype, plain)          \
  X(boundary_conditions, measured) \
  X(dielectric_model, plain)   \
  X(descriptor_file_name, plain)

// Text keys with set, has and get only.
#define VLT_QEL_BASIC_TEXT_KEYS(X) \
  X(grid_interpolation, plain)     \
  X(molecule_file, measured)       \
  X(molecule_list_file, measured)

// Row keys: whole terminated texts of up to 319 and 639 characters; a longer
// text is cut there. get copies the text with its terminator.
#define VLT_QEL_ROW_KEYS(X) \
  X(descriptor_row)         \
  X(descriptor_row_wide)

// Result arrays, which only grow: 32 values of storage from the first
// append, then doubling at every power of two from 32; a clear keeps it.
#define VLT_QEL_RESULT_ARRAYS(X) \
  X(solvation_energy)            \
  X(atom_potential)              \
  X(desolvation_penalty)         \
  X(coloumbic_interaction)       \
  X(gaussian_docking_function)   \
  X(forces)

#define VLT_QEL_DECLARE_VALUE(key, type, behaviour) \
  int vq_set_qel_##key(type value, int handle);     \
  int vq_has_qel_##key(int handle);                 \
  int vq_get_qel_##key(type* out, int handle);
VLT_QEL_VALUE_KEYS(VLT_QEL_DECLARE_VALUE)
#undef VLT_QEL_DECLARE_VALUE

#define VLT_QEL_DECLARE_TRIPLE(key, type)           \
  int vq_set_qel_##key(const type* values, int handle); \
  int vq_has_qel_##key(int handle);                 \
  int vq_get_qel_##key(type* out, int handle);
VLT_QEL_TRIPLE_KEYS(VLT_QEL_DECLARE_TRIPLE)
#undef VLT_QEL_DECLARE_TRIPLE

#define VLT_QEL_DECLARE_BASIC_TEXT(key, kind)       \
  int vq_set_qel_##key(const char* text, int handle); \
  int vq_has_qel_##key(int handle);                 \
  int vq_get_qel_##key(char* out, int handle);
VLT_QEL_TEXT_KEYS(VLT_QEL_DECLARE_BASIC_TEXT)
VLT_QEL_BASIC_TEXT_KEYS(VLT_QEL_DECLARE_BASIC_TEXT)
#undef VLT_QEL_DECLARE_BASIC_TEXT

#define VLT_QEL_DECLARE_TEXT_CHARS(key, kind)                 \
  int vq_get_qel_##key##_char(char* out, int index, int handle); \
  int vq_set_qel_##key##_char(char c, int index, int handle); \
  int vq_get_qel_##key##_size(int handle);
VLT_QEL_TEXT_KEYS(VLT_QEL_DECLARE_TEXT_CHARS)
#undef VLT_QEL_DECLARE_TEXT_CHARS

#define VLT_QEL_DECLARE_ROW(key)                    \
  int vq_set_qel_##key(const char* text, int handle); \
  int vq_has_qel_##key(int handle);                 \
  int vq_get_qel_##key(char* out, int handle);
VLT_QEL_ROW_KEYS(VLT_QEL_DECLARE_ROW)
#undef VLT_QEL_DECLARE_ROW

// Up to 20 thresholds held in the record; set while the count is not 0. A
// count outside 0..20 (or values missing for a count above 0) is refused.
int vq_set_qel_descriptor_thresholds(const float* values, int count, int handle);
int vq_has_qel_descriptor_thresholds(int handle);
int vq_get_qel_descriptor_thresholds(float* out, int handle);
int vq_get_qel_descriptor_thresholds_element(float* out, int index, int handle);
int vq_set_qel_descriptor_thresholds_element(float value, int index, int handle);
int vq_get_qel_descriptor_thresholds_count(int handle);

// get copies every value (1 also when empty): the caller's buffer must hold
// the count, so read by _count and _element where the count is not known.
#define VLT_QEL_DECLARE_ARRAY(array)                                 \
  int vq_append_qel_##array(float value, int handle);                \
  int vq_has_qel_##array(int handle);                                \
  int vq_get_qel_##array(float* out, int handle);                    \
  int vq_get_qel_##array##_element(float* out, int index, int handle); \
  int vq_get_qel_##array##_count(int handle);                        \
  int vq_clear_qel_##array(int handle);
VLT_QEL_RESULT_ARRAYS(VLT_QEL_DECLARE_ARRAY)
#undef VLT_QEL_DECLARE_ARRAY

// The potential grids that runs made. A grid handed out by either getter
// belongs to the caller; clearing deletes only the grids never handed out.
int vq_append_qel_potential_grid(int grid, int handle);
int vq_has_qel_potential_grid(int handle);
int vq_get_qel_potential_grid(int* out, int handle);
int vq_get_qel_potential_grid_element(int* out, int index, int handle);
int vq_get_qel_potential_grid_count(int handle);
int vq_clear_qel_potential_grid(int handle);

// The help text: the keys meant for callers and the result arrays, with
// their state; 1, or -1 for a bad handle.
int vq_print_qel_variables(int handle);
