#pragma once
// Population counts of 32-bit words through a table of the counts of every
// 16-bit value. The table is process-wide and starts empty (all counts 0):
// build_pair_popcount_table must run before popcount_words means anything.

#include <cstdint>
#include <span>

#include "toolkit/foundation/state/popcount_table_state.h"

namespace vlt::toolkit {

PopcountTable& popcountTable();

void fillPopcountTable(PopcountTable& table);
void popcountWords(const PopcountTable& table, std::span<const std::uint32_t> words, std::span<int> counts);

}  // namespace vlt::toolkit

void build_pair_popcount_table();
void popcount_words(const std::uint32_t* words, int* counts, int count);
