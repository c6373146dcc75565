#pragma once
// The reach of each non-bonded interaction from the key text; the defaults
// depend on whether unitcell found a cell.

namespace vlt::engine {

struct Engine;

// Ends in the fatal stop when the neighbour-list or water cutoffs are
// inconsistent with the potential cutoffs.
void cutoffs(Engine& e);

}  // namespace vlt::engine
