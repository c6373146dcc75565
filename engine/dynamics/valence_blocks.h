#pragma once
// The valence terms run on the engine's threads. Each term writes what it
// adds to each of its atoms into slots of its own; each atom then gathers
// its slots in term order, so its gradient has the bits of the serial loop
// whatever the thread count. The energies and virials are summed in fixed
// blocks of terms, each in term order, and the blocks are added in block
// order, the first starting from the totals so far: a system of one block
// keeps the serial loop's bits. With a block for every thread each task is
// a block and sums as it goes; with fewer, the tasks are smaller and each
// term keeps its energy and virial in a record of its own, which the
// blocks then add up in the same order. One task, or a pool of one thread,
// runs the same sums in place on the calling thread.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/dynamics/valence_term_rules.h"
#include "engine/setup/areas.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {

// The blocks whose sums are added: fixed, since the energy's bits follow
// the cut.
inline constexpr int kTermsPerBlock = 1024;
// Terms per task on the threads when there are fewer blocks than threads:
// few, so that a kind of a thousand terms (the angles of a thousand waters)
// spreads over all threads, whose time goes mostly to fetching the atoms'
// positions from other cores. The cut changes no bit.
inline constexpr int kTermsPerTask = 64;

// What one block of terms adds to its energy slot and to the diagonal
// virial (components 1 to 3).
struct TermSums {
  double energy = 0.0;
  std::array<double, 3> virial{};
};

enum class TermOutcome { skipped, counted, failed };

// One kind of term: its atoms per term and where it books.
struct TermKind {
  int energy_slot = 0;
  int gradient_array = 0;
  int count = 0;
  int roles = 0;  // atoms per term that get a gradient
};

// Each atom's slots in term order, made again whenever the terms' atoms
// or the atom count change. The slots are the terms' own (`roles` per
// term, in term order), so the terms need no index: only the gather does.
struct TermIndex {
  std::vector<int> atoms;  // the terms' atoms the index was made for, `roles` per term
  int atom_count = -1;
  std::vector<int> first;  // first[a] .. first[a + 1] - 1: atom a's entries, a = 0..top
  std::vector<int> entry;  // slot numbers, in term order
  std::vector<Vector3> slot;
  std::vector<TermSums> term_sums;  // each term's energy and virial (-0 when skipped), in small tasks
  std::vector<TermSums> blocks;
  std::vector<int> failed;   // each task's failing term, or 0
  std::vector<char> stale;   // each task: 1 when its atoms differ from `atoms`
};

// atomOf(term, role) for a list that keeps each term's atoms in atoms[term].
template <class List>
auto listedAtoms(const List& list) {
  return [&list](int term, int role) { return list.atoms[static_cast<std::size_t>(term)][static_cast<std::size_t>(role)]; };
}

// The index of the terms that book into `gradient_array`.
TermIndex& termIndexOf(Engine& e, int gradient_array);
// Makes the index for index.atoms.
void makeIndex(TermIndex& index, int atom_count);
WorkerPool& termPool(Engine& e, int tasks);
// Adds the blocks to the energy slot and virial.
void addBlocks(Engine& e, const TermKind& kind, const TermIndex& index);
// addBlocks, then gathers each atom's slots into the term's gradient array.
void finishTerms(Engine& e, const TermKind& kind, TermIndex& index);

// An atom number outside the areas has no gradient entry to book into.
inline bool bookable(int atom) { return atom >= 0 && atom <= kMaxAtoms; }

// The first block starts from the virial that the earlier terms left.
inline TermSums startingSums(const Engine& e) {
  const auto& v = e.virial_tensor.component;
  return {0.0, {v[1], v[2], v[3]}};
}

// The blocks' sums from the terms' records, each in term order, the first
// from `start`: what a serial pass over the terms adds up.
void sumBlocks(TermIndex& index, const TermSums& start, int count, int blocks);

// The tasks on the pool's threads, each term into its slots (and, in small
// tasks, its record), then the blocks' sums and the gather.
template <class AtomOf, class Term>
std::optional<int> runTermsOnThreads(Engine& e, WorkerPool& pool, const TermKind& kind, const AtomOf& atomOf,
                                     const Term& term, int blocks) {
  // The records cost a pass of their own: only for kinds with too few
  // blocks to share.
  const bool whole_blocks = blocks >= pool.size();
  const int per_task = whole_blocks ? kTermsPerBlock : kTermsPerTask;
  const int tasks = (kind.count - 1) / per_task + 1;
  TermIndex& index = termIndexOf(e, kind.gradient_array);
  const auto roles = static_cast<std::size_t>(kind.roles);
  const std::size_t slots_needed = static_cast<std::size_t>(kind.count) * roles;
  // The blocks check the index's atoms as they go; a list that changed
  // (or grew) has its index made again before the gather.
  const bool sized = index.atoms.size() == slots_needed && index.atom_count == e.atom_coordinates.count;
  if (!sized) index.atoms.assign(slots_needed, 0);
  index.slot.resize(slots_needed);
  e.energy_components.slot[static_cast<std::size_t>(kind.energy_slot)] = 0.0;
  const TermSums start = startingSums(e);
  if (whole_blocks) index.blocks.assign(static_cast<std::size_t>(blocks), TermSums{});
  else index.term_sums.resize(static_cast<std::size_t>(kind.count) + 1);
  index.failed.assign(static_cast<std::size_t>(tasks), 0);
  index.stale.assign(static_cast<std::size_t>(tasks), sized ? 0 : 1);
  runOverRanges(pool, 1, kind.count, per_task, [&](int first, int last) {
    const auto task = static_cast<std::size_t>((first - 1) / per_task);
    TermSums block_sums = task == 0 ? start : TermSums{};
    bool stale = false;
    for (int t = first; t <= last; ++t) {
      const std::size_t at = static_cast<std::size_t>(t - 1) * roles;
      for (std::size_t role = 0; role < roles; ++role) {
        const int atom = atomOf(t, static_cast<int>(role));
        if (index.atoms[at + role] != atom) {
          index.atoms[at + role] = atom;
          stale = true;
        }
      }
      const std::span<Vector3> slots(index.slot.data() + at, roles);
      // Each term adds to each of its sums once; from -0, which adding
      // leaves every value as it is, its record holds that addend exactly.
      TermSums* sums = &block_sums;
      if (!whole_blocks) {
        sums = &index.term_sums[static_cast<std::size_t>(t)];
        *sums = TermSums{-0.0, {-0.0, -0.0, -0.0}};
      }
      const TermOutcome outcome = term(t, slots, *sums);
      if (outcome == TermOutcome::failed) {
        index.failed[task] = t;
        break;
      }
      if (outcome == TermOutcome::skipped) std::fill(slots.begin(), slots.end(), Vector3{});
    }
    if (whole_blocks) index.blocks[task] = block_sums;
    if (stale) index.stale[task] = 1;
  });
  for (const int t : index.failed) {
    if (t != 0) {
      index.atom_count = -1;  // the failed block's later atoms were not checked
      return t;
    }
  }
  if (!sized || std::find(index.stale.begin(), index.stale.end(), 1) != index.stale.end()) {
    makeIndex(index, e.atom_coordinates.count);
  }
  if (!whole_blocks) sumBlocks(index, start, kind.count, blocks);
  finishTerms(e, kind, index);
  return std::nullopt;
}

// The blocks one after another on this thread, each term's shares added
// to its atoms at once, as the serial loop did: the same sums in the same
// order as on the threads, without the slots' traffic.
template <class AtomOf, class Term>
std::optional<int> runTermsInPlace(Engine& e, const TermKind& kind, const AtomOf& atomOf, const Term& term,
                                   int blocks) {
  clearTerm(e, kind.energy_slot, kind.gradient_array);
  TermIndex& index = termIndexOf(e, kind.gradient_array);
  const TermSums start = startingSums(e);
  index.blocks.assign(static_cast<std::size_t>(blocks), TermSums{});
  auto& gradient = e.gradient_components.array[static_cast<std::size_t>(kind.gradient_array)];
  std::array<Vector3, 4> shares{};
  const std::span<Vector3> slots(shares.data(), static_cast<std::size_t>(kind.roles));
  for (int block = 0; block < blocks; ++block) {
    TermSums sums = block == 0 ? start : TermSums{};
    const int first = 1 + block * kTermsPerBlock;
    const int last = std::min(kind.count, first + kTermsPerBlock - 1);
    for (int t = first; t <= last; ++t) {
      const TermOutcome outcome = term(t, slots, sums);
      if (outcome == TermOutcome::failed) return t;
      if (outcome == TermOutcome::skipped) continue;
      for (int role = 0; role < kind.roles; ++role) {
        const int atom = atomOf(t, role);
        if (!bookable(atom)) continue;
        Vector3& g = gradient[static_cast<std::size_t>(atom)];
        for (std::size_t axis = 0; axis < 3; ++axis) g[axis] += slots[static_cast<std::size_t>(role)][axis];
      }
    }
    index.blocks[static_cast<std::size_t>(block)] = sums;
  }
  addBlocks(e, kind, index);
  return std::nullopt;
}

// Runs term(term, slots, sums) over terms 1..count of `kind` in blocks;
// atomOf(term, role) names the term's atoms. A term writes its atoms'
// additions into slots (roles of them) and adds its energy and virial
// into sums; a skipped term adds nothing. Like the serial loop, the run
// first clears the term's energy slot and gradient array (atoms 1..n).
// Returns the first failed term (for the caller to report) or nothing.
// One thread, or one task, runs in place.
template <class AtomOf, class Term>
std::optional<int> runTermBlocks(Engine& e, const TermKind& kind, const AtomOf& atomOf, const Term& term) {
  const int blocks = kind.count == 0 ? 0 : (kind.count - 1) / kTermsPerBlock + 1;
  const int tasks = kind.count == 0 ? 0 : (kind.count - 1) / kTermsPerTask + 1;
  WorkerPool& pool = termPool(e, tasks);
  if (pool.size() == 1 || tasks <= 1) return runTermsInPlace(e, kind, atomOf, term, blocks);
  return runTermsOnThreads(e, pool, kind, atomOf, term, blocks);
}

}  // namespace vlt::engine
