#pragma once
// Placement of rotatable polar hydrogens. Each rotor of a rotatable
// hydrogen list (find_rotatable_hydrogens: r hydrogens, their r heavy atoms,
// the heavy atoms' r other neighbours) is tried at m evenly spaced places on
// the circle the hydrogen sweeps about its bond; position 0 is where it is.
// A combined state s in 0 to m^r - 1 holds one base-m digit per rotor, rotor
// 0 least significant. Tables are vq_memory blocks the caller frees; energies
// are Coulomb terms 331.5 * 0.5 * qi * qj / sqrt(d^2 + 0.00001).

inline constexpr float kRotorEnergyFactor = 331.5f * 0.5f;
inline constexpr float kRotorSoftening = 0.00001f;
inline constexpr long long kMostRotorStates = 1LL << 30;

// r * m * 3 floats; position k of rotor i at (i * m + k) * 3. Always 1.
int make_rotor_positions(const int* rotor_list, int r, int m, const float* coordinates, float** positions);
// r * m floats: rotor i at position k against every charged atom that is not
// a rotor hydrogen (those pairs are in the pair table). Always 1.
int rotor_state_energies(const int* hydrogens, int r, int m, const float* positions, const float* coordinates,
                         const float* charges, int atom_count, float** energies);
// r * r * m * m floats, entry ((i * m + k) * r + j) * m + l for rotor i at k
// and rotor j at l, both orders; i = j entries are 0. Always 1.
int rotor_pair_energies(int r, const int* hydrogens, int m, const float* charges, const float* positions,
                        float** energies);
// RMS over the rotors of the distance between the places states a and b
// give each hydrogen; work holds 2r ints (the digits of a, then of b). -1,
// with a queued warning, for a state outside 0 to m^r - 1.
float rotor_state_rms_distance(int a, int b, const float* positions, int* work, int m, int r);

// Scores every combination of m positions of the r rotors of the molecule
// and stores the lowest, mutually at least x Angstrom apart (RMS), as its
// coordinate sets, lowest first; set 0 is selected afterwards. With x = 0
// the c lowest are stored. Returns the number of sets written; 0 for r < 1,
// m < 2, c < 2, x below 0 or not a number, a list naming atoms outside the
// molecule, a molecule without coordinates or charges, or more than 2^30
// states (refused before any table is made).
int optimise_hydrogen_rotors(int handle, const int* rotor_list, int r, int m, int c, float x);

namespace vlt::toolkit {
// The base-m digits of a state, rotor 0 first, into digits[0..r); false for
// a state outside 0 to m^r - 1.
bool rotor_state_digits(int state, int m, int r, int* digits);
}  // namespace vlt::toolkit
