#pragma once
// Where the valence terms keep, from one evaluation to the next, each
// atom's index of its terms and the terms' gradient slots. Only the
// valence terms (in the dynamics library) know the state's layout; the
// engine only owns it.

#include <memory>

namespace vlt::engine {

struct ValenceBlockState;

struct ValenceBlocksArea {
  std::shared_ptr<ValenceBlockState> state;  // made at first use
};

}  // namespace vlt::engine
