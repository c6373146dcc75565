#include "engine/dynamics/mutation_solvation.h"

#include "engine/setup/engine_start.h"

namespace vlt::engine {

void esolv_old(Engine& e) {
  fatalWith(e, " GRADIENT  --  The Implicit Solvation of Mutation Runs (SOLVATE) is not Available in this Build");
}

}  // namespace vlt::engine
