#include "engine/dynamics/set_up_driver.h"

#include "engine/dynamics/mutation_set_up.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/vdw_parameters.h"
#include "engine/setup/active_atoms.h"
#include "engine/setup/atom_groups.h"
#include "engine/setup/atom_types.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/cutoffs.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/force_field.h"
#include "engine/setup/molecules.h"
#include "engine/setup/partial_charges.h"
#include "engine/setup/restraints.h"
#include "engine/setup/rings.h"
#include "engine/setup/solvation_parameters.h"
#include "engine/setup/unit_cell.h"
#include "engine/setup/valence_parameters.h"

namespace vlt::engine {
namespace {

void buildTopology(Engine& e) {
  attach(e);
  active(e);
  bonds(e);
  angles(e);
  torsions(e);
  rings(e);
}

void setCellAndCutoffs(Engine& e) {
  unitcell(e);
  cutoffs(e);
  lattice(e);
  restrain(e);
}

// Each assigner runs only for a term that is switched on; assigners may
// switch their term off when the system has nothing of it.
void assignParameters(Engine& e) {
  const PotentialSwitches& on = e.potential_switches;
  if (on.bond != 0) kbond(e);
  if (on.angle != 0) kangle(e);
  if (on.urey != 0) kurey(e);
  if (on.improper != 0) kimprop(e);
  if (on.imptors != 0) kimptor(e);
  if (on.torsion != 0) ktors(e);
  if (on.vdw != 0) kvdw(e);
  if (on.charge != 0) kcharge(e);
  if (on.solvation != 0) ksolv(e);
}

}  // namespace

void mechanic(Engine& e) {
  buildTopology(e);
  setCellAndCutoffs(e);
  field(e);
  katom(e);
  assignParameters(e);
  molecule(e);
  cluster(e);
  // Undefined parameters are collected over every assigner first, so one
  // run reports all of them.
  if (e.output_switches.abort != 0) {
    fatalWith(e, " MECHANIC  --  Some Required Potential Energy Parameters are Undefined");
  }
  if (e.free_energy_state.mutation != 0) checkMutatingNonbonded(e);
}

}  // namespace vlt::engine
