/*
 * Finds the connected components of the bond graph, gives each one a slice of a shared atom list
 * and sums the masses. The order of the three steps is fixed: slicing sorts the atoms by the
 * molecule numbers, and the mass sums walk the slices. Atoms, molecules and list positions are all
 * numbered from 1.
 */
#include "engine/setup/molecules.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/sorting.h"

namespace vlt::engine {
namespace {

// Molecule `from` joins molecule `into` (into < from); the numbers above
// `from` close the gap.
void merge(Engine& e, int into, int from) {
  // Keeps the numbers dense from 1 to the count, which the slicing relies on. Joining 4 into 2
  // turns every 4 into 2 and every 5 into 4.
  auto& of = e.molecule_lists.molecule_of;
  for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) {
    int& number = of[static_cast<std::size_t>(atom)];
    if (number == from) {
      number = into;
    } else if (number > from) {
      --number;
    }
  }
  --e.molecule_lists.count;
}

void numberMolecules(Engine& e) {
  auto& m = e.molecule_lists;
  auto& of = m.molecule_of;
  const int n = e.atom_coordinates.count;
  // 0 marks an atom that has no molecule yet.
  std::fill(of.begin(), of.end(), 0);
  m.count = 0;
  for (int i = 1; i <= n; ++i) {
    auto& mine = of[static_cast<std::size_t>(i)];
    if (mine == 0) mine = ++m.count;
    for (int k : bondedNeighbours(e, i)) {
      // Read again for each neighbour, because a merge in the previous turn may have renumbered
      // atom i itself.
      const int mi = mine;
      const int mk = of[static_cast<std::size_t>(k)];
      if (mk == 0) {
        of[static_cast<std::size_t>(k)] = mi;
      } else if (mi < mk) {
        merge(e, mi, mk);
      } else if (mi > mk) {
        merge(e, mk, mi);
      }
    }
  }
}

void sliceMolecules(Engine& e) {
  auto& m = e.molecule_lists;
  const auto n = static_cast<std::size_t>(e.atom_coordinates.count);
  if (n == 0) return;
  // The sort works on a copy, so molecule_of stays indexed by atom.
  std::vector<int> numbers(m.molecule_of.begin() + 1, m.molecule_of.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  const std::span<int> atoms = std::span<int>(m.atoms).subspan(1, n);
  sort_ints_keyed(numbers, atoms);

  m.first_last[1][0] = 1;
  for (std::size_t position = 2; position <= n; ++position) {
    const int previous = numbers[position - 2];
    const int current = numbers[position - 1];
    if (current == previous) continue;
    // A change of number closes one slice and opens the next: sorted numbers 1 1 2 give the slices
    // 1-2 and 3-3.
    m.first_last[static_cast<std::size_t>(previous)][1] = static_cast<int>(position) - 1;
    m.first_last[static_cast<std::size_t>(current)][0] = static_cast<int>(position);
  }
  // No change of number follows the last molecule, so its end is set here.
  m.first_last[static_cast<std::size_t>(m.count)][1] = static_cast<int>(n);

  for (int molecule = 1; molecule <= m.count; ++molecule) {
    const auto [first, last] = m.first_last[static_cast<std::size_t>(molecule)];
    sort(std::span<int>(m.atoms).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1)));
  }
}

void sumMasses(Engine& e) {
  auto& m = e.molecule_lists;
  auto& mass = e.atom_identities.mass;
  const auto n = static_cast<std::ptrdiff_t>(e.atom_coordinates.count);
  const auto atoms_mass = std::span<double>(mass).subspan(1, static_cast<std::size_t>(n));
  if (std::all_of(atoms_mass.begin(), atoms_mass.end(), [](double value) { return value == 0.0; })) {
    // Overwrites the masses of the atoms themselves, not a copy.
    std::fill(atoms_mass.begin(), atoms_mass.end(), 1.0);
  }
  m.total_mass = 0;
  for (int molecule = 1; molecule <= m.count; ++molecule) {
    const auto [first, last] = m.first_last[static_cast<std::size_t>(molecule)];
    double sum = 0;
    for (int position = first; position <= last; ++position) {
      sum += mass[static_cast<std::size_t>(m.atoms[static_cast<std::size_t>(position)])];
    }
    m.mass[static_cast<std::size_t>(molecule)] = sum;
    m.total_mass += sum;
  }
}

}  // namespace

void molecule(Engine& e) {
  numberMolecules(e);
  sliceMolecules(e);
  sumMasses(e);
}

}  // namespace vlt::engine
