/*
 * Gathers the results of valence terms, kept one slot per atom of a term, into the engine's
 * energy, virial and gradient. makeIndex sorts the slots by atom, so that finishTerms can let each
 * atom collect its own slots in term order, without two threads adding to one atom. sumBlocks adds
 * energies and virials in blocks of fixed size, and addBlocks joins the blocks in order, which
 * ties the rounding to the block size and not to the thread count.
 */
#include "engine/dynamics/valence_blocks.h"

#include <algorithm>
#include <cstddef>

#include "engine/setup/energy_areas.h"

namespace vlt::engine {

struct ValenceBlockState {
  std::array<TermIndex, kGradientArrays + 1> index;
};

TermIndex& termIndexOf(Engine& e, int gradient_array) {
  // Built at first use; the array then holds one index for each gradient array number from 0 to
  // kGradientArrays, and at() throws beyond that.
  if (!e.valence_blocks.state) e.valence_blocks.state = std::make_shared<ValenceBlockState>();
  return e.valence_blocks.state->index.at(static_cast<std::size_t>(gradient_array));
}

// A counting sort of the slots by atom, stable in term order.
void makeIndex(TermIndex& index, int atom_count) {
  index.atom_count = atom_count;
  int top = std::max(atom_count, 0);
  for (const int atom : index.atoms) {
    if (bookable(atom)) top = std::max(top, atom);
  }
  // Two more than top, so that first[a + 1] exists for the highest atom. For atoms {2, 1, 2} and a
  // count of 2, first ends as {0, 0, 1, 3} and entry as {1, 0, 2}.
  index.first.assign(static_cast<std::size_t>(top) + 2, 0);
  for (const int atom : index.atoms) {
    if (bookable(atom)) ++index.first[static_cast<std::size_t>(atom) + 1];
  }
  for (std::size_t a = 1; a < index.first.size(); ++a) index.first[a] += index.first[a - 1];
  index.entry.resize(static_cast<std::size_t>(index.first.back()));
  // A working copy of the starts, advanced as slots are placed, so first itself stays intact for
  // finishTerms.
  std::vector<int> next(index.first.begin(), index.first.end() - 1);
  for (std::size_t k = 0; k < index.atoms.size(); ++k) {
    const int atom = index.atoms[k];
    if (bookable(atom)) index.entry[static_cast<std::size_t>(next[static_cast<std::size_t>(atom)]++)] = static_cast<int>(k);
  }
}

// The pool that is already there when the thread count is automatic:
// sizing one anew for the blocks would make fresh threads at every term.
WorkerPool& termPool(Engine& e, int tasks) { return sharedPool(e.pair_search.threads, std::max(tasks, 1)); }

void sumBlocks(TermIndex& index, const TermSums& start, int count, int blocks) {
  index.blocks.assign(static_cast<std::size_t>(blocks), TermSums{});
  for (int b = 0; b < blocks; ++b) {
    // Only the first block continues from start; giving it to the others would count it more than
    // once.
    TermSums sums = b == 0 ? start : TermSums{};
    const int last = std::min(count, (b + 1) * kTermsPerBlock);
    for (int t = b * kTermsPerBlock + 1; t <= last; ++t) {
      const auto i = static_cast<std::size_t>(t);
      sums.energy += index.term_sums[i].energy;
      for (std::size_t k = 0; k < 3; ++k) sums.virial[k] += index.term_sums[i].virial[k];
    }
    index.blocks[static_cast<std::size_t>(b)] = sums;
  }
}

void addBlocks(Engine& e, const TermKind& kind, const TermIndex& index) {
  if (index.blocks.empty()) return;
  double& energy = e.energy_components.slot[static_cast<std::size_t>(kind.energy_slot)];
  auto& virial = e.virial_tensor.component;
  // Assigned, not added, because the first block already carries the starting sums; the virial
  // components are counted from 1.
  energy = index.blocks.front().energy;
  for (std::size_t k = 0; k < 3; ++k) virial[k + 1] = index.blocks.front().virial[k];
  for (std::size_t b = 1; b < index.blocks.size(); ++b) {
    energy += index.blocks[b].energy;
    for (std::size_t k = 0; k < 3; ++k) virial[k + 1] += index.blocks[b].virial[k];
  }
}

// Atoms 1..n start from 0, as the term clears them; an atom outside them
// that a term names keeps adding onto what it holds, as it would serially.
void finishTerms(Engine& e, const TermKind& kind, TermIndex& index) {
  addBlocks(e, kind, index);
  auto& gradient = e.gradient_components.array[static_cast<std::size_t>(kind.gradient_array)];
  const int n = e.atom_coordinates.count;
  // Undoes the + 2 from makeIndex, so atoms named by a term beyond n are visited too.
  const int top = static_cast<int>(index.first.size()) - 2;
  WorkerPool& pool = termPool(e, top / kAtomsPerPass + 1);
  runOverRanges(pool, 0, top, kAtomsPerPass, [&](int first_atom, int last_atom) {
    for (int atom = first_atom; atom <= last_atom; ++atom) {
      const auto a = static_cast<std::size_t>(atom);
      const bool cleared = atom >= 1 && atom <= n;
      const int from = index.first[a];
      const int to = index.first[a + 1];
      // An atom outside 1..n with no slots is left as it is, while one inside is still written, as
      // zero.
      if (!cleared && from == to) continue;
      Vector3 sum = cleared ? Vector3{} : gradient[a];
      for (int k = from; k < to; ++k) {
        const Vector3& add = index.slot[static_cast<std::size_t>(index.entry[static_cast<std::size_t>(k)])];
        for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += add[axis];
      }
      gradient[a] = sum;
    }
  });
}

}  // namespace vlt::engine
