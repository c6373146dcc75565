#include "engine/dynamics/mutating_nonbonded.h"

#include "engine/setup/engine_start.h"

namespace vlt::engine {

void enbn1mut(Engine& e) {
  fatalWith(e, " GRADIENT  --  The Mutating Non-bonded Term (DELTAG) is not Available in this Build");
}

}  // namespace vlt::engine
