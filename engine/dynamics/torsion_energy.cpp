/*
 * Computes the torsion energy and its gradient term by term. etors1 hands the list to
 * runTermBlocks, which calls torsionTerm with a term's own gradient slots and sums; a term writes
 * there and leaves the engine itself unchanged.
 */
#include <array>
#include <cstddef>
#include <span>

#include "engine/dynamics/dihedral_geometry.h"
#include "engine/dynamics/valence_blocks.h"
#include "engine/dynamics/valence_energies.h"
#include "engine/dynamics/valence_term_rules.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

bool counts(const Engine& e, const std::array<int, 4>& atoms) {
  const auto all = {atoms[0], atoms[1], atoms[2], atoms[3]};
  return anyActive(e, all) && !joinsMutatedRegions(e, all);
}

struct FoldSums {
  double energy = 0;
  double de_dphi = 0;
};

// Sum over folds n of v_n (1 + cos(n phi - phase_n)) and its derivative,
// the multiple angles by recurrence so no trigonometric call is made.
FoldSums foldSums(const TorsionList& list, std::size_t torsion, double c1, double s1) {
  FoldSums sums;
  double cn = c1;
  double sn = s1;
  for (std::size_t f = 0; f < kTorsionFolds; ++f) {
    if (f > 0) {
      // Held aside because the next line still needs the old cn; this is the angle sum formula
      // stepping from n phi to (n + 1) phi.
      const double next_c = c1 * cn - s1 * sn;
      sn = c1 * sn + s1 * cn;
      cn = next_c;
    }
    const auto& fold = list.fold[f][torsion];
    const double v = fold[0];
    // fold[2] and fold[3] act as the cosine and sine of the phase. At phi = 60 degrees the third
    // fold has cn = -1, so with phase 0 it adds v (1 - 1) = 0.
    sums.energy += v * (1.0 + cn * fold[2] + sn * fold[3]);
    sums.de_dphi += static_cast<double>(f + 1) * v * (cn * fold[3] - sn * fold[2]);
  }
  return sums;
}

TermOutcome torsionTerm(const Engine& e, int torsion, std::span<Vector3> slots, TermSums& sums) {
  const TorsionList& list = e.torsion_list;
  const auto i = static_cast<std::size_t>(torsion);
  const std::array<int, 4>& atoms = list.atoms[i];
  if (!counts(e, atoms)) return TermOutcome::skipped;
  const auto d = dihedralOf(e, atoms);
  // Without a usable dihedral the term is skipped before it touches the sums.
  if (!d) return TermOutcome::skipped;
  const FoldSums fold_sums = foldSums(list, i, d->cosine, d->sine);
  const double w = e.term_settings.torsion_unit;
  sums.energy += w * fold_sums.energy;
  return dihedralTerm(*d, dihedralGradient(*d, w * fold_sums.de_dphi), slots, sums);
}

}  // namespace

void etors1(Engine& e) {
  const TorsionList& list = e.torsion_list;
  const TermKind kind{slot::torsion, term_array::torsion, list.count, 4};
  runTermBlocks(e, kind, listedAtoms(list), [&e](int torsion, std::span<Vector3> slots, TermSums& sums) {
    return torsionTerm(e, torsion, slots, sums);
  });
}

}  // namespace vlt::engine
