#pragma once
// GROUP key lines give atoms a common group number; in free-energy runs
// the groups are laid out for the mutating non-bonded term.

namespace vlt::engine {

struct Engine;

void cluster(Engine& e);

}  // namespace vlt::engine
