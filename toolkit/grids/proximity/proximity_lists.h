#pragma once
// The two passes that turn "item s covers node n" into cell heads and one
// list array. `cover(emit)` must call emit(number, node) for the same pairs,
// items in input order, on every call.
//
// Pass one counts each node's items in its head. The layout then gives each
// covered node the slots p .. p + c - 1 and a terminating 0 at p + c, with
// p running from 1 in node order; the head first points one past the last
// slot, and pass two writes each number one slot lower. The lists so fill
// from their ends, stand in decreasing order, and each head ends at its
// list's first entry, while an uncovered node keeps 0.

#include <cstdint>

namespace vlt::toolkit {

// The list entries needed after entry 0: the sum of c + 1 over covered
// nodes; 0 when no node is covered. heads must start at 0.
template <typename Cover>
std::int64_t count_covering_items(std::int32_t* heads, std::int64_t nodes, Cover&& cover) {
  cover([&](std::int32_t, std::int64_t node) { ++heads[node]; });
  std::int64_t total = 0;
  for (std::int64_t node = 0; node < nodes; ++node)
    if (heads[node] > 0) total += std::int64_t{heads[node]} + 1;
  return total;
}

// list: the zeroed entries 0 .. total, total from count_covering_items over
// the same heads.
template <typename Cover>
void fill_covering_lists(std::int32_t* heads, std::int64_t nodes, std::int32_t* list, Cover&& cover) {
  std::int64_t position = 1;
  for (std::int64_t node = 0; node < nodes; ++node) {
    const std::int64_t items = heads[node];
    if (items == 0) continue;
    heads[node] = static_cast<std::int32_t>(position + items);
    position += items + 1;
  }
  cover([&](std::int32_t number, std::int64_t node) { list[--heads[node]] = number; });
}

}  // namespace vlt::toolkit
