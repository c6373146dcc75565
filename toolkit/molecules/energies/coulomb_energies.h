#pragma once
// Direct Coulomb interaction energies between two sets of charged atoms (a
// target and a ligand), for comparison with grid energies. Charges are in
// elementary charges and distances in Angstrom, so with coulomb_constant the
// energies come out in kT at 298 K. Inner sums, outer sums and the prefactor
// coulomb_constant / dielectric are all single precision. A pair of charges
// at distance 0 is left out and counted; the count is reported through
// vq_printf with handle 0. A dielectric of 0 is not caught here.

#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

inline constexpr float coulomb_constant = 560.737f;

}  // namespace vlt::toolkit

// Only the coordinates of the records are read.
float coulomb_energy(const pdb_atom_record* records_a, const float* charges_a, int count_a,
                     const pdb_atom_record* records_b, const float* charges_b, int count_b, float dielectric);
// As coulomb_energy, but a pair closer than cap_distance in which either atom
// name begins with 'H' counts as cap_distance apart; such pairs are counted
// and reported after the coincident count.
float coulomb_energy_capped(const pdb_atom_record* records_a, const float* charges_a, int count_a,
                            const pdb_atom_record* records_b, const float* charges_b, int count_b, float dielectric,
                            float cap_distance);
// coulomb_energy between the current coordinates and the charges of two
// molecules, stored through energy. Always 0; a molecule without atoms,
// coordinates or charges (or a handle that names none) queues an error and
// stores 0.
int molecule_coulomb_energy(int molecule_a, int molecule_b, float dielectric, float* energy);
// The dipole model: every polar hydrogen (name beginning with 'H', charge
// strictly between 0 and 1, an 'N' or 'O' atom of its own set closer than
// bond_distance) hands its charge q to that partner and becomes the dipole
// -q at the partner, +q at itself. The result is the energy of each set's
// dipoles with the other set's changed charges plus the plain Coulomb
// energy of the changed charges; dipole-dipole terms are not part of it.
// Both charge arrays keep the changed charges. The proton counts and the
// two dipole energies are printed on standard output. A hydrogen with a
// partner but a charge outside (0, 1) is refused with a warning and stays a
// plain charge.
float dipole_energy(const pdb_atom_record* target, float* target_charges, int target_count,
                    const pdb_atom_record* ligand, float* ligand_charges, int ligand_count, float dielectric,
                    float bond_distance);
