#pragma once
// The QEL object: one qel_record per object in the object system (type 7,
// "qel"); its result arrays and potential-grid list are named arrays of the
// object's own memory table. The handle is always the last argument. A
// handle that names no QEL object (none at all, or one of another type) gets
// "illegitimate handle!: %d\n" through vq_printf with handle 0 and
// "illegitimate handle given to QEL!: %d\n" on the warning queue.

#include <cstddef>
#include <cstdint>

namespace vlt::toolkit {

inline constexpr int kQelTag = 7;
inline constexpr const char* kQelTypeName = "qel";
inline constexpr int kQelGrowth = 100;
inline constexpr std::size_t kQelTextSize = 80;
inline constexpr std::size_t kQelRowSize = 320;
inline constexpr std::size_t kQelWideRowSize = 640;
inline constexpr int kQelThresholdCapacity = 20;
inline constexpr int kQelFirstArraySize = 32;
inline constexpr float kInitialQelProbeRadius = 1.4F;

inline constexpr const char* kQelPotentialGridTag = "qel.potential_grid";
inline constexpr const char* kQelPotentialGridAccessedTag = "qel.potential_grid_accessed";
inline constexpr const char* kQelSolvationEnergyTag = "qel.solvation_energy";
inline constexpr const char* kQelAtomPotentialTag = "qel.atom_potential";
inline constexpr const char* kQelDesolvationPenaltyTag = "qel.desolvation_penalty";
inline constexpr const char* kQelColoumbicInteractionTag = "qel.coloumbic_interaction";
inline constexpr const char* kQelGaussianDockingFunctionTag = "qel.gaussian_docking_function";
inline constexpr const char* kQelForcesTag = "qel.forces";

// Every value is followed by its is-set flag (0 unset, 1 set). A text field
// ends at its first NUL or at its last position. The array pointers are
// caches of the named arrays of the object's memory table; only the first
// count elements are content.
struct qel_record {
  char jobfile[kQelTextSize];
  std::int32_t jobfile_set;
  float inner_dielectric;
  std::int32_t inner_dielectric_set;
  float outer_dielectric;
  std::int32_t outer_dielectric_set;
  float grid_spacing;  // Angstrom
  std::int32_t grid_spacing_set;
  float dielectric_probe_radius;  // Angstrom; 1.4 while unset
  std::int32_t dielectric_probe_radius_set;
  float a_parameter;
  std::int32_t a_parameter_set;
  float b_parameter;
  std::int32_t b_parameter_set;
  std::int32_t grid_dimensions[3];
  std::int32_t grid_dimensions_set;
  float buffer_distance;  // Angstrom
  std::int32_t buffer_distance_set;
  float grid_center[3];
  std::int32_t grid_center_set;
  std::int32_t reserved_int;
  std::int32_t reserved_int_set;
  char macrotype[kQelTextSize];
  std::int32_t macrotype_set;
  char grid_interpolation[kQelTextSize];
  std::int32_t grid_interpolation_set;
  char boundary_conditions[kQelTextSize];
  std::int32_t boundary_conditions_set;
  char dielectric_model[kQelTextSize];
  std::int32_t dielectric_model_set;
  std::int32_t convergence_criteria;
  std::int32_t convergence_criteria_set;
  std::int32_t charge_mapping;
  std::int32_t charge_mapping_set;
  std::int32_t iterations;
  std::int32_t iterations_set;
  std::int32_t uniform_lookup;
  std::int32_t uniform_lookup_set;
  std::int32_t make_potential_grid;
  std::int32_t make_potential_grid_set;
  std::int32_t make_atom_potentials;
  std::int32_t make_atom_potentials_set;
  std::int32_t calculate_forces;
  std::int32_t calculate_forces_set;
  float grid_energy_convergence;  // kT
  std::int32_t grid_energy_convergence_set;
  float salt_concentration;
  std::int32_t salt_concentration_set;
  std::int32_t molecule;
  std::int32_t molecule_set;
  std::int32_t molecule_list;
  std::int32_t molecule_list_set;
  char molecule_file[kQelTextSize];
  std::int32_t molecule_file_set;
  char molecule_list_file[kQelTextSize];
  std::int32_t molecule_list_file_set;
  std::int32_t target_molecule;
  std::int32_t target_molecule_set;
  std::int32_t* potential_grid;           // grid handles
  std::int32_t* potential_grid_accessed;  // 1 once handed out
  std::int32_t potential_grid_count;      // shared by both arrays
  float* solvation_energy;
  std::int32_t solvation_energy_count;
  float* atom_potential;
  std::int32_t atom_potential_count;
  float* desolvation_penalty;
  std::int32_t desolvation_penalty_count;
  float* coloumbic_interaction;
  std::int32_t coloumbic_interaction_count;
  float* gaussian_docking_function;
  std::int32_t gaussian_docking_function_count;
  std::int32_t docking_mode;
  std::int32_t docking_mode_set;
  std::int32_t sub_grid_method;
  std::int32_t sub_grid_method_set;
  float* forces;  // three per atom and run, kT per Angstrom
  std::int32_t forces_count;
  char descriptor_file_name[kQelTextSize];
  std::int32_t descriptor_file_name_set;
  std::int32_t descriptor_append;
  std::int32_t descriptor_append_set;
  std::int32_t descriptor_msurf;
  std::int32_t descriptor_msurf_set;
  std::int32_t descriptor_print_thresholds;
  std::int32_t descriptor_print_thresholds_set;
  std::int32_t descriptor_threshold_number;
  std::int32_t descriptor_threshold_number_set;
  std::int32_t descriptor_fine;
  std::int32_t descriptor_fine_set;
  std::int32_t descriptor_shape_moments;
  std::int32_t descriptor_shape_moments_set;
  float descriptor_thresholds[kQelThresholdCapacity];
  std::int32_t descriptor_thresholds_count;  // set while not 0
  float positive_patch_threshold;
  std::int32_t positive_patch_threshold_set;
  float negative_patch_threshold;
  std::int32_t negative_patch_threshold_set;
  char descriptor_row[kQelRowSize];  // always terminated
  std::int32_t descriptor_row_set;
  char descriptor_row_wide[kQelWideRowSize];  // always terminated
  std::int32_t descriptor_row_wide_set;
  float focus_center[3];
  std::int32_t focus_center_set;
  float explicit_grid_center[3];
  std::int32_t explicit_grid_center_set;
  float resolution_error;
  std::int32_t resolution_error_set;
  std::int32_t no_source_charges;
  std::int32_t no_source_charges_set;
  std::int32_t lookup_forces;
  std::int32_t lookup_forces_set;
};

// The record of a live QEL object; nullptr for any other handle. Valid
// until the next QEL object is made, copied or deleted.
qel_record* qel_record_of(int handle);
// As qel_record_of, with the two illegitimate-handle messages when the
// handle names no QEL object.
qel_record* checked_qel(int handle);
// Empties the potential-grid list, deleting the grids never handed out; 1,
// or -1 for a bad handle. Deleting the object needs it, so it lives here
// below the accessors.
int clear_potential_grids(int handle);

}  // namespace vlt::toolkit

// A new object with every variable unset and every array empty; 0 only when
// type 7 is held by another kind of record.
int vq_make_qel();
// A new object with the source's values, flags and counts and its own deep
// copy of every named array; the potential grids are shared. -1 for a bad
// handle.
int vq_copy_qel(int handle);
// Clears the potential-grid list (deleting the grids never handed out) and
// deletes the object with its memory table; 1, or 0 when the handle names
// no QEL object.
int vq_delete_qel(int handle);
void vq_register_qel_type();
void init_qel_record(int index);
// Points the record's array caches at the arrays of its own memory table; 1,
// or -1 for a bad handle.
int rebind_qel_arrays(int handle);
