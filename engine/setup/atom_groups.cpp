/*
 * Turns GROUP key lines into one group number per atom and, in free-energy runs, sorts the atoms
 * into contiguous group blocks. The numbers live in charge_list.neutral_centre, where a group is
 * named after its lead atom. They are first set to a starting value, then overwritten line by
 * line, then laid out in atom_groups. The region step comes last because it reads the group
 * indices that the layout writes.
 */
#include "engine/setup/atom_groups.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/setup/atom_numbers.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

bool inSystem(Engine& e, int atom) { return atomInSystem(e, " CLUSTER", atom); }

// Without the charge term nothing has set the group numbers yet: every atom
// starts as its own group.
void startGroupNumbers(Engine& e) {
  if (e.charge_list.count != 0) return;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) e.charge_list.neutral_centre[at(i)] = i;
}

// A group number is its lead atom, so it must name an atom of the system.
int readGroupNumber(Engine& e, std::string_view line, int& next) {
  int group = 0;
  getnumb(line, group, next);
  // The group number later indexes arrays sized by the atom count, so it is bounded here before it
  // is stored.
  if (group > kMaxAtoms || group > e.atom_coordinates.count) {
    fatalWith(e, " CLUSTER  --  Too many Atom Groups; Check group keywords for errors");
  }
  if (group < 1) fatalWith(e, " CLUSTER  --  Atom Groups read as 0; Check group keywords for errors");
  return group;
}

// With 5 6 7 on the line, atoms 6 and 7 get group 5, while atom 5 keeps the number it had. A later
// line overrides an earlier one for the same atom.
void readGroupLine(Engine& e, const KeywordLine& keyword, std::string_view line) {
  int next = keyword.next;
  const int group = readGroupNumber(e, line, next);
  FreeFormat input(line.substr(at(next - 1)));
  for (int k = 0; k < e.atom_coordinates.count; ++k) {
    int atom = 0;
    // A zero or an unreadable entry ends the list; an atom number outside the system is only
    // skipped.
    if (!input.read(atom) || atom == 0) return;
    if (inSystem(e, atom)) e.charge_list.neutral_centre[at(atom)] = group;
  }
}

// Every atom's group number must name an atom that carries that number.
void checkLeadAtoms(Engine& e) {
  const auto& group_of_atom = e.charge_list.neutral_centre;
  const int n = e.atom_coordinates.count;
  for (int i = 1; i <= n; ++i) {
    // If atom 6 carries 5 but another line moved atom 5 to group 3, group 5 has lost its lead and
    // the run stops here.
    const int g = group_of_atom[at(i)];
    if (g >= 1 && g <= n && group_of_atom[at(g)] == g) continue;
    fatalWith(e, Record()
                     .a(" CLUSTER  --  Atom Group")
                     .i(g, 6)
                     .a(" has no Lead Atom; Check group keywords for errors")
                     .str());
  }
}

// Blocks in ascending group number, each led by its lead atom and followed
// by its other atoms in ascending order.
void layOutGroups(Engine& e) {
  const auto& group_of_atom = e.charge_list.neutral_centre;
  AtomGroups& groups = e.atom_groups;
  const int n = e.atom_coordinates.count;
  checkLeadAtoms(e);
  // Counting sort by lead atom. With the numbers 1, 1, 3, 1, 3 for atoms 1 to 5, the sizes are 3
  // and 2, the blocks start at slots 1 and 4, and the order becomes 1, 2, 4, 3, 5.
  std::vector<int> size(at(n + 1), 0);
  for (int i = 1; i <= n; ++i) ++size[at(group_of_atom[at(i)])];
  const auto count = std::count_if(size.begin() + 1, size.end(), [](int s) { return s > 0; });
  if (count > kMaxGroups) fatalWith(e, " CLUSTER  --  Too many Atom Groups; increase maxlist");

  std::vector<int> index_of_lead(at(n + 1), 0);
  std::vector<int> next_slot(at(n + 1), 0);
  groups.count = 0;
  int slot = 1;
  for (int lead = 1; lead <= n; ++lead) {
    if (group_of_atom[at(lead)] != lead) continue;
    const int j = ++groups.count;
    groups.start[at(j)] = slot;
    groups.lead[at(j)] = lead;
    groups.ordered[at(slot)] = lead;
    index_of_lead[at(lead)] = j;
    next_slot[at(lead)] = slot + 1;
    slot += size[at(lead)];
  }
  // The extra entry closes the last block, so group j runs from start[j] to start[j + 1] - 1.
  groups.start[at(groups.count + 1)] = n + 1;
  for (int i = 1; i <= n; ++i) {
    const int lead = group_of_atom[at(i)];
    groups.group_of[at(i)] = index_of_lead[at(lead)];
    if (i != lead) groups.ordered[at(next_slot[at(lead)]++)] = i;
  }
}

void setRegionGroups(Engine& e) {
  MutationRanges& m = e.mutation_ranges;
  const AtomGroups& groups = e.atom_groups;
  for (std::size_t r = 0; r < m.first_atom.size(); ++r) {
    const int first = m.first_atom[r];
    const int last = std::min(m.last_atom[r], e.atom_coordinates.count);
    m.highest_group[r] = 0;
    if (first < 1) {
      m.lowest_group[r] = 0;
    } else if (last < first) {
      // A region without atoms gets a lowest group above its highest of 0, which makes the range
      // empty.
      m.lowest_group[r] = groups.count;
    } else {
      int lowest = std::numeric_limits<int>::max();
      int highest = 0;
      for (int i = first; i <= last; ++i) {
        lowest = std::min(lowest, groups.group_of[at(i)]);
        highest = std::max(highest, groups.group_of[at(i)]);
      }
      m.lowest_group[r] = lowest;
      m.highest_group[r] = highest;
    }
  }
  const int water = m.fast_water_first;
  m.fast_water_group = water >= 1 && water <= e.atom_coordinates.count ? groups.group_of[at(water)] : 0;
}

}  // namespace

void cluster(Engine& e) {
  startGroupNumbers(e);
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const auto& line = e.key_lines.lines[at(k)];
    const KeywordLine keyword(line);
    if (keyword.is("GROUP ")) readGroupLine(e, keyword, line.view());
  }
  // Without mutation the numbers stay as read, and lead atoms are not checked.
  if (e.free_energy_state.mutation == 0) return;
  layOutGroups(e);
  setRegionGroups(e);
}

}  // namespace vlt::engine
