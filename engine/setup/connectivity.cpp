/*
 * Derives the covalent topology from the per-atom neighbour lists and stores it in the engine's
 * shared areas, where atoms and list entries count from 1. Partner lists and angles need only the
 * neighbour lists, while torsions walks the bond list, so bonds must have run before it. The code
 * expects each bond to be listed by both of its atoms, which the coordinate reader checks.
 */
#include "engine/setup/connectivity.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/sorting.h"

namespace vlt::engine {

// With at most kMaxNeighbours neighbours per atom no partner or angle list
// can outgrow its capacity; the fills rely on that.
static_assert(kMaxNeighbours * (kMaxNeighbours - 1) <= kMaxPartners13);
// The step back to the atom just left yields nothing new, so five neighbours give at most 5 * 4 *
// 4 = 80 entries.
static_assert(kMaxNeighbours * (kMaxNeighbours - 1) * (kMaxNeighbours - 1) <= kMaxPartners14);
static_assert(kMaxNeighbours * (kMaxNeighbours - 1) / 2 <= kMaxAnglesPerAtom);

namespace {

bool contains(std::span<const int> list, int atom) { return std::find(list.begin(), list.end(), atom) != list.end(); }

[[noreturn]] void tooMany(Engine& e, std::string_view message) { fatalWith(e, message); }

// Walks two bonds out from atom i. An atom reached over two different middle atoms, as across a
// four-membered ring, is entered once for each path.
void attach13(Engine& e, int i) {
  auto& lists = e.partner_lists;
  const auto a = static_cast<std::size_t>(i);
  int count = 0;
  const auto bonded = bondedNeighbours(e, i);
  for (int j : bonded) {
    for (int k : bondedNeighbours(e, j)) {
      // In a three-membered ring k is also bonded to i directly; the closer relation wins and k is
      // left out.
      if (k != i && !contains(bonded, k)) lists.partner13[a][static_cast<std::size_t>(count++)] = k;
    }
  }
  sort(std::span<int>(lists.partner13[a]).first(static_cast<std::size_t>(count)));
  lists.count13[a] = count;
}

// Walks three bonds out and drops whatever is already nearer, so atom i's own 1-3 list must be
// finished first. In the chain 1-2-3-4, atom 1 keeps only atom 4.
void attach14(Engine& e, int i) {
  auto& lists = e.partner_lists;
  const auto a = static_cast<std::size_t>(i);
  const auto bonded = bondedNeighbours(e, i);
  const auto partners13 = std::span<const int>(lists.partner13[a]).first(static_cast<std::size_t>(lists.count13[a]));
  int count = 0;
  for (int j : bonded) {
    for (int k : bondedNeighbours(e, j)) {
      for (int l : bondedNeighbours(e, k)) {
        if (l != i && !contains(bonded, l) && !contains(partners13, l)) {
          lists.partner14[a][static_cast<std::size_t>(count++)] = l;
        }
      }
    }
  }
  sort(std::span<int>(lists.partner14[a]).first(static_cast<std::size_t>(count)));
  lists.count14[a] = count;
}

// Gives the list's size, not a valid slot, when the neighbour is absent; the caller must know that
// the bond is listed at this atom too.
int slotOf(const Engine& e, int atom, int neighbour) {
  const auto bonded = bondedNeighbours(e, atom);
  return static_cast<int>(std::find(bonded.begin(), bonded.end(), neighbour) - bonded.begin());
}

// The fourth slot of a centre's three angles: the neighbour not in the angle.
void markThirdNeighbours(Engine& e, int centre) {
  // Valid only straight after angles has added this centre's three entries. They pair slots 0-1,
  // 0-2 and 1-2 in that order, so the neighbours left out are slots 2, 1 and 0.
  const auto bonded = bondedNeighbours(e, centre);
  auto& list = e.angle_list;
  const auto last = static_cast<std::size_t>(list.count);
  list.atoms[last - 2][3] = bonded[2];
  list.atoms[last - 1][3] = bonded[1];
  list.atoms[last][3] = bonded[0];
}

}  // namespace

std::span<const int> bondedNeighbours(const Engine& e, int atom) {
  const auto a = static_cast<std::size_t>(atom);
  return std::span<const int>(e.connectivity_lists.neighbour[a])
      .first(static_cast<std::size_t>(e.connectivity_lists.count[a]));
}

std::span<const int> partners13(const Engine& e, int atom) {
  const auto a = static_cast<std::size_t>(atom);
  return std::span<const int>(e.partner_lists.partner13[a]).first(static_cast<std::size_t>(e.partner_lists.count13[a]));
}

bool bonded(const Engine& e, int a, int b) { return contains(bondedNeighbours(e, a), b); }
bool partner13(const Engine& e, int a, int b) { return contains(partners13(e, a), b); }

void attach(Engine& e) {
  const int n = e.atom_coordinates.count;
  for (int i = 1; i <= n; ++i) attach13(e, i);
  for (int i = 1; i <= n; ++i) attach14(e, i);
}

void bonds(Engine& e) {
  auto& list = e.bond_list;
  list.count = 0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const auto bonded = bondedNeighbours(e, i);
    for (std::size_t slot = 0; slot < bonded.size(); ++slot) {
      const int k = bonded[slot];
      // A bond turns up from both ends; taking it only from the lower-numbered atom counts it once
      // and puts that atom first.
      if (i >= k) continue;
      if (list.count == kMaxBonds) tooMany(e, " BONDS  --  Too many Bonds; Increase MAXBND");
      const int bond = ++list.count;
      list.atoms[static_cast<std::size_t>(bond)] = {i, k};
      list.of_atom[static_cast<std::size_t>(i)][slot] = bond;
      // The other end is filled in now because the loop skips this bond when it reaches atom k.
      list.of_atom[static_cast<std::size_t>(k)][static_cast<std::size_t>(slotOf(e, k, i))] = bond;
    }
  }
}

// Pairs each neighbour with the ones before it, so four neighbours give 6 angles. The fourth entry
// stays 0 unless the centre has exactly three neighbours.
void angles(Engine& e) {
  auto& list = e.angle_list;
  list.count = 0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const auto bonded = bondedNeighbours(e, i);
    std::size_t centred = 0;
    for (std::size_t j = 1; j < bonded.size(); ++j) {
      for (std::size_t k = 0; k < j; ++k) {
        if (list.count == kMaxAngles) tooMany(e, " ANGLES  --  Too many Bond Angles; Increase MAXANG");
        const int angle = ++list.count;
        list.atoms[static_cast<std::size_t>(angle)] = {bonded[k], i, bonded[j], 0};
        list.of_atom[static_cast<std::size_t>(i)][centred++] = angle;
      }
    }
    if (bonded.size() == 3) markThirdNeighbours(e, i);
  }
}

void torsions(Engine& e) {
  auto& list = e.torsion_list;
  list.count = 0;
  for (int b = 1; b <= e.bond_list.count; ++b) {
    const auto [b1, b2] = e.bond_list.atoms[static_cast<std::size_t>(b)];
    for (int a : bondedNeighbours(e, b1)) {
      if (a == b2) continue;
      for (int d : bondedNeighbours(e, b2)) {
        // In a three-membered ring a and d can be the same atom, which spans no torsion.
        if (d == b1 || d == a) continue;
        if (list.count == kMaxTorsions) tooMany(e, " TORSIONS  --  Too many Torsional Angles; Increase MAXTORS");
        list.atoms[static_cast<std::size_t>(++list.count)] = {a, b1, b2, d};
      }
    }
  }
}

}  // namespace vlt::engine
