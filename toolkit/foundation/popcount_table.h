#pragma once
// Population counts of 32-bit words through a table of the counts of every
// 16-bit value. The table is process-wide and starts empty (all counts 0):
// build_pair_popcount_table must run before popcount_words means anything.

#include <array>
#include <cstdint>
#include <span>

namespace vlt::toolkit {

struct PopcountTable {
  std::array<std::uint16_t, 65536> counts{};
};

PopcountTable& popcountTable();

void fillPopcountTable(PopcountTable& table);
void popcountWords(const PopcountTable& table, std::span<const std::uint32_t> words, std::span<int> counts);

}  // namespace vlt::toolkit

void build_pair_popcount_table();
void popcount_words(const std::uint32_t* words, int* counts, int count);
