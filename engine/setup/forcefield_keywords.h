#pragma once
// The force-field keywords: term switches, functional forms, units and the
// van der Waals and charge rules, from parameter-file and key lines alike.

#include <string_view>

namespace vlt::engine {

struct Engine;

// Applies the keyword of one line (any case), given whole with its blank
// padding (a key line or a parameter-file line); unknown words are ignored.
void prmkey(Engine& e, std::string_view line);
// Every term switch off except the Born-radius solvation flag.
void clear_potential_terms(Engine& e);

}  // namespace vlt::engine
