#pragma once
// Gives every atom its partial charge (type charges, CHARGE key lines) and
// builds the charge sites with their neighbour- and neutral-group centres.

namespace vlt::engine {

struct Engine;

void kcharge(Engine& e);

}  // namespace vlt::engine
