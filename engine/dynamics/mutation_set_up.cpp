/*
 * Decides, before any step is run, whether a mutation run's atom groups and water fit the mutating
 * non-bonded term, and stops fatally at the first one that does not. The entry tests the rebuild
 * interval, then that no group spans two regions, then the fast-code water, group by group.
 * Nothing is changed: the checks read the region ranges, atom groups, bonds, classes and charges,
 * so all of these must be filled in beforehand.
 */
#include "engine/dynamics/mutation_set_up.h"

#include <string_view>

#include "engine/dynamics/nonbonded_rows.h"
#include "engine/setup/area_index.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kNeighbourFrequencyStop =
    " ENBN1MUT  --  NEIGHBOR-FREQ must be at least 1 with NEIGHBOR-LIST";
constexpr int kOxygen = 8;
constexpr int kHydrogen = 1;
constexpr int kWaterSites = 3;

[[noreturn]] void refuseAtom(Engine& e, int atom, std::string_view what) {
  fatalWith(e, Record().a(" ENBN1MUT  --  ").a(what).a(" Atom").i(atom, 6).str());
}

// The region (0 mutate-in, 1 mutate-out, 2 the rest) whose atom range
// holds the atom; -1 for none.
int regionOf(const Engine& e, int atom) {
  // A first atom below 1 marks an empty region, which then matches no atom. Ranges are inclusive
  // at both ends and tested in order, so the lowest-numbered region would win an overlap.
  const MutationRanges& m = e.mutation_ranges;
  for (int r = 0; r < 3; ++r) {
    const int first = m.first_atom[at(r)];
    if (first >= 1 && atom >= first && atom <= m.last_atom[at(r)]) return r;
  }
  return -1;
}

// The term takes each region's groups as one run of group indices.
void checkGroupsStayInTheirRegion(Engine& e) {
  // Comparing each atom with its group's lead is enough: if all agree with the lead, they agree
  // with each other. Atoms outside every region give -1 and pass only when their lead is outside
  // too.
  for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) {
    const int lead = e.atom_groups.lead[at(e.atom_groups.group_of[at(atom)])];
    if (regionOf(e, atom) != regionOf(e, lead)) refuseAtom(e, atom, "Mutation Regions split the Group of");
  }
}

// Three consecutive atoms alone in one group, an oxygen bonded to the two
// hydrogens after it and to nothing else, the hydrogens bonded to nothing
// outside the molecule.
bool isThreeSiteWater(const Engine& e, int group) {
  const AtomGroups& groups = e.atom_groups;
  const int start = groups.start[at(group)];
  // The size comes from the next group's start, so for the last group the entry one past the group
  // count must be filled.
  if (groups.start[at(group + 1)] - start != kWaterSites) return false;
  const int oxygen = groups.lead[at(group)];
  for (int s = 0; s < kWaterSites; ++s) {
    if (groups.ordered[at(start + s)] != oxygen + s) return false;
    // A single bond leaving the three atoms disqualifies the water. A bond between the two
    // hydrogens stays inside the range and is accepted.
    for (const int partner : bondedNeighbours(e, oxygen + s)) {
      if (partner < oxygen || partner >= oxygen + kWaterSites) return false;
    }
  }
  const PerAtom<int>& element = e.atom_identities.atomic_number;
  return element[at(oxygen)] == kOxygen && element[at(oxygen + 1)] == kHydrogen &&
         element[at(oxygen + 2)] == kHydrogen && bonded(e, oxygen, oxygen + 1) && bonded(e, oxygen, oxygen + 2);
}

// Charges are compared for exact equality, with no tolerance, because one molecule's constants
// stand in for all.
bool sameWaterModel(const Engine& e, int oxygen, int first) {
  for (int s = 0; s < kWaterSites; ++s) {
    if (e.atom_identities.atom_class[at(oxygen + s)] != e.atom_identities.atom_class[at(first + s)]) return false;
    if (siteCharge(e, oxygen + s) != siteCharge(e, first + s)) return false;
  }
  return true;
}

void checkFastWater(Engine& e) {
  const MutationRanges& m = e.mutation_ranges;
  if (m.fast_water == 0) return;
  const AtomGroups& groups = e.atom_groups;
  const int first = m.fast_water_first;
  constexpr std::string_view kNotWater = "FAST-WATER needs a Three-Site Water (Oxygen, then its two Hydrogens) at";
  // The group number is tested first so that a value below 1 never reaches the lead table.
  if (m.fast_water_group < 1 || groups.lead[at(m.fast_water_group)] != first) refuseAtom(e, first, kNotWater);
  // Runs to the last group: everything from the first fast-code water onwards must be such a
  // water, so no other molecule may follow it.
  for (int g = m.fast_water_group; g <= groups.count; ++g) {
    const int oxygen = groups.lead[at(g)];
    if (!isThreeSiteWater(e, g)) refuseAtom(e, oxygen, kNotWater);
    if (!sameWaterModel(e, oxygen, first)) {
      refuseAtom(e, oxygen, "FAST-WATER needs the Classes and Charges of its First Water at");
    }
  }
}

}  // namespace

void checkMutatingNonbonded(Engine& e) {
  const CutoffSettings& cutoffs = e.cutoff_settings;
  if (cutoffs.use_neighbor_list != 0 && cutoffs.neighbor_frequency < 1) fatalWith(e, kNeighbourFrequencyStop);
  checkGroupsStayInTheirRegion(e);
  checkFastWater(e);
}

}  // namespace vlt::engine
