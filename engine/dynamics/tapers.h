#pragma once
// Prepares one kind of non-bonded interaction: its cutoff and taper start,
// the replicas the cutoff needs and the smoothing polynomials.

#include <string_view>

namespace vlt::engine {

struct Engine;

// The interaction kinds' "switch" (a C++ keyword, hence the underscore).
// kind: "VDW", "CHARGE", "CHGDPL", "DIPOLE", "MPOLE", "EWALD" or any other
// text for the smallest of the cutoffs.
void switch_(Engine& e, std::string_view kind);

}  // namespace vlt::engine
