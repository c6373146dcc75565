#include "toolkit/electrostatics/entry/qel_convenience_calls.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"
#include "toolkit/molecules/chemistry/atom_work_arrays.h"
#include "toolkit/molecules/energies/docking_radii.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"

namespace {

constexpr float kSurfaceBuffer = 5.0F;  // Angstrom
// Small molecules without charges are refused; larger ones are taken for
// proteins and given formal charges.
constexpr int kFormalChargeAtoms = 100;

int make_default_qel(float buffer) {
  const int qel = vq_make_qel();
  vq_set_verbosity("debug", qel);
  vq_set_qel_dielectric_model("gaussian", qel);
  vq_set_qel_grid_energy_convergence(0.5F, qel);
  vq_set_qel_inner_dielectric(2.0F, qel);
  vq_set_qel_outer_dielectric(80.0F, qel);
  vq_set_qel_buffer_distance(buffer, qel);
  vq_set_qel_grid_spacing(1.0F, qel);
  return qel;
}

// The QEL object a call works with: the caller's, or a default one that
// goes when the call ends.
class CallQel {
 public:
  CallQel(int passed, float buffer) : handle_(passed != 0 ? passed : make_default_qel(buffer)), owned_(passed == 0) {}
  ~CallQel() {
    if (owned_) vq_delete_qel(handle_);
  }
  CallQel(const CallQel&) = delete;
  CallQel& operator=(const CallQel&) = delete;
  int handle() const { return handle_; }

 private:
  int handle_;
  bool owned_;
};

void ensure_radii(int molecule) {
  if (vq_molecule_has_nonzero_radii(molecule) == 1) return;
  warning_printf("no radii are set or non-zero on molecule. radii assigned by element\n");
  assign_radii_by_element(molecule);
}

// Runs the "run" macro for a potential grid. The grid it made is the one
// it appended: an object passed in may still list grids of earlier runs,
// which may already belong to someone else. The position of that grid in
// the object's list; -1 when the run failed or made no grid.
int run_potential_grid(int qel, int molecule) {
  vq_set_qel_molecule(molecule, qel);
  vq_set_qel_make_potential_grid(1, qel);
  const int before = std::max(vq_get_qel_potential_grid_count(qel), 0);
  if (vq_run_qel("run", qel) != 1) return -1;
  if (vq_get_qel_potential_grid_count(qel) <= before) return -1;
  return before;
}

int atom_count(int molecule) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, molecule) != 1 || n < 0) return 0;
  return n;
}

struct DockingAtoms {
  std::vector<pdb_atom_record> records;
  std::vector<float> radii;
};

// Unset radii stay 0.
DockingAtoms docking_atoms(int molecule) {
  DockingAtoms atoms;
  const int n = atom_count(molecule);
  atoms.records.assign(static_cast<std::size_t>(n), pdb_atom_record{});
  atoms.radii.assign(static_cast<std::size_t>(n), 0.0F);
  if (n == 0) return atoms;
  molecule_to_pdb_array(molecule, atoms.records.data());
  vq_get_molecule_radii(atoms.radii.data(), molecule);
  return atoms;
}

}  // namespace

int vq_make_potential_grid_by_qel(int molecule, float buffer, int qel, int* grid) {
  if (molecule == 0) return 0;
  if (vq_molecule_has_nonzero_charges(molecule) != 1) {
    warning_printf("no charges on molecule!\n");
    return 0;
  }
  ensure_radii(molecule);
  const CallQel call(qel, buffer);
  const int position = run_potential_grid(call.handle(), molecule);
  if (position < 0) return 0;
  // Handing the grid out marks it as read, so deleting the object keeps it;
  // without a place to hand it to, it stays the object's.
  if (grid == nullptr) return 1;
  int made = 0;
  if (vq_get_qel_potential_grid_element(&made, position, call.handle()) != 1) return 0;
  *grid = made;
  return 1;
}

int vq_set_surface_potentials_by_qel(int surface, int molecule, int qel) {
  if (molecule == 0) return 0;
  if (vq_molecule_has_nonzero_charges(molecule) != 1) {
    warning_printf("no charges on molecule in vq_set_surface_potentials_by_qel\n");
    if (atom_count(molecule) <= kFormalChargeAtoms) return 0;
    assign_formal_charges("full", molecule);
    if (vq_molecule_has_nonzero_charges(molecule) != 1) return 0;
  }
  ensure_radii(molecule);
  const CallQel call(qel, kSurfaceBuffer);
  const int h = call.handle();
  vq_set_verbosity("debug", h);
  const int position = run_potential_grid(h, molecule);
  vq_printf(h, "IN HERE!!!\n");
  if (position < 0) return 0;
  int grid = 0;
  const int fetched = vq_get_qel_potential_grid_element(&grid, position, h);
  vq_printf(h, "grid structure is %d, %d\n", grid, fetched);
  if (fetched != 1) return 0;
  vq_set_verbosity("debug", grid);
  vq_print_grid_summary(grid);
  const int set = vq_set_surface_potentials_from_grid(surface, grid);
  vq_delete_grid(grid);
  return set == 1 ? 1 : 0;
}

int run_docking_function(int first_molecule, int second_molecule, float* result, int qel) {
  if (vq_has_qel_docking_mode(qel) != 1) return 0;
  int mode = 0;
  vq_get_qel_docking_mode(&mode, qel);
  vq_printf(qel, "Set to run docking calculation\n");
  const int first_switch = mode == 1 || mode == 3 ? 1 : 0;
  const int second_switch = mode == 3 || mode == 4 ? 1 : 0;
  const DockingAtoms first = docking_atoms(first_molecule);
  const DockingAtoms second = docking_atoms(second_molecule);
  float score = 0.0F;
  vz_c_dock(qel, first_switch, second_switch, first.records.data(), first.radii.data(),
            static_cast<int>(first.records.size()), second.records.data(), second.radii.data(),
            static_cast<int>(second.records.size()), &score);
  if (result != nullptr) *result = score;
  return 0;
}
