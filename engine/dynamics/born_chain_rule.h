#pragma once
// The chain rule through the Born radii: the energy's dependence on each
// atom's radius, collected in born_chain_sum as dE/dB, turned into a
// gradient.

namespace vlt::engine {

struct Engine;

// Adds the sum over i of born_chain_sum(i) dBi/dx to the solvation
// gradient array and the diagonal virial, over all atom pairs with plain
// displacements. ONION's radii come from discrete shells and have no
// derivative: nothing is added for them.
void bornChainRule(Engine& e);

}  // namespace vlt::engine
