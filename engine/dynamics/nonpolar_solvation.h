#pragma once
// The non-polar solvation term in its Born-radius form: per atom,
// 4 pi x coefficient x (R + probe)^2 x (R / B)^6, R the solvation radius and
// B the Born radius, a stand-in for the atom's exposed area.

namespace vlt::engine {

struct Engine;

inline constexpr double kWaterProbe = 1.4;  // Angstrom

// Adds the term to the solvation slot and dE/dB to born_chain_sum, for
// every atom whose Born radius is not 0.
void nonpolarBornTerm(Engine& e);

}  // namespace vlt::engine
