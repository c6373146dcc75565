#include "engine/dynamics/nonbonded_energy.h"

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/dynamics/atom_ranges.h"
#include "engine/dynamics/nonbonded_fast_path.h"
#include "engine/dynamics/nonbonded_rows.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kReplicaNotice = "cutoffs too large for speed method";

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

void resetWork(Engine& e, const AtomTable& atoms) {
  NonbondedWork& work = e.nonbonded_work;
  forAtomRanges(e, [&](int first, int last) {
    for (int atom = first; atom <= last; ++atom) {
      work.pair_marker[at(atom)] = 0;
      work.scaled_charge[at(atom)] = atoms.record[at(atom)].charge;
    }
  });
}

// Every later atom that the marker does not skip, tested against the
// cutoff at the wrapped centre separation.
void rowOf(Engine& e, const AtomTable& atoms, const PairConstants& constants, int i, BlockAccumulator& block) {
  const AtomCoordinates& a = e.atom_coordinates;
  const std::span<const int> marker(e.nonbonded_work.pair_marker);
  const bool wrapped = e.periodic_box.use_image != 0;
  const auto ci = at(atoms.centre(i));
  block.beginRow(marker, i);
  for (int k = i + 1; k <= a.count; ++k) {
    if (marker[at(k)] == i) continue;
    const auto ck = at(atoms.centre(k));
    double xc = a.x[ci] - a.x[ck];
    double yc = a.y[ci] - a.y[ck];
    double zc = a.z[ci] - a.z[ck];
    if (wrapped) image(e, xc, yc, zc, 0);
    const double rc2 = xc * xc + yc * yc + zc * zc;
    if (rc2 > constants.off2) continue;
    block.addPair(k, xc, yc, zc, rc2);
  }
  block.endRow();
}

// The start of both loops: outputs cleared, the constants of the call and
// the per-atom values (on the pool's threads when given).
void beginEvaluation(Engine& e, PairConstants& constants, AtomTable& atoms, WorkerPool* pool = nullptr) {
  clearNonbondedOutputs(e);
  constants = pairConstants(e);
  prepareAtoms(e, constants, atoms, pool);
}

}  // namespace

void clearNonbondedOutputs(Engine& e) {
  EnergyComponents& energy = e.energy_components;
  energy.slot[slot::vdw] = 0.0;
  energy.slot[slot::vdw14] = 0.0;
  energy.slot[slot::charge] = 0.0;
  forAtomRanges(e, [&e](int first, int last) {
    for (int array : {term_array::vdw, term_array::charge, term_array::nonbonded}) {
      PerAtom<Vector3>& gradient = e.gradient_components.array[at(array)];
      for (int atom = first; atom <= last; ++atom) gradient[at(atom)] = {0.0, 0.0, 0.0};
    }
  });
}

void noteReplicas(Engine& e) {
  if (e.periodic_box.use_replica == 0) return;
  e.files.writeError("");
  e.files.writeError(kReplicaNotice);
}

// LIGHTS asks for the ordered pair search of the speed method. Returning
// without it would drop the whole non-bonded energy; both loops below find
// the same pairs and give the same bits.
void enbn1(Engine& e) {
  if (!nonbondedFastPathApplies(e)) {
    enbn1a(e);
    return;
  }
  PairConstants constants;
  AtomTable& atoms = fastPathAtomTable(e);
  beginEvaluation(e, constants, atoms, &fastPathPool(e));
  nonbondedFastPath(e, constants, atoms);
}

void enbn1a(Engine& e) {
  PairConstants constants;
  AtomTable atoms;
  beginEvaluation(e, constants, atoms);
  // The pair marker and scaled charges are this loop's own working
  // storage; the fast path keeps its values in its slots.
  resetWork(e, atoms);
  const int n = e.atom_coordinates.count;
  BlockAccumulator block;
  BlockSums sums;
  block.begin(e, atoms, constants);
  for (int b = 0; b < blockCount(n); ++b) {
    for (int i = firstRowOf(b); i < firstRowOf(b + 1) && i < n; ++i) {
      markRow(e, std::span(e.nonbonded_work.pair_marker), i);
      rowOf(e, atoms, constants, i, block);
    }
    block.finish(sums);
    foldBlockSums(e, sums);
    foldBlockGradient(e, sums, 1, n);
  }
  noteReplicas(e);
}

}  // namespace vlt::engine
