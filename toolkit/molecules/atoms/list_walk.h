#pragma once
// Walking a list's items the way the list readers and writers do.

#include <vector>

namespace vlt::toolkit {

// The list's items from its first to its last, walked with the list's own
// cursor (rewind, then next), which is left on the last item. Empty for an
// empty list or a handle that names no list.
std::vector<int> walk_list_items(int list);

}  // namespace vlt::toolkit
