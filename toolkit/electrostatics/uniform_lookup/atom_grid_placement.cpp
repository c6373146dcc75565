// Placing atoms on the grid for the look-up: the node each atom sits at and
// the weights that share its unit charge over the nodes around it.

#include <array>
#include <cmath>

#include "toolkit/electrostatics/uniform_lookup/uniform_lookup.h"
#include "toolkit/electrostatics/uniform_lookup/uniform_lookup_pairs.h"
#include "toolkit/foundation/objects/memory_tables.h"

namespace vlt::toolkit {
namespace {

// Places atoms in two steps that interpolate_at_atoms runs over the list: place_one finds the node
// and a small weight table per axis, then fill_weights multiplies the three tables into one weight
// per stencil step. Weight a belongs to step a of the stencil from placement_stencil, so code that
// sums over the weights must walk that same stencil in the same order.
constexpr std::array<StencilStep, 8> kLinearStencil{{{0, 0, 0},
                                                     {1, 0, 0},
                                                     {1, 1, 0},
                                                     {0, 1, 0},
                                                     {0, 0, 1},
                                                     {1, 0, 1},
                                                     {1, 1, 1},
                                                     {0, 1, 1}}};

// x runs fastest: step (dx, dy, dz) sits at (dx + 1) + 3 (dy + 1) + 9 (dz + 1), so the atom's own
// node is entry 13.
constexpr std::array<StencilStep, 27> quadratic_stencil() {
  std::array<StencilStep, 27> steps{};
  int k = 0;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) steps[static_cast<std::size_t>(k++)] = {dx, dy, dz};
  return steps;
}
constexpr std::array<StencilStep, 27> kQuadraticStencil = quadratic_stencil();

// Per axis: the weights for the stencil's steps on that axis and their
// derivatives with respect to the fractional coordinate.
struct AxisWeights {
  std::array<float, 3> value{};
  std::array<float, 3> slope{};
};

AxisWeights linear_axis(float f) { return {{1.0F - f, f, 0.0F}, {-1.0F, 1.0F, 0.0F}}; }

// Steps -1, 0, +1 of the quadratic spline.
AxisWeights quadratic_axis(float f) {
  AxisWeights w;
  // The outer weights equal (0.5 - f)^2 / 2 and (0.5 + f)^2 / 2. The three sum to 1 and their
  // slopes to 0; at f = -0.3 they are 0.32, 0.66 and 0.02.
  w.value = {f * f / 2.0F + 0.125F - f / 2.0F, 0.75F - f * f, f + (f * f / 2.0F + 0.125F - f / 2.0F)};
  w.slope = {f - 0.5F, -2.0F * f, f + 0.5F};
  return w;
}

void place_one(const pdb_atom_record& atom, const std::array<float, 3>& low, float h, bool quadratic,
               std::int32_t* node, std::array<AxisWeights, 3>& axes) {
  const float coordinate[3] = {atom.x, atom.y, atom.z};
  for (int axis = 0; axis < 3; ++axis) {
    const float u = (coordinate[axis] - low[static_cast<std::size_t>(axis)]) / h;
    // Beyond the 32-bit range the node is meaningless anyway; keep the cast defined.
    const float clamped = std::fmax(std::fmin(u, 1.0e9F), -1.0e9F);
    // The cast truncates, so for u >= 0 corner is the node below and f lies in [0, 1). A NaN u has
    // already become 1e9, since fmin returns its other argument.
    int corner = static_cast<int>(clamped);
    float f = clamped - static_cast<float>(corner);
    // The quadratic spline is centred on the nearest node: u = 3.7 gives corner 3 and f = 0.7,
    // which become corner 4 and f = -0.3.
    if (quadratic && f > 0.5F) {
      ++corner;
      f -= 1.0F;
    }
    node[axis] = corner;
    axes[static_cast<std::size_t>(axis)] = quadratic ? quadratic_axis(f) : linear_axis(f);
  }
}

void fill_weights(const std::array<AxisWeights, 3>& axes, bool quadratic, bool derivatives, float* weights,
                  std::size_t block_stride) {
  const std::span<const StencilStep> stencil = placement_stencil(quadratic);
  // Quadratic steps -1..1 move onto slots 0..2; linear steps 0..1 are slots already, and slot 2
  // goes unused.
  const int shift = quadratic ? 1 : 0;
  for (std::size_t a = 0; a < stencil.size(); ++a) {
    const auto sx = static_cast<std::size_t>(stencil[a].dx + shift);
    const auto sy = static_cast<std::size_t>(stencil[a].dy + shift);
    const auto sz = static_cast<std::size_t>(stencil[a].dz + shift);
    const float wx = axes[0].value[sx];
    const float wy = axes[1].value[sy];
    const float wz = axes[2].value[sz];
    weights[a] = wx * wy * wz;
    if (!derivatives) continue;
    // Each derivative block swaps one axis's value for its slope. Slopes are per grid step, so a
    // gradient per unit length still needs a division by the spacing.
    weights[block_stride + a] = axes[0].slope[sx] * wy * wz;
    weights[2 * block_stride + a] = wx * axes[1].slope[sy] * wz;
    weights[3 * block_stride + a] = wx * wy * axes[2].slope[sz];
  }
}

}  // namespace

std::span<const StencilStep> placement_stencil(bool quadratic) {
  if (quadratic) return kQuadraticStencil;
  return kLinearStencil;
}

bool placement_is_quadratic(int kind) { return kind == kPlacementQuadratic || kind == kPlacementQuadraticDerivatives; }

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int interpolate_at_atoms(int handle, const pdb_atom_record* atoms, int n, const float* charges, plain_grid grid,
                         int kind, float** weights, std::int32_t** positions) {
  const int count = (atoms == nullptr || charges == nullptr || n < 0) ? 0 : n;
  const bool quadratic = tk::placement_is_quadratic(kind);
  const bool derivatives = kind == kPlacementLinearDerivatives || kind == kPlacementQuadraticDerivatives;
  const int stencil = quadratic ? 27 : 8;
  const int blocks = derivatives ? 4 : 1;
  // The loop skips the weights of uncharged atoms, so this array has to start at zero.
  auto* frac = static_cast<float*>(calloc_Z_array(handle, blocks * stencil * count, 4, "frac", *weights));
  auto* gpos = static_cast<std::int32_t*>(calloc_Z_array(handle, 3 * count, 4, "gpos", *positions));
  *weights = frac;
  *positions = gpos;
  // Empty input and a failed allocation also return 1, so the result does not tell whether weights
  // were made.
  if (frac == nullptr || gpos == nullptr || count == 0) return 1;

  const std::array<float, 3> low{tk::grid_low_corner(grid, 0), tk::grid_low_corner(grid, 1),
                                 tk::grid_low_corner(grid, 2)};
  // A block holds the weights of all atoms. With 10 atoms and the linear stencil the stride is 80:
  // atom 3 has its values from 24 and its x derivatives from 104.
  const std::size_t block_stride = static_cast<std::size_t>(stencil) * count;
  for (int i = 0; i < count; ++i) {
    std::array<tk::AxisWeights, 3> axes;
    tk::place_one(atoms[i], low, grid.spacing, quadratic, gpos + 3 * static_cast<std::size_t>(i), axes);
    // An uncharged atom keeps its node but no weight, so it adds nothing.
    if (charges[i] == 0.0F) continue;
    tk::fill_weights(axes, quadratic, derivatives, frac + static_cast<std::size_t>(stencil) * i, block_stride);
  }
  return 1;
}
