#pragma once
// The engine numbers atoms, sites, slots and classes with int from 1; its
// areas are arrays indexed by those numbers.

#include <cstddef>

namespace vlt::engine {

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

}  // namespace vlt::engine
