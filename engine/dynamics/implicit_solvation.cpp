#include "engine/dynamics/implicit_solvation.h"

#include "engine/setup/engine_start.h"

namespace vlt::engine {

void esolv1(Engine& e) {
  fatalWith(e, " GRADIENT  --  The Implicit Solvation Term (SOLVATE) is not Available in this Build");
}

}  // namespace vlt::engine
