#pragma once
// What one generalized-Born pair adds besides its energy, the same in the
// plain and the mutation-run solvation: its gradient along the pair with
// the diagonal virial, and both atoms' chain sums through p = Bi Bk.

#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {

// de_r is dE/dr divided by r; d is the displacement from k to i.
inline void addPairGradient(Engine& e, PerAtom<Vector3>& g, int i, int k, const Vector3& d, double de_r) {
  auto& virial = e.virial_tensor.component;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double de = de_r * d[axis];
    g[at(i)][axis] += de;
    g[at(k)][axis] -= de;
    virial[axis + 1] += de * d[axis];
  }
}

// de_dp is dE/d(Bi Bk) at fixed r.
inline void addChainSums(Engine& e, int i, int k, double de_dp) {
  SolvationArrays& s = e.solvation_arrays;
  s.born_chain_sum[at(i)] += s.born_radius[at(k)] * de_dp;
  s.born_chain_sum[at(k)] += s.born_radius[at(i)] * de_dp;
}

}  // namespace vlt::engine
