// CONECT pairs: parsed from a line, and turned into a molecule's bonds.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/text_files/pdb_line_parser.h"
#include "toolkit/molecules/text_files/pdb_line_reader.h"
#include "toolkit/molecules/text_files/pdb_reader.h"

namespace vlt::toolkit {

namespace {

// How often a pair was listed in the direction it was first seen in, and
// in the other.
struct ListedPair {
  // The atoms are kept in the order of the first listing, which defines what counts as forward.
  int first;
  int second;
  int forward = 1;
  int backward = 0;
};

// Merges repeated pairs into one entry each, in order of first appearance. The map leads from the
// pair, smaller number first, to its position in the result. Pairs (1,2), (1,2), (2,1) give one
// entry with forward 2 and backward 1.
std::vector<ListedPair> tally_pairs(const int* pairs, int pair_count, int atom_count, int& dropped) {
  std::vector<ListedPair> listed;
  std::map<std::pair<int, int>, std::size_t> seen;
  for (int p = 0; p < pair_count; ++p) {
    const int a = pairs[2 * p];
    const int b = pairs[2 * p + 1];
    // An atom paired with itself is skipped before the range test, so it is never counted as
    // dropped.
    if (a == b) continue;
    if (a < 1 || a > atom_count || b < 1 || b > atom_count) {
      ++dropped;
      continue;
    }
    // The size before the push is the index the new entry will get.
    const auto [entry, fresh] = seen.try_emplace(std::minmax(a, b), listed.size());
    if (fresh) {
      listed.push_back({a, b});
    } else {
      ListedPair& pair = listed[entry->second];
      ++(pair.first == a ? pair.forward : pair.backward);
    }
  }
  return listed;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Appends to pairs: *pair_count is the number already there on entry and the new total on return,
// so the caller must zero it before the first line and leave room for more.
int parse_conect_fields(const char* line, int* pairs, int* pair_count) {
  if (line == nullptr || pairs == nullptr || pair_count == nullptr || *pair_count < 0) return 0;
  const std::string_view text(line, strnlen(line, tk::kPdbLineWidth));
  std::vector<int> parsed;
  std::string bad_token;
  // A bad field only warns; the pairs held in parsed are still appended and the result is still 1.
  if (!tk::parse_conect_pairs(text, parsed, bad_token))
    warning_printf("CONECT field %s is not an integer; rest of the line skipped\n", bad_token.c_str());
  std::copy(parsed.begin(), parsed.end(), pairs + 2 * static_cast<std::ptrdiff_t>(*pair_count));
  *pair_count += static_cast<int>(parsed.size() / 2);
  return 1;
}

int make_bonds_from_conect(const int* pairs, int pair_count, int molecule) {
  if (tk::checked_molecule(molecule) == nullptr) return -1;
  if (pairs == nullptr || pair_count < 1) return 1;
  int atom_count = 0;
  // Without a count no atom number is in range, so the pairs are dropped with the warning and no
  // bonds are set.
  if (vq_get_molecule_atom_number(&atom_count, molecule) != 1) atom_count = 0;
  int dropped = 0;
  const std::vector<tk::ListedPair> listed = tk::tally_pairs(pairs, pair_count, atom_count, dropped);
  if (dropped > 0)
    warning_printf("%d CONECT pairs name no atom of the molecule (1 to %d) and were dropped\n", dropped, atom_count);
  if (listed.empty()) return 1;
  // Three ints per bond. The size is checked before the molecule is touched, so a refusal leaves
  // its bonds as they were.
  const auto entries = tk::table_count(3 * static_cast<std::int64_t>(listed.size()), sizeof(int));
  if (!entries) return 0;

  std::vector<int> bonds;
  bonds.reserve(static_cast<std::size_t>(*entries));
  for (const tk::ListedPair& pair : listed) {
    // Atoms become 0-based. The order is the larger of the two tallies, not their sum, because
    // files often list a bond from both ends: (1,2) and (2,1) give order 1, while (1,2) twice and
    // (2,1) twice give order 2.
    const auto [low, high] = std::minmax(pair.first, pair.second);
    bonds.insert(bonds.end(), {low - 1, high - 1, std::max(pair.forward, pair.backward)});
  }
  // The number goes in before the array, which is passed as a bare pointer without a length.
  vq_set_molecule_bond_number(static_cast<int>(listed.size()), molecule);
  vq_set_molecule_bonds(bonds.data(), molecule);
  return 1;
}
