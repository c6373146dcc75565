#pragma once
// The grid the solver's forces macro lays out for the term's molecule,
// worked out before the solver allocates anything, and the bounds the term
// holds it to. The bounds are fixed, not taken from the machine, so that a
// unit runs or fails alike everywhere:
// - at most kMaxSolverGridNodes nodes on the fine grid (a solve keeps about
//   47 bytes a node, its coarser levels included: some 400 MB at the cap);
// - a spacing no wider than the smallest radius of the atoms on the grid:
//   a wider one puts fewer than two nodes across that atom, and the
//   dielectric map no longer sees its shape.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/pb_term/pb_term_settings.h"
#include "engine/pb_term/solver_molecule.h"

namespace vlt::engine {

inline constexpr std::int64_t kMaxSolverGridNodes = std::int64_t{1} << 23;  // 8388608
// The forces macro's spacing when the term passes none.
inline constexpr float kDefaultSolverSpacing = 0.5F;

// The nodes along x, y and z, as the solver rounds them for its multigrid
// levels; nothing when no grid can hold them. quiet_handle names a toolkit
// object whose verbosity is silent (the layout prints through it). The
// molecule must have an atom of non-zero radius.
std::optional<std::array<std::int64_t, 3>> forcesGridNodes(const SolverMolecule& m, float spacing, int quiet_handle);

// Empty when the solve may go ahead; otherwise the message of the fault,
// naming the key and its value.
std::string solverGridFault(const SolverMolecule& m, const PbTermSettings& s, int quiet_handle);

}  // namespace vlt::engine
