#pragma once
// The non-bonded pair loop over pairs of small clusters of atoms, in
// vectors, spread over the engine's threads. It gives the same bits for
// every thread count and instruction set, and the plain loop's values to
// the last few bits.

#include "engine/dynamics/cluster_pair_counts.h"

namespace vlt::engine {

struct Engine;
struct PairConstants;
struct AtomTable;
class WorkerPool;

// The fast path covers systems without a cell, and orthogonal cells
// whose cutoff needs no replicas, with finite coordinates; the plain loop
// takes the rest (and reports what it finds wrong with them).
bool nonbondedFastPathApplies(const Engine& e);

// The atom table the fast path fills at every evaluation, kept with its
// lists so that its storage is made once, not at every step.
AtomTable& fastPathAtomTable(Engine& e);

// The engine's worker threads, as many as the fast path can keep busy
// for this system (or as asked).
WorkerPool& fastPathPool(Engine& e);

// The pairs, after the outputs were cleared and the working storage
// rebuilt.
void nonbondedFastPath(Engine& e, const PairConstants& constants, const AtomTable& atoms);

// How often the fast path has remade its cluster lists, and the buffer
// beyond the cutoff of the lists in use, Angstrom (for tests and
// benchmarks).
int candidateListRebuilds(const Engine& e);
double clusterListBuffer(const Engine& e);

// The pairs the kernel took up in the last evaluation and how many of them
// lay within the cutoff (none before the first); for benchmarks and tests.
ClusterPairCounts fastPathPairCounts(const Engine& e);

}  // namespace vlt::engine
