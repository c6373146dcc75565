/*
 * Times a pair of Poisson-Boltzmann solves that differ in the exterior dielectric and reports the
 * difference of their energies. Atoms come from the caller, and ethanolClusterSolute can supply
 * them by parsing the cluster's text, giving each atom a charge and radius by type and centring
 * the result. timePbStepSolves lends a worker pool to the toolkit, then solveTwice makes the
 * objects, runs the macro twice on the same QEL object and subtracts the second energy from the
 * first.
 */
#include "bench/pb_step_solve.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "bench/ethanol_cluster.h"
#include "engine/pb_term/solver_molecule.h"
#include "engine/setup/worker_threads.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/parallel/parallel_loops.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace vlt_bench {
namespace {

// The term's defaults: the macro's name, the convergence it sets, and the
// interior dielectric the reference solve takes when none is set.
constexpr const char* kMacro = "forces";
constexpr float kTermConvergence = 0.05F;
constexpr float kTermInnerDielectric = 1.0F;

// By the ethanol parameters' atom type 1 to 4: charge and atomic number.
struct EthanolType {
  float charge;
  int atomic_number;
};
// Indexed by type - 1, so type 3 takes the third entry, charge -0.700 and atomic number 8. One
// atom of each type sums to zero: 0 + 0.265 - 0.700 + 0.435.
constexpr EthanolType kEthanolTypes[] = {{0.0F, 6}, {0.265F, 6}, {-0.700F, 8}, {0.435F, 1}};

// The coordinate text's atom lines: number, name, x, y, z, type.
std::vector<PbAtom> readCluster(const std::string& text) {
  std::vector<PbAtom> atoms;
  // start holds the newline before the next atom line, which is how the text's first line gets
  // skipped. A final newline ends the loop without an empty line being parsed; text with no
  // newline gives no atoms.
  std::size_t start = text.find('\n');
  while (start != std::string::npos && start + 1 < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    const std::string line = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    start = end;
    int number = 0;
    char name[8] = {};
    PbAtom atom;
    int type = 0;
    // All six fields must convert, so a blank line between atoms throws too. The width 7 leaves
    // room in name for the terminating zero, and the type range keeps the table index within 0 to
    // 3.
    if (std::sscanf(line.c_str(), "%d %7s %f %f %f %d", &number, name, &atom.x, &atom.y, &atom.z, &type) != 6 ||
        type < 1 || type > 4)
      throw std::runtime_error("unreadable ethanol cluster line: " + line);
    const EthanolType& t = kEthanolTypes[type - 1];
    atom.charge = t.charge;
    atom.radius = vlt::engine::solverRadius(t.atomic_number);
    atoms.push_back(atom);
  }
  return atoms;
}

// Centres the box around the spheres, not around the atom centres. With radius 1 at x = 0 and
// radius 2 at x = 4 the box runs from -1 to 6, so both move by -2.5 and the box becomes -3.5 to
// 3.5. An empty list passes through untouched.
void centreSpheres(std::vector<PbAtom>& atoms) {
  float low[3];
  float high[3];
  std::fill(low, low + 3, std::numeric_limits<float>::max());
  // lowest() and not min(), which for float is the smallest positive normal value and would stay
  // the maximum on an axis where every sphere lies below zero.
  std::fill(high, high + 3, std::numeric_limits<float>::lowest());
  for (const PbAtom& a : atoms) {
    const float xyz[3] = {a.x, a.y, a.z};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], xyz[axis] - a.radius);
      high[axis] = std::max(high[axis], xyz[axis] + a.radius);
    }
  }
  for (PbAtom& a : atoms) {
    a.x -= 0.5F * (low[0] + high[0]);
    a.y -= 0.5F * (low[1] + high[1]);
    a.z -= 0.5F * (low[2] + high[2]);
  }
}

// Made on construction, deleted with all its arrays when it goes.
class Objects {
 public:
  explicit Objects(std::span<const PbAtom> atoms) {
    std::vector<float> xyz;
    std::vector<float> radii;
    std::vector<float> charges;
    for (const PbAtom& a : atoms) {
      xyz.insert(xyz.end(), {a.x, a.y, a.z});
      radii.push_back(a.radius);
      charges.push_back(a.charge);
    }
    molecule_ = vq_make_molecule();
    qel_ = vq_make_qel();
    if (molecule_ == 0 || qel_ == 0) throw std::runtime_error("cannot make the molecule and QEL objects");
    vq_set_molecule_atom_number(static_cast<int>(atoms.size()), molecule_);
    vq_set_molecule_coordinates(xyz.data(), molecule_);
    vq_set_molecule_charges(charges.data(), molecule_);
    vq_set_molecule_radii(radii.data(), molecule_);
  }
  ~Objects() {
    vq_delete_qel(qel_);
    vq_delete_molecule(molecule_);
  }
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  int molecule() const { return molecule_; }
  int qel() const { return qel_; }

 private:
  int molecule_ = 0;
  int qel_ = 0;
};

// The order of the runs matters: energy 0 is read as the solvent solve and energy 1 as the
// reference, so swapping them would flip the sign of the result. An exception from either run
// still deletes both objects through the destructor.
double solveTwice(std::span<const PbAtom> atoms) {
  const Objects objects(atoms);
  const int qel = objects.qel();
  vq_set_qel_grid_energy_convergence(kTermConvergence, qel);
  vq_set_qel_molecule(objects.molecule(), qel);
  // Standard, so that the parent reads the grid's dimensions from the log.
  vq_set_verbosity("standard", qel);
  if (vq_run_qel(kMacro, qel) != 1) throw std::runtime_error("the solvent solve failed");
  // The interior value is not set here, so this constant has to equal the one the macro works
  // with; otherwise the reference would keep a dielectric step at the solute's surface.
  vq_set_qel_outer_dielectric(kTermInnerDielectric, qel);
  if (vq_run_qel(kMacro, qel) != 1) throw std::runtime_error("the reference solve failed");
  if (vq_get_qel_solvation_energy_count(qel) < 2) throw std::runtime_error("the solves gave too few energies");
  float solvent = 0.0F;
  float reference = 0.0F;
  vq_get_qel_solvation_energy_element(&solvent, 0, qel);
  vq_get_qel_solvation_energy_element(&reference, 1, qel);
  return static_cast<double>(solvent) - static_cast<double>(reference);
}

}  // namespace

std::vector<PbAtom> ethanolClusterSolute(int side) {
  std::vector<PbAtom> atoms = readCluster(ethanolCluster(side));
  // Needs the radii that readCluster has already filled in.
  centreSpheres(atoms);
  return atoms;
}

PbStepSolve timePbStepSolves(std::span<const PbAtom> atoms, int threads) {
  vlt::engine::WorkerPool pool(threads);
  // Declared after the pool because its function refers to the pool: destruction runs in reverse,
  // so the runner goes first.
  const vlt::toolkit::ScopedParallelRunner runner([&pool](int tasks, const std::function<void(int)>& body) {
    pool.run(tasks, [&body](int task, int /*worker*/) { body(task); });
  });
  // Started once the pool exists, which keeps the making of the pool out of the time.
  const auto start = std::chrono::steady_clock::now();
  PbStepSolve step;
  step.solvation_kt = solveTwice(atoms);
  step.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return step;
}

}  // namespace vlt_bench
