// Plain and hydrogen-capped Coulomb energies of two atom sets, and the same
// between two molecule objects.

#include "toolkit/molecules/energies/coulomb_energies.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/energies/charge_pair_sums.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace vlt::toolkit {

// Computes Coulomb energies by wrapping each set's pointers in spans, running charge_pair_sum over
// them and scaling the sum by coulomb_constant / dielectric. The plain and capped energies differ
// only in the cap policy they pass and in the extra warning for capped pairs. The molecule version
// checks both molecules first, copies their records and charges into blocks of its own and then
// calls the plain version. Coincident pairs are reported here after the loop, once per sum, and
// dipole_energy reports its own through the same function.
void report_coincident(int coincident) {
  if (coincident > 0)
    vq_printf(0, "WARNING: %d charges were coincident. these interactions were ignored\n", coincident);
}

namespace {

// The records and charges of one set, both empty unless both are there.
struct ChargedSet {
  // Both spans have the same length, which charge_pair_sum needs because it indexes the charges by
  // record number.
  std::span<const pdb_atom_record> records;
  std::span<const float> charges;
};

// A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
// length. An empty set makes the pair sum 0.
ChargedSet charged_set(const pdb_atom_record* records, const float* charges, int count) {
  const std::size_t n = records == nullptr || charges == nullptr ? 0 : static_cast<std::size_t>(std::max(count, 0));
  return {{records, n}, {charges, n}};
}

// Both molecules must carry atoms, coordinates and charges, or the energy
// would be made of whatever the work blocks held.
bool has_charged_atoms(int molecule) {
  int n = 0;
  return vq_get_molecule_atom_number(&n, molecule) == 1 && n > 0 && vq_has_molecule_coordinates(molecule) == 1 &&
         vq_has_molecule_charges(molecule) == 1;
}

// n stays 0 if the call fails, so the result is usable as a block size either way.
int atom_count(int molecule) {
  int n = 0;
  vq_get_molecule_atom_number(&n, molecule);
  return n;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Charges +1 and -1 at 5 A with dielectric 80 give a sum of -0.2 and a prefactor of 560.737 / 80 =
// 7.009, so about -1.40.
float coulomb_energy(const pdb_atom_record* records_a, const float* charges_a, int count_a,
                     const pdb_atom_record* records_b, const float* charges_b, int count_b, float dielectric) {
  const tk::ChargedSet a = tk::charged_set(records_a, charges_a, count_a);
  const tk::ChargedSet b = tk::charged_set(records_b, charges_b, count_b);
  const tk::PairSum pairs = tk::charge_pair_sum(a.records, a.charges, b.records, b.charges);
  tk::report_coincident(pairs.coincident);
  const float prefactor = tk::coulomb_constant / dielectric;
  return prefactor * pairs.sum;
}

float coulomb_energy_capped(const pdb_atom_record* records_a, const float* charges_a, int count_a,
                            const pdb_atom_record* records_b, const float* charges_b, int count_b, float dielectric,
                            float cap_distance) {
  const tk::ChargedSet a = tk::charged_set(records_a, charges_a, count_a);
  const tk::ChargedSet b = tk::charged_set(records_b, charges_b, count_b);
  // The cap is squared because the loop compares squared distances. With a cap of 2, a hydrogen
  // pair at 1 A has r2 = 1 < 4 and is summed as if 2 A apart; a cap of 0 matches no pair and gives
  // the plain sum.
  const tk::PairSum pairs = tk::charge_pair_sum(a.records, a.charges, b.records, b.charges,
                                                tk::HydrogenCap{.squared = cap_distance * cap_distance});
  tk::report_coincident(pairs.coincident);
  if (pairs.capped > 0)
    vq_printf(0, "WARNING: %d H-interactions where less than %f.  These distances were capped \n", pairs.capped,
              static_cast<double>(cap_distance));
  const float prefactor = tk::coulomb_constant / dielectric;
  return prefactor * pairs.sum;
}

int molecule_coulomb_energy(int molecule_a, int molecule_b, float dielectric, float* energy) {
  if (energy == nullptr) return 0;
  *energy = 0.0f;
  // Both molecules are checked before anything is allocated, and the first one that fails ends the
  // call, so at most one error is queued here.
  for (const int molecule : {molecule_a, molecule_b}) {
    if (!tk::has_charged_atoms(molecule)) {
      error_printf("molecule_coulomb_energy: molecule %d has no atoms, coordinates or charges\n", molecule);
      return 0;
    }
  }
  const int count_a = tk::atom_count(molecule_a);
  const int count_b = tk::atom_count(molecule_b);
  // The copy calls below are given no length, so each block must be sized from the atom count of
  // its own molecule.
  const tk::TrackedBlock<pdb_atom_record> records_a(count_a), records_b(count_b);
  const tk::TrackedBlock<float> charges_a(count_a), charges_b(count_b);
  molecule_to_pdb_array(molecule_a, records_a.get());
  molecule_to_pdb_array(molecule_b, records_b.get());
  vq_get_molecule_charges(charges_a.get(), molecule_a);
  vq_get_molecule_charges(charges_b.get(), molecule_b);
  *energy = coulomb_energy(records_a.get(), charges_a.get(), count_a, records_b.get(), charges_b.get(), count_b,
                           dielectric);
  return 0;
}
