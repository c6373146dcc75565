#pragma once
// The non-bonded term of mutation runs (DELTAG): the pair energies of the
// mutating regions scaled by their couplings, with the free-energy sums.

namespace vlt::engine {

struct Engine;

void enbn1mut(Engine& e);

}  // namespace vlt::engine
