/*
 * Turns a list of atoms into one molecule object and one QEL object and times the "run" macro on
 * them. The constructor does all the setup: it fills the molecule, attaches it to the QEL object
 * and then applies the grid and dielectric settings. timeSolve reuses both objects on each call,
 * so setup stays out of the measured time.
 */
#include "bench/pb_solver_run.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt_bench {
namespace {

// kT of grid energy between V-cycles.
constexpr float kConvergence = 0.001F;

void configure(int qel, const PbGrid& grid) {
  vq_set_qel_inner_dielectric(1.0F, qel);
  vq_set_qel_outer_dielectric(80.0F, qel);
  vq_set_qel_grid_spacing(grid.spacing, qel);
  // One count for all three axes makes the grid a cube: the default 65 points at 0.5 Angstrom
  // leave 64 intervals, 32 Angstrom a side.
  const int dimensions[3] = {grid.points, grid.points, grid.points};
  vq_set_qel_grid_dimensions(dimensions, qel);
  const float centre[3] = {0.0F, 0.0F, 0.0F};
  vq_set_qel_grid_center(centre, qel);
  vq_set_qel_boundary_conditions("coulombic", qel);
  vq_set_qel_grid_energy_convergence(kConvergence, qel);
  // The uniform-dielectric energy Eu, so that the run reports E - Eu.
  vq_set_qel_uniform_lookup(1, qel);
  if (grid.model != nullptr) vq_set_qel_dielectric_model(grid.model, qel);
}

}  // namespace

PbSolverSession::PbSolverSession(std::span<const PbAtom> atoms, const PbGrid& grid) {
  std::vector<float> xyz;
  std::vector<float> radii;
  std::vector<float> charges;
  for (const PbAtom& a : atoms) {
    // Atom i starts at xyz[3 * i], while its radius and charge sit at index i; two atoms give six
    // coordinates and two of each other value.
    xyz.insert(xyz.end(), {a.x, a.y, a.z});
    radii.push_back(a.radius);
    charges.push_back(a.charge);
  }
  molecule_ = vq_make_molecule();
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), molecule_);
  vq_set_molecule_coordinates(xyz.data(), molecule_);
  vq_set_molecule_radii(radii.data(), molecule_);
  vq_set_molecule_charges(charges.data(), molecule_);
  qel_ = vq_make_qel();
  if (molecule_ == 0 || qel_ == 0) throw std::runtime_error("cannot make the molecule and QEL objects");
  vq_set_verbosity("standard", qel_);
  vq_set_qel_molecule(molecule_, qel_);
  configure(qel_, grid);
}

PbSolverSession::~PbSolverSession() {
  vq_delete_qel(qel_);
  vq_delete_molecule(molecule_);
}

double PbSolverSession::timeSolve() {
  const auto start = std::chrono::steady_clock::now();
  const int result = vq_run_qel("run", qel_);
  const auto stop = std::chrono::steady_clock::now();
  // Checked after the clock has stopped, so a failed run gives an exception and not a time.
  if (result != 1) throw std::runtime_error("the QEL run stopped on a failure");
  return std::chrono::duration<double>(stop - start).count();
}

}  // namespace vlt_bench
