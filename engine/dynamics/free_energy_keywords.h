#pragma once
// The ensemble, barostat and thermostat variants, the free-energy
// (mutation) set-up and the statistics bookkeeping of a dynamics run,
// checked, with the soft-core coefficient table derived from them.

namespace vlt::engine {

struct Engine;
struct FreeEnergyState;

void kdeltag(Engine& e);

// The soft-core coefficient table from the 12 coupling values and alpha:
// per value L, 1 - L, alpha L (1 - L), L, L^4, 6 L^4, 4 L^3, 12 L^4 and
// alpha (1 - L)^2, the factors of the soft-core pair terms; and the two
// region signs.
void fillSoftcoreTable(FreeEnergyState& fe);

}  // namespace vlt::engine
