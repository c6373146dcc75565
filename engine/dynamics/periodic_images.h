#pragma once
// The periodic cell as the energy terms use it: lattice terms and volume,
// the nearest image of a separation, and molecules kept whole inside the
// primary cell.

namespace vlt::engine {

struct Engine;

// Half edges, shape terms, volume and the initial replica cell; nothing
// when the system is not periodic.
void lattice(Engine& e);
// Maps the separation (x, y, z) onto its nearest image, shifted into
// replica cell k (0: the primary cell). A non-finite separation or a cell
// edge that is not positive and finite ends the run.
void image(Engine& e, double& x, double& y, double& z, int k);
// Moves each molecule whole so that its centre of mass lies in the
// primary cell, and records each atom's offset from that centre. A molecule
// whose atoms all have mass 0 is centred on the plain mean of its atoms.
void bounds(Engine& e);

}  // namespace vlt::engine
