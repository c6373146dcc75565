#pragma once
// The valence parameter assigners: each adds the key file's records of its
// kinds to the force-field tables (echoed to the log) and gives every term
// of its kind its parameters, listing those it cannot find.

namespace vlt::engine {

struct Engine;

void kbond(Engine& e);   // bond stretching, then keneg
void keneg(Engine& e);   // electronegativity corrections of the ideal bond lengths
void kangle(Engine& e);  // angle bending
void kurey(Engine& e);   // Urey-Bradley terms
void kimprop(Engine& e); // improper dihedrals
void kimptor(Engine& e); // improper torsions
void ktors(Engine& e);   // torsions

}  // namespace vlt::engine
