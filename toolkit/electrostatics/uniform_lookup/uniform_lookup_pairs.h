#pragma once
// What the look-up routines share: the placement of atoms on the grid and
// the pair value S_ij = sum_a w_i[a] sum_b w_j[b] centred[dj - di - a + b],
// read from the centred table of node offsets -16..16 per axis.

#include <cstdint>
#include <span>

#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"

namespace vlt::toolkit {

// One stencil node of a placement, as grid steps from the atom's node.
struct StencilStep {
  int dx = 0, dy = 0, dz = 0;
};

// The stencil of a placement kind: 8 cell corners (linear) or 27 nodes
// around the nearest node (quadratic), in the weights' order.
std::span<const StencilStep> placement_stencil(bool quadratic);
bool placement_is_quadratic(int kind);

// The arrays interpolate_at_atoms made, read per atom.
struct AtomPlacement {
  const float* weights = nullptr;
  const std::int32_t* nodes = nullptr;
  int stencil_size = 8;  // weights per atom and block
  int atom_count = 0;
  bool quadratic = false;

  const float* block(int block_index, int atom) const {
    return weights + static_cast<std::size_t>(block_index) * static_cast<std::size_t>(stencil_size) * atom_count +
           static_cast<std::size_t>(stencil_size) * atom;
  }
};

// sum_a weights_i[a] sum_b weights_j[b] T(node_j + b - node_i - a), in grid
// units (T / (560.737 h) approximates 1/r). weights_i may be a derivative block.
float stencil_pair_sum(const AtomPlacement& placement, const float* weights_i, int atom_i, const float* weights_j,
                       int atom_j);
// The same between atoms of two placements on one grid.
float stencil_cross_sum(const AtomPlacement& a, const float* weights_i, int atom_i, const AtomPlacement& b,
                        const float* weights_j, int atom_j);

// 1/sqrt(r2) from the inverse square root table at m, with one Newton step;
// exact when m lies outside the table.
float newton_inverse_distance(float r2, int m);

}  // namespace vlt::toolkit
