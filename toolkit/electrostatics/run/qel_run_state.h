#pragma once
// The working variables of one vq_run_qel call. The entry, the composer, the
// command interpreter and the solve all read and write this one record; a
// new record starts every call, so nothing of it outlives the call except
// what lands in the QEL object or its memory table.
//
// Units: lengths Angstrom, charges electron charges, energies kT. Arrays held
// as pointers are named arrays of the QEL object's memory table; the texts
// are strings of the record itself.

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/electrostatics/script/qel_script_parser.h"
#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/setup/grid_setup.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/molecules/text_files/radius_patterns.h"

namespace vlt::toolkit {

// Slots of the per-level tables of the multigrid solver.
inline constexpr int kQelLevelSlots = 10;
// Random and duplex moves the statistics keep room for.
inline constexpr int kQelMoveSlots = 1000;

// Boundary potential kinds.
inline constexpr std::int32_t kBoundaryZero = 0;
inline constexpr std::int32_t kBoundaryDipolar = 1;
inline constexpr std::int32_t kBoundaryFullCoulombic = 2;
inline constexpr std::int32_t kBoundaryPreviousGrid = 3;

// What a command, or a stage of the solve it runs, leaves the command loop
// to do.
enum class QelStep { next, end_done, end_failed };

struct qel_run_state {
  // Script and commands.
  std::string script_text;         // composed script, caller's script or job-file name
  std::int32_t script_length = 0;  // characters to parse; 0: script_text names a job file
  std::string macro_name;          // lower-cased; empty for a script or a job file
  Control parsed_script{};
  std::int32_t command_index = 0;
  std::int32_t command_entry = 0;

  // Molecules.
  std::int32_t molecule = 0;
  std::int32_t molecule_list = 0;
  std::int32_t target_molecule = 0;
  pdb_atom_record* atoms = nullptr;  // "atoms"
  std::int32_t atom_count = 0;
  float* charges = nullptr;  // "charge", parallel to atoms
  float* radii = nullptr;    // "radii"
  float* gwidth = nullptr;   // "gwidth"
  float* gpre = nullptr;     // "gpre"
  pdb_atom_record* target_atoms = nullptr;  // "atoms_target"
  std::int32_t target_atom_count = 0;
  float* target_charges = nullptr;  // "charge_target"
  float* target_radii = nullptr;    // "radii_target"
  std::int32_t file_list_count = 0;
  char* file_list_text = nullptr;           // "file_list.file": names back to back
  std::int32_t* file_list_pos = nullptr;    // "file_list.pos": start of each name
  std::int32_t* list_atom_ends = nullptr;   // "alist": cumulative atom counts
  std::int32_t max_molecule_atoms = 0;
  pdb_atom_record* list_saved_atoms = nullptr;
  float* list_saved_radii = nullptr;
  float* list_saved_charges = nullptr;
  std::int32_t list_loop_start = 0;
  std::int32_t list_index = 0;
  std::int32_t in_list_loop = 0;
  std::string current_molecule_file;
  std::int32_t ligand_atom_count = 0;
  // Pattern tables of the input commands; the width and prefactor counts
  // are widths_read and prefactors_read.
  radius_pattern* charge_patterns = nullptr;
  std::int32_t charge_pattern_count = 0;
  radius_pattern* radius_patterns = nullptr;
  std::int32_t radius_pattern_count = 0;
  radius_pattern* width_patterns = nullptr;
  radius_pattern* prefactor_patterns = nullptr;

  // Physics and dielectric model.
  float inner_dielectric = 2.0F;
  float outer_dielectric = 80.0F;
  float salt_concentration = 0.0F;
  float temperature = 0.0F;  // kelvin; kept, never read
  float probe_radius = 1.4F;
  std::string model_name;                  // the grid's name: the dielectric model in use
  std::string smoothing_name = "discrete"; // "discrete", "harmonic", "arithmetic"
  std::int32_t internal_gaussian_parameters = 0;
  float a_parameter = 0.0F;      // exponential factor A of the Gaussian model
  float midpoint_weight = 0.0F;  // B
  std::int32_t exact_midpoints = 0;
  std::int32_t widths_read = 0;
  std::int32_t prefactors_read = 0;
  float salt_factor = 0.0F;
  float saved_outer_dielectric = 0.0F;
  std::string saved_model_name;

  // Grid.
  plain_grid grid{};
  plain_grid gridB{};
  plain_grid grid_temp{};
  grid_setup_record grid_setup{};
  std::int32_t interpolation_method = 0;  // 0 linear, 1 quadratic
  std::int32_t boundary_kind = kBoundaryZero;
  std::int32_t synch_mode = 0;  // 1 on synch_point, -1 on the focus centre, 0 off
  float synch_point[3] = {0.0F, 0.0F, 0.0F};
  std::int32_t synch_atom = 0;  // zero-based
  float synch_fraction[3] = {0.0F, 0.0F, 0.0F};
  std::int32_t synch_index[3] = {0, 0, 0};
  std::int32_t translation_on = 0;
  float translation[3] = {0.0F, 0.0F, 0.0F};  // grid units
  std::int32_t random_translation_on = 0;
  std::int32_t doubled_spacing_on = 0;
  std::int32_t level_count = 0;

  // Solve control and results.
  float convergence = 0.0F;
  std::int32_t max_iterations = 10;
  float last_grid_energy = 0.0F;
  float previous_grid_energy = 0.0F;
  float uniform_grid_energy = 0.0F;
  std::int32_t solve_count = 0;
  std::int32_t precondition = 1;
  std::int32_t calculate_forces = 0;
  std::int32_t lookup_forces = 1;
  std::int32_t use_uniform_lookup = 1;
  std::int32_t no_source_charges = 0;
  std::int32_t surface_charge_on = 0;
  float* atom_potentials = nullptr;  // "apot"
  float* atom_energies = nullptr;    // "apen"
  float* force_values = nullptr;     // three per atom
  std::int32_t sub_grid_on = 0;
  std::int32_t solvation_option = 0;
  float kcal_energy = 0.0F;
  float* lookup_reference_forces = nullptr;
  std::int32_t focus_step_on = 0;
  std::int32_t target_step_on = 0;
  std::int32_t ligand_step_on = 0;
  std::int32_t coarse_complex_on = 0;
  std::int32_t fine_complex_on = 0;
  std::string command_file;
  std::string goto_label;
  std::string solvation_file;
  std::string grid_energy_file;
  std::string charge_squared_file;
  std::string force_file;
  std::string binding_file;
  std::int32_t solvation_file_on = 0;
  std::int32_t grid_energy_file_on = 0;
  std::int32_t charge_squared_file_on = 0;
  std::int32_t force_file_on = 0;
  std::int32_t binding_file_on = 0;
  // Set when an output or result file could not be written: the run goes on
  // but its result is 0.
  std::int32_t output_failed = 0;
  std::array<float, kQelMoveSlots> move_energies{};
  std::int32_t move_count = 2;
  float move_high = 0.0F;
  float move_low = 0.0F;
  float pair_energy = 0.0F;
  std::string move_label;
  std::string line_buffer;

  // Macro modes.
  std::int32_t make_atom_potentials_on = 0;
  std::int32_t atom_potentials_no_grid_on = 0;
  std::int32_t make_potential_grid_on = 0;
  std::int32_t surface_charge_grid_on = 0;
  std::int32_t surface_energy_grid_on = 0;
  std::int32_t qscore_on = 0;
  std::int32_t descriptors_on = 0;
  std::string descriptor_label;
  std::int32_t focussing_mode = 0;
  std::int32_t focussing_on = 0;
  std::int32_t focus_forces = 0;
  float fine_spacing = 0.0F;
  float fine_buffer = 0.0F;
  float focus_convergence = 0.0F;
  std::int32_t focus_levels = 0;
  std::int32_t macro_step = 0;

  // Per-level tables of the multigrid solver; the solve fills them.
  std::array<plain_grid, kQelLevelSlots> level_grids{};
  std::array<plain_grid, kQelLevelSlots> level_source_grids{};
  std::array<level_face_maps, kQelLevelSlots> level_face_maps_table{};
  std::array<grid_charge_list, kQelLevelSlots> level_charge_arrays{};
  std::array<dielectric_boundary_list, kQelLevelSlots> level_boundary_lists{};
  std::array<float*, kQelLevelSlots> face_map_blocks{};  // "Eps.x" of each level: its five maps in one block
  float total_charge = 0.0F;
  float absolute_charge = 0.0F;  // sum of |charge| at the last action
  float* surface_charges = nullptr;     // "scrg"
  float* surface_potentials = nullptr;  // "spot"
  float* boundary_points = nullptr;     // three floats per level-0 boundary entry

  // Descriptor step: the surface type (1 accessible, 2 molecular) is kept
  // from one molecule to the next.
  std::int32_t descriptor_surface_type = 0;

  // Binding macro: the ligand as it was when the macro started, its results,
  // and what the step solves keep for later steps.
  std::int32_t run_docking_mode = 0;  // 0 none, 1-4 the docking function's switches
  pdb_atom_record* ligand_atoms = nullptr;
  float* ligand_radii = nullptr;
  float* ligand_charges = nullptr;
  float ligand_grid_energy = 0.0F;
  float desolvation_energy = 0.0F;
  float coulombic_energy = 0.0F;
  float cutoff_coulombic_energy = 0.0F;
  float docking_score = 0.0F;
  grid_charge_list ligand_charge_list{};
  float* tar_apot = nullptr;         // "tar_apot": potential at the target atoms
  float* cmp_apot = nullptr;         // "cmp_apot": fine complex potential at every atom
  float* cmp_apot_course = nullptr;  // "cmp_apot_course": coarse complex difference potential
  plain_grid tar_gg{};               // Gaussian densities of target and ligand
  plain_grid lig_gg{};
  plain_grid tar_pot{};              // fine target potentials, real and uniform dielectric
  plain_grid tar_pot_uni{};
  plain_grid tar_pot_big{};          // coarse target potentials, real and uniform dielectric
  plain_grid tar_pot_uni_big{};
  plain_grid lig_pot{};
  plain_grid cmp_course_grid{};      // coarse complex potential minus tar_pot_big
};

// The state a run starts from: the record's start values, the grid set-up
// cleared, and the object's no_source_charges and lookup_forces when set.
void start_run_state(qel_run_state& state, int handle);

}  // namespace vlt::toolkit
