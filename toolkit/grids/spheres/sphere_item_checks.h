#pragma once
// The input checks of the sphere mappings: a count that cannot be right, a
// missing item array or an unknown kind is refused before anything is sized.

#include <cstdint>

namespace vlt::toolkit {

// count >= 0 (>= 1 when at_least_one), items present when count > 0 and a
// kind from 1 to highest_kind; radii present when needs_radii and the kind
// is atoms. A failure queues the refusal.
bool items_acceptable(const void* items, const float* radii, std::int64_t count, int kind, int highest_kind,
                      bool at_least_one, bool needs_radii, const char* routine);

}  // namespace vlt::toolkit
