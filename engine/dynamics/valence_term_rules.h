#pragma once
// Rules every valence term follows: a term counts when one of its atoms is
// active, and the Urey-Bradley, angle and torsion terms skip a term that
// joins the mutate-in and the mutate-out regions.

#include <initializer_list>

namespace vlt::engine {

struct Engine;

// Clears a term's energy slot and gradient array for atoms 1 to n.
void clearTerm(Engine& e, int energy_slot, int gradient_array);

bool anyActive(const Engine& e, std::initializer_list<int> atoms);

// 1 mutate-in, 2 mutate-out, 3 the rest, tested in that order so a later
// range wins where ranges overlap; 0 when the atom lies in none.
int regionOf(const Engine& e, int atom);
// True when one atom lies in region 1 and another in region 2.
bool joinsMutatedRegions(const Engine& e, std::initializer_list<int> atoms);

}  // namespace vlt::engine
