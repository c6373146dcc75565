#pragma once
// The binding macro's last step: the desolvation and interaction energies
// of the ligand from what the step solves kept, and their report.

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

// Desolvation, Coulombic, cut-off Coulombic energy and, with a docking
// mode, the docking score of the current ligand against the target.
void compute_binding_energies(int handle, qel_run_state& state);
// Prints the energies, appends them to the QEL object's result arrays and,
// when a "bind" result file is set, one line to it.
void report_binding_energies(int handle, qel_run_state& state);

}  // namespace vlt::toolkit
