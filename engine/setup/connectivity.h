#pragma once
// The covalent topology built from the bonded neighbours: each atom's 1-3
// and 1-4 partners, and the bond, angle and torsion lists. Each routine
// rebuilds its list from scratch; a list that outgrows its capacity ends
// in a "Too many" message and the fatal stop.

#include <span>

namespace vlt::engine {

struct Engine;

// The bonded neighbours of an atom, in list order.
std::span<const int> bondedNeighbours(const Engine& e, int atom);
// The 1-3 partners of an atom, ascending.
std::span<const int> partners13(const Engine& e, int atom);
// Whether b is a bonded neighbour of a; whether b is a 1-3 partner of a.
bool bonded(const Engine& e, int a, int b);
bool partner13(const Engine& e, int a, int b);

void attach(Engine& e);
void bonds(Engine& e);
void angles(Engine& e);
void torsions(Engine& e);

}  // namespace vlt::engine
