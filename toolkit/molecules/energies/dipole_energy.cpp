// The dipole model of polar hydrogens: each one's charge moves to its
// nitrogen or oxygen partner and is replaced by a dipole along the bond.
// The partner of each hydrogen is kept in a list beside the charges rather
// than encoded in the charge value, so a charge keeps its full precision and
// no atom can be taken for a proton that was not found as one.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/energies/charge_pair_sums.h"
#include "toolkit/molecules/energies/coulomb_energies.h"

namespace vlt::toolkit {

namespace {

struct Proton {
  int hydrogen;
  int partner;
};

struct AtomSet {
  std::span<const pdb_atom_record> records;
  std::span<float> charges;
  const char* name;  // "target" or "ligand", for messages
};

AtomSet atom_set(const pdb_atom_record* records, float* charges, int count, const char* name) {
  const std::size_t n = records == nullptr || charges == nullptr || count < 0 ? 0 : static_cast<std::size_t>(count);
  return {{records, n}, {charges, n}, name};
}

bool is_bond_partner(const pdb_atom_record& record) {
  return record.atom_name[0] == 'N' || record.atom_name[0] == 'O';
}

// The first nitrogen or oxygen of the set, in atom order, within the bond.
std::optional<int> bond_partner(std::span<const pdb_atom_record> records, std::size_t m, float bond_squared) {
  for (std::size_t o = 0; o < records.size(); ++o)
    if (o != m && is_bond_partner(records[o]) && squared_distance(records[o], records[m]) < bond_squared)
      return static_cast<int>(o);
  return std::nullopt;
}

// The model needs a charge strictly between 0 and 1 to move; any other is
// left where it is, with a warning, rather than turned into a dipole.
std::vector<Proton> find_protons(const AtomSet& set, float bond_squared) {
  std::vector<Proton> protons;
  for (std::size_t m = 0; m < set.records.size(); ++m) {
    const float q = set.charges[m];
    if (q == 0.0f || set.records[m].atom_name[0] != 'H') continue;
    const std::optional<int> partner = bond_partner(set.records, m, bond_squared);
    if (!partner) continue;
    if (!(q > 0.0f && q < 1.0f)) {
      warning_printf("dipole_energy: %s atom number %d is a polar hydrogen of charge %f outside (0, 1); "
                     "it is kept as a plain charge\n",
                     set.name, static_cast<int>(m), static_cast<double>(q));
      continue;
    }
    protons.push_back({static_cast<int>(m), *partner});
  }
  return protons;
}

ChargePoint position_of(const pdb_atom_record& record) { return {record.x, record.y, record.z}; }

// Moves each proton's charge to its partner and writes its dipole, the
// charge -q at the partner and +q at the hydrogen, from slot `first` on.
void make_dipoles(const AtomSet& set, std::span<const Proton> protons, ChargePoint* points, float* charges,
                  std::size_t first) {
  std::size_t slot = first;
  for (const Proton& proton : protons) {
    const float q = set.charges[proton.hydrogen];
    set.charges[proton.hydrogen] = 0.0f;
    set.charges[proton.partner] += q;
    points[slot] = position_of(set.records[proton.partner]);
    charges[slot++] = -q;
    points[slot] = position_of(set.records[proton.hydrogen]);
    charges[slot++] = q;
  }
}

// The energy of the atoms' charges in the field of the dipoles, printed.
float dipole_field_energy(const AtomSet& atoms, std::span<const ChargePoint> points, std::span<const float> charges,
                          float prefactor, const char* label) {
  const PairSum pairs = charge_pair_sum(atoms.records, std::span<const float>(atoms.charges), points, charges);
  const float energy = prefactor * pairs.sum;
  std::printf("dipole->%s energy %f\n", label, static_cast<double>(energy));
  report_coincident(pairs.coincident);
  return energy;
}

// Both sets' dipoles against the other set's changed charges, without the
// prefactor.
float dipole_sum(const AtomSet& target, std::span<const Proton> target_protons, const AtomSet& ligand,
                 std::span<const Proton> ligand_protons, float prefactor) {
  const std::size_t target_slots = 2 * target_protons.size();
  const int slots = static_cast<int>(target_slots + 2 * ligand_protons.size());
  const TrackedBlock<ChargePoint> points(slots);
  const TrackedBlock<float> charges(slots);
  make_dipoles(target, target_protons, points.get(), charges.get(), 0);
  make_dipoles(ligand, ligand_protons, points.get(), charges.get(), target_slots);
  const std::span<const ChargePoint> all_points(points.get(), static_cast<std::size_t>(slots));
  const std::span<const float> all_charges(charges.get(), static_cast<std::size_t>(slots));
  const float to_ligand = dipole_field_energy(ligand, all_points.first(target_slots),
                                              all_charges.first(target_slots), prefactor, "ligand");
  const float to_target = dipole_field_energy(target, all_points.subspan(target_slots),
                                              all_charges.subspan(target_slots), prefactor, "target");
  return (to_ligand + to_target) / prefactor;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

float dipole_energy(const pdb_atom_record* target, float* target_charges, int target_count,
                    const pdb_atom_record* ligand, float* ligand_charges, int ligand_count, float dielectric,
                    float bond_distance) {
  const tk::AtomSet target_set = tk::atom_set(target, target_charges, target_count, "target");
  const tk::AtomSet ligand_set = tk::atom_set(ligand, ligand_charges, ligand_count, "ligand");
  const float bond_squared = bond_distance * bond_distance;
  const std::vector<tk::Proton> target_protons = tk::find_protons(target_set, bond_squared);
  std::printf("%d target protons\n", static_cast<int>(target_protons.size()));
  const std::vector<tk::Proton> ligand_protons = tk::find_protons(ligand_set, bond_squared);
  std::printf("%d ligand protons\n", static_cast<int>(ligand_protons.size()));

  const float prefactor = tk::coulomb_constant / dielectric;
  float sum = 0.0f;
  if (!target_protons.empty() || !ligand_protons.empty())
    sum = tk::dipole_sum(target_set, target_protons, ligand_set, ligand_protons, prefactor);
  const tk::PairSum plain = tk::charge_pair_sum(target_set.records, std::span<const float>(target_set.charges),
                                                ligand_set.records, std::span<const float>(ligand_set.charges));
  tk::report_coincident(plain.coincident);
  sum += plain.sum;
  return prefactor * sum;
}
