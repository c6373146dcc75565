/*
 * Resets a term's energy slot and gradient before it is summed, and tests a term's atoms against
 * the active flags and the mutation ranges.
 */
#include "engine/dynamics/valence_term_rules.h"

#include <algorithm>

#include "engine/dynamics/atom_ranges.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {

void clearTerm(Engine& e, int energy_slot, int gradient_array) {
  e.energy_components.slot[static_cast<std::size_t>(energy_slot)] = 0.0;
  auto& gradient = e.gradient_components.array[static_cast<std::size_t>(gradient_array)];
  forAtomRanges(e, [&](int first, int last) {
    // The ranges are inclusive atom numbers, so the end iterator is last + 1; a range 1 to 4
    // clears entries 1, 2, 3 and 4.
    std::fill(gradient.begin() + first, gradient.begin() + last + 1, Vector3{});
  });
}

bool anyActive(const Engine& e, std::initializer_list<int> atoms) {
  return std::any_of(atoms.begin(), atoms.end(),
                     [&e](int atom) { return e.active_atoms.flag[static_cast<std::size_t>(atom)] != 0; });
}

int regionOf(const Engine& e, int atom) {
  const MutationRanges& m = e.mutation_ranges;
  int region = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    // No early exit: with ranges 1-10 and 8-20, atom 9 is first given 1, then 2, and 2 is
    // returned.
    if (atom >= m.first_atom[k] && atom <= m.last_atom[k]) region = static_cast<int>(k) + 1;
  }
  return region;
}

bool joinsMutatedRegions(const Engine& e, std::initializer_list<int> atoms) {
  bool in = false;
  bool out = false;
  for (int atom : atoms) {
    const int region = regionOf(e, atom);
    in = in || region == 1;
    out = out || region == 2;
  }
  return in && out;
}

}  // namespace vlt::engine
