#pragma once
// What the input and output commands share: the molecule readers of the
// input section, per-atom arrays of the right size, and the two ways a
// command that cannot do its work reports it.

#include <string>

#include "toolkit/electrostatics/run/qel_run_state.h"

namespace vlt::toolkit {

// kind "atoms": the run's molecule from a PDB ("pdb") or radius-and-charge
// PDB ("delphi", "charge and radii pdb") file.
void read_molecule_input(int handle, qel_run_state& state, const std::string& format);
// kinds "list_of_pdb" and "binary_list_of_pdb": all molecules of a list back
// to back, the first one current.
void read_list_input(int handle, qel_run_state& state, const std::string& kind, const std::string& format);
// kind "target_atoms": the target molecule's atoms, radii and charges.
void read_target_input(int handle, qel_run_state& state, const std::string& format);

// Output kind "atoms" in the entry's format, to state.command_file.
void write_atoms_output(int handle, qel_run_state& state, const std::string& format);

// An array of the memory table with room for a float per atom of the
// current molecule (and of the largest listed one): the old array when it
// has that room, else the old one grown (contents kept) or a zeroed new one.
float* per_atom_floats(int handle, const qel_run_state& state, float* old, const char* name);

// A command that has nothing to work on: the message is printed and queued
// as a warning, and the run goes on.
void refuse_for_lack(int handle, const std::string& message);
// A file that could not be written: the message is printed and queued as an
// error, and the run's result becomes 0.
void report_write_failure(int handle, qel_run_state& state, const std::string& message);

}  // namespace vlt::toolkit
