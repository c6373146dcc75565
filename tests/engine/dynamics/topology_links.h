#pragma once
// Bonds and 1-3 and 1-4 partners entered by hand, both ways, for tests
// that build a small system without the topology set-up.

#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"

namespace vlt_test {

inline void linkBond(vlt::engine::Engine& e, int a, int b) {
  using vlt::engine::at;
  auto& lists = e.connectivity_lists;
  lists.neighbour[at(a)][at(lists.count[at(a)]++)] = b;
  lists.neighbour[at(b)][at(lists.count[at(b)]++)] = a;
}

inline void linkPartner13(vlt::engine::Engine& e, int a, int b) {
  using vlt::engine::at;
  auto& p = e.partner_lists;
  p.partner13[at(a)][at(p.count13[at(a)]++)] = b;
  p.partner13[at(b)][at(p.count13[at(b)]++)] = a;
}

inline void linkPartner14(vlt::engine::Engine& e, int a, int b) {
  using vlt::engine::at;
  auto& p = e.partner_lists;
  p.partner14[at(a)][at(p.count14[at(a)]++)] = b;
  p.partner14[at(b)][at(p.count14[at(b)]++)] = a;
}

}  // namespace vlt_test
