#pragma once
// Types the atoms: ATOM key lines, then class, atomic number, mass,
// valence, name and description of every atom from its type, with the
// listings of undefined types and unusual valences.

namespace vlt::engine {

struct Engine;

void katom(Engine& e);

}  // namespace vlt::engine
