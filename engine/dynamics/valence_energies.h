#pragma once
// The valence energy terms: each clears its energy slot and gradient
// array, then adds the energy, gradient and virial of its terms.

namespace vlt::engine {

struct Engine;

void ebond1(Engine& e);    // bond stretching: slot 1, array 1
void eurey1(Engine& e);    // Urey-Bradley: slot 4, array 3
void eangle1(Engine& e);   // angle bending: slot 2, array 2
void eimprop1(Engine& e);  // improper dihedral: slot 8, array 4
void eimptor1(Engine& e);  // improper torsion: slot 9, array 5
void etors1(Engine& e);    // torsion: slot 10, array 6

}  // namespace vlt::engine
