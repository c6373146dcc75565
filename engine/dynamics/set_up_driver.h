#pragma once
// Turns a system that has been read (atoms, bonded neighbours, key lines)
// into one whose energy can be evaluated: topology, cell, cutoffs,
// restraints, force field, atom types and every term's parameters. It
// lives with the dynamics because it also prepares the lattice and the
// van der Waals tables of the energy terms.

namespace vlt::engine {

struct Engine;

// Runs the whole set-up in its fixed order; ends through the fatal stop
// when any step listed an undefined parameter, type or class.
void mechanic(Engine& e);

}  // namespace vlt::engine
