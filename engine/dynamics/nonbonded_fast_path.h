#pragma once
// The non-bonded pair loop over candidate partners from a cell grid,
// spread over the engine's threads. It gives the plain loop's bits for
// every thread count.

namespace vlt::engine {

struct Engine;
struct PairConstants;
struct AtomTable;

// The fast path covers systems without a cell, and orthogonal cells
// whose cutoff needs no replicas, with finite coordinates; the plain loop
// takes the rest (and reports what it finds wrong with them).
bool nonbondedFastPathApplies(const Engine& e);

// The pairs, after the outputs were cleared and the working storage
// rebuilt.
void nonbondedFastPath(Engine& e, const PairConstants& constants, const AtomTable& atoms);

// How often the fast path has remade its candidate lists (for tests and
// benchmarks).
int candidateListRebuilds(const Engine& e);

}  // namespace vlt::engine
