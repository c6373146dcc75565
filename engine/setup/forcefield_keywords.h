#pragma once
// The force-field keywords: term switches, functional forms, units and the
// van der Waals and charge rules, from parameter-file and key lines alike.

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

struct Engine;

// Applies the keyword of one line (any case); unknown words are ignored.
void prmkey(Engine& e, const FixedText<kKeyLineLength>& line);
// Every term switch off except the Born-radius solvation flag.
void clear_potential_terms(Engine& e);

}  // namespace vlt::engine
