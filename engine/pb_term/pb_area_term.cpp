#include "engine/pb_term/pb_area_term.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pb_term/pb_term_settings.h"
#include "engine/pb_term/solver_grid_bounds.h"
#include "engine/pb_term/solver_molecule.h"
#include "engine/pb_term/toolkit_object.h"
#include "engine/pb_term/toolkit_output_log.h"
#include "engine/setup/area_index.h"
#include "engine/setup/energy_areas.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/host_callbacks.h"
#include "engine/setup/record_format.h"
#include "engine/setup/worker_threads.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/parallel/parallel_loops.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/text_files/pdb_writer.h"
#include "toolkit/surfaces/area/area_calculation.h"
#include "toolkit/surfaces/area/area_object.h"

namespace vlt::engine {
namespace {

constexpr double kElectric = 332.05382;  // kcal Angstrom / (mol e^2)
// The solver's energies are in units of its own Coulomb factor: one of its
// kT is the engine's electric constant over that factor (about 298 K),
// whatever the bath temperature, so the solvation energy matches the
// engine's Coulomb energy.
constexpr double kSolverKt = kElectric / static_cast<double>(vlt::toolkit::kCoulombFactor);
// The forces macro's interior dielectric when none is set.
constexpr float kSolverInnerDielectric = 1.0F;
constexpr const char* kMacro = "forces";

constexpr std::string_view kSolveFailed = " EXTRA1  --  Poisson-Boltzmann Solve Failed";
constexpr std::string_view kSolveShort = " EXTRA1  --  Poisson-Boltzmann Solve Gave Too Few Values";
constexpr std::string_view kAreaShort = " EXTRA1  --  Surface Area Calculation Gave Too Few Values";

// Per atom and axis, counted from 0: the solvation energy's derivative in
// kT per Angstrom, and minus the area's derivative.
struct TermResults {
  double energy = 0.0;  // kT; the reference solve already taken off
  std::vector<float> force;
  double area = 0.0;    // square Angstrom
  std::vector<float> area_force;
};

void writeLog(Engine& e, const std::string& line) { e.files.write(e.io_units.output, line); }

// The lines about ignored keys go to the engine log at every call and, on
// the first call of a start, to the host's core log too: the keys do not
// change during a run, and the core log is where a volunteer looks.
void writeKeyWarnings(Engine& e, const std::vector<std::string>& warnings, bool first_call) {
  for (const std::string& line : warnings) {
    writeLog(e, line);
    if (first_call) e.host->EngineMessage(line.data(), static_cast<int>(line.size()));
  }
}

void setSolverVariables(const PbTermSettings& s, int qel) {
  if (s.grid_spacing) vq_set_qel_grid_spacing(static_cast<float>(*s.grid_spacing), qel);
  if (s.inner_dielectric) vq_set_qel_inner_dielectric(static_cast<float>(*s.inner_dielectric), qel);
  if (s.outer_dielectric) vq_set_qel_outer_dielectric(static_cast<float>(*s.outer_dielectric), qel);
  if (s.boundary) vq_set_qel_boundary_conditions(s.boundary->c_str(), qel);
}

void setMolecule(const SolverMolecule& m, int molecule) {
  vq_set_molecule_atom_number(m.count, molecule);
  vq_set_molecule_coordinates(m.xyz.data(), molecule);
  vq_set_molecule_charges(m.charges.data(), molecule);
  vq_set_molecule_radii(m.radii.data(), molecule);
  vq_set_molecule_atom_names(m.names.data(), molecule);
}

// The first solve, then (without look-up forces) the reference solve in a
// medium of the solute's own dielectric, which the solver appends behind it.
std::string_view solve(const PbTermSettings& s, int qel) {
  if (vq_run_qel(kMacro, qel) != 1) return kSolveFailed;
  if (s.lookup != 0) return {};
  const float inner = s.inner_dielectric ? static_cast<float>(*s.inner_dielectric) : kSolverInnerDielectric;
  vq_set_qel_outer_dielectric(inner, qel);
  if (vq_run_qel(kMacro, qel) != 1) return kSolveFailed;
  return {};
}

// The solver refuses a molecule without charges; its solvation energy and
// forces are 0 then.
bool charged(const SolverMolecule& m) {
  return std::any_of(m.charges.begin(), m.charges.end(), [](float q) { return q != 0.0F; });
}

std::string_view readSolve(const PbTermSettings& s, int n, int qel, TermResults& r) {
  const int runs = s.lookup != 0 ? 1 : 2;
  const int components = 3 * n;
  if (vq_get_qel_solvation_energy_count(qel) < runs || vq_get_qel_forces_count(qel) < runs * components) {
    return kSolveShort;
  }
  float first = 0.0F;
  float second = 0.0F;
  vq_get_qel_solvation_energy_element(&first, 0, qel);
  if (runs == 2) vq_get_qel_solvation_energy_element(&second, 1, qel);
  r.energy = static_cast<double>(first) - static_cast<double>(second);
  r.force.assign(at(components), 0.0F);
  for (int k = 0; k < components; ++k) {
    float value = 0.0F;
    float reference = 0.0F;
    vq_get_qel_forces_element(&value, k, qel);
    if (runs == 2) vq_get_qel_forces_element(&reference, k + components, qel);
    r.force[at(k)] = value - reference;
  }
  return {};
}

std::string_view readArea(int n, int area, TermResults& r) {
  vq_calculate_area(area);
  float total = 0.0F;
  const int components = 3 * n;
  if (vq_get_area_total(&total, area) != 1 || vq_get_area_atom_force_count(area) < components) return kAreaShort;
  r.area = static_cast<double>(total);
  r.area_force.assign(at(components), 0.0F);
  for (int k = 0; k < components; ++k) vq_get_area_atom_force_element(&r.area_force[at(k)], k, area);
  return {};
}

// The pool the pair loops share.
WorkerPool& solverPool(Engine& e) { return sharedPool(e.pair_search.threads, e.atom_coordinates.count); }

// The solver's loops on the engine's threads; their tasks give the same
// bits on any thread, so the term does not depend on the thread count.
vlt::toolkit::ScopedParallelRunner solverThreads(Engine& e) {
  WorkerPool& pool = solverPool(e);
  return vlt::toolkit::ScopedParallelRunner(
      [&pool](int tasks, const std::function<void(int task)>& body) {
        pool.run(tasks, [&body](int task, int /*worker*/) { body(task); });
      });
}

// Every toolkit object lives only within this call; the message of a
// failure is returned once they are gone.
std::string runToolkit(Engine& e, const PbTermSettings& s, bool first_call, TermResults& r) {
  const ToolkitObject qel(vq_make_qel, vq_delete_qel);
  const ToolkitObject molecule(vq_make_molecule, vq_delete_molecule);
  const ToolkitObject area(vq_make_area, vq_delete_area);

  setSolverVariables(s, qel.handle());
  if (first_call && e.output_switches.verbose != 0 && s.area_tension_given) {
    writeLog(e, Record().a(" Using a value for saa of ").e(static_cast<float>(s.area_tension), 15, 8).str());
  }
  vq_set_qel_grid_energy_convergence(static_cast<float>(s.convergence), qel.handle());
  vq_set_area_tessellation(s.tessellation, area.handle());

  const SolverMolecule m = solverMolecule(e);
  setMolecule(m, molecule.handle());
  if (first_call) {
    const std::string path = std::string(e.file_names.directory()) + kInitialMoleculeFile;
    write_molecule_pdb(path.c_str(), "delphi_pdb", molecule.handle());
  }

  vq_set_area_forces(1, area.handle());
  vq_set_qel_molecule(molecule.handle(), qel.handle());
  vq_set_area_molecule(molecule.handle(), area.handle());
  vq_set_verbosity(s.standard_status ? "standard" : "silent", qel.handle());
  vq_set_qel_lookup_forces(s.lookup, qel.handle());

  if (charged(m)) {
    // Before the solver allocates its grids; the layout prints at the
    // molecule's verbosity, which stays silent.
    if (std::string fault = solverGridFault(m, s, molecule.handle()); !fault.empty()) return fault;
    if (const std::string_view failed = solve(s, qel.handle()); !failed.empty()) return std::string(failed);
    if (const std::string_view failed = readSolve(s, m.count, qel.handle(), r); !failed.empty()) {
      return std::string(failed);
    }
  } else {
    r.force.assign(at(3 * m.count), 0.0F);
  }
  return std::string(readArea(m.count, area.handle(), r));
}

void clearTerm(Engine& e) {
  e.energy_components.slot[at(slot::extra)] = 0.0;
  PerAtom<Vector3>& g = e.gradient_components.array[at(term_array::extra)];
  for (int i = 1; i <= e.atom_coordinates.count; ++i) g[at(i)] = Vector3{};
}

// The area object holds minus the area's derivative, hence its sign here.
void book(Engine& e, const PbTermSettings& s, const TermResults& r) {
  const double a = s.area_tension;
  const double energy = a * r.area + kSolverKt * r.energy;
  FreeEnergyState& f = e.free_energy_state;
  const bool mutation = f.mutation != 0;
  const double lambda = mutation ? f.coupling[0] : 1.0;  // charge coupling of the mutate-in atoms
  e.energy_components.slot[at(slot::extra)] = energy;
  if (mutation) {
    f.accumulators[0] += lambda * energy;
    f.more_accumulators[0] += energy;
  }
  PerAtom<Vector3>& g = e.gradient_components.array[at(term_array::extra)];
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const std::size_t k = 3 * at(i - 1) + axis;
      g[at(i)][axis] = lambda * (kSolverKt * static_cast<double>(r.force[k]) -
                                 a * static_cast<double>(r.area_force[k]));
    }
  }
}

}  // namespace

void extra1(Engine& e) {
  std::vector<std::string> warnings;
  const PbTermSettings s = readPbTermSettings(e.key_lines, warnings);
  const bool first_call = e.extra_term_state.completed_calls == 0;
  writeKeyWarnings(e, warnings, first_call);
  clearTerm(e);
  // Nothing to solve or measure: the toolkit refuses an empty molecule.
  if (e.atom_coordinates.count == 0) return;

  TermResults r;
  std::string failed;
  {
    // Both end before a fatal stop closes the log.
    const ToolkitOutputLog output(e);
    const vlt::toolkit::ScopedParallelRunner threads = solverThreads(e);
    failed = runToolkit(e, s, first_call, r);
  }
  if (!failed.empty()) {
    // The unit ends here: the core log names the reason too.
    e.host->EngineMessage(failed.data(), static_cast<int>(failed.size()));
    fatalWith(e, failed);
  }
  if (e.output_switches.verbose != 0) {
    writeLog(e, Record()
                    .a(" A: ")
                    .e(s.area_tension * r.area, 16, 8)
                    .a(" SE: ")
                    .e(kSolverKt * r.energy, 16, 8)
                    .a(" EC: ")
                    .e(e.energy_components.slot[at(slot::charge)], 16, 8)
                    .str());
  }
  book(e, s, r);
  ++e.extra_term_state.completed_calls;
}

}  // namespace vlt::engine
