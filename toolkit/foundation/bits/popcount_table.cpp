/*
 * Counts the set bits of a word by adding the table entries of its two 16-bit halves, from a
 * shared table that is itself filled from byte counts computed at compile time.
 */
#include "toolkit/foundation/bits/popcount_table.h"

#include "toolkit/foundation/state/foundation_state.h"

namespace vlt::toolkit {

namespace {

constexpr std::array<std::uint16_t, 256> byteCounts() {
  std::array<std::uint16_t, 256> counts{};
  // Ascending order matters, as v >> 1 must already be filled: counts[6] is counts[3] + 0 = 2.
  for (std::size_t v = 1; v < counts.size(); ++v) counts[v] = static_cast<std::uint16_t>(counts[v >> 1] + (v & 1));
  return counts;
}

}  // namespace

PopcountTable& popcountTable() { return foundation_state().popcount; }

// Each 16-bit entry is the sum of the counts of its high and low bytes.
void fillPopcountTable(PopcountTable& table) {
  static constexpr auto kBytes = byteCounts();
  for (std::size_t v = 0; v < table.counts.size(); ++v)
    table.counts[v] = static_cast<std::uint16_t>(kBytes[v >> 8] + kBytes[v & 0xff]);
}

void popcountWords(const PopcountTable& table, std::span<const std::uint32_t> words, std::span<int> counts) {
  // counts must be at least as long as words. 0x00030001 gives 2 + 1 = 3.
  for (std::size_t i = 0; i < words.size(); ++i) counts[i] = table.counts[words[i] >> 16] + table.counts[words[i] & 0xffff];
}

}  // namespace vlt::toolkit

void build_pair_popcount_table() { vlt::toolkit::fillPopcountTable(vlt::toolkit::popcountTable()); }

void popcount_words(const std::uint32_t* words, int* counts, int count) {
  // A negative count would become a huge size_t below.
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  vlt::toolkit::popcountWords(vlt::toolkit::popcountTable(), {words, n}, {counts, n});
}
