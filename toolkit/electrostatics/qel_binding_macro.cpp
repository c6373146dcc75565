// The binding macro: the electrostatic binding energy of a ligand to a target.
#include "toolkit/electrostatics/qel_macro_stepping.h"

namespace vlt::toolkit::macro_stepping {

QelStep run_binding_macro(int handle, qel_run_state&, const macro_command&) {
  return refuse_command(handle, "macro binding is");
}

}  // namespace vlt::toolkit::macro_stepping
