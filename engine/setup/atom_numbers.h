#pragma once
// Atom numbers taken from key lines are checked before they index anything.

#include <string_view>

namespace vlt::engine {

struct Engine;

// True for 1..n. Otherwise an empty record and
// "<routine>  --  Atom Number<I6> is not in the System; Ignored" on the log.
bool atomInSystem(Engine& e, std::string_view routine, long long atom);

}  // namespace vlt::engine
