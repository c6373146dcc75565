// The reaction-field part of the grid forces: q grad(phi) at each atom,
// interpolated from the potential grid.

#include <array>
#include <cstdint>
#include <optional>

#include "toolkit/electrostatics/results/grid_forces.h"

namespace {

// A view of the caller's potential grid: it owns nothing, and values is const because the
// gradients must leave the potential as it was. low and high are the positions of the first and
// last node on each axis, not cell borders beyond them.
struct GradientGrid {
  const float* values = nullptr;
  const std::int32_t* integers = nullptr;
  std::array<int, 3> n{};
  std::array<float, 3> low{};
  std::array<float, 3> high{};
  std::int64_t stride[3] = {1, 0, 0};
  float h = 0.0F;

  // The strides are 64-bit, so the products are too, and a large grid does not overflow int here.
  std::int64_t index(int i, int j, int k) const { return i + j * stride[1] + k * stride[2]; }
};

float coordinate(const pdb_atom_record& atom, int axis) { return axis == 0 ? atom.x : axis == 1 ? atom.y : atom.z; }

// Nearest node and fraction in (-1/2, 1/2]; false when the atom is not
// strictly inside the box shrunk by h/2 or a node of its 27 lies outside.
bool place_quadratic(const GradientGrid& g, const pdb_atom_record& atom, std::array<int, 3>& node,
                     std::array<float, 3>& f) {
  for (int axis = 0; axis < 3; ++axis) {
    const float x = coordinate(atom, axis);
    const float half = 0.5F * g.h;
    // Written as a negated condition so that a coordinate that is not a number is refused as well;
    // this has to come before the cast to int.
    if (!(x > g.low[axis] + half && x < g.high[axis] - half)) return false;
    const float u = (x - g.low[axis]) / g.h;
    int n = static_cast<int>(u);
    float fraction = u - static_cast<float>(n);
    // Moves from the lower node to the nearest one. With low = 0 and h = 1, x = 2.7 gives node 3
    // and fraction -0.3, while x = 2.5 stays at node 2 with fraction 0.5.
    if (fraction > 0.5F) {
      ++n;
      fraction -= 1.0F;
    }
    // Rounding near the shrunk box can still name a face node.
    if (n < 1 || n > g.n[axis] - 2) return false;
    node[axis] = n;
    f[axis] = fraction;
  }
  return true;
}

using Gradient = std::optional<std::array<float, 3>>;

// Smooths the potential with a quadratic B-spline over the 27 nodes around the nearest one and
// differentiates the weights instead of the values. The result is per grid step; the caller
// divides by h.
Gradient quadratic_gradient(const GradientGrid& g, const pdb_atom_record& atom) {
  std::array<int, 3> node{};
  std::array<float, 3> f{};
  if (!place_quadratic(g, atom, node, f)) return std::nullopt;
  float w[3][3];
  float dw[3][3];
  for (int axis = 0; axis < 3; ++axis) {
    const float t = f[axis];
    // The three weights add up to 1 and their derivatives to 0, so a constant potential gives no
    // gradient. At t = 0 the weights are 0.125, 0.75 and 0.125, and the derivatives -0.5, 0 and
    // 0.5.
    w[axis][0] = (t - 0.5F) * (t - 0.5F) / 2.0F;
    w[axis][1] = 0.75F - t * t;
    w[axis][2] = (t + 0.5F) * (t + 0.5F) / 2.0F;
    dw[axis][0] = t - 0.5F;
    dw[axis][1] = -2.0F * t;
    dw[axis][2] = t + 0.5F;
  }
  std::array<float, 3> grad{0.0F, 0.0F, 0.0F};
  for (int c = 0; c < 3; ++c) {
    for (int b = 0; b < 3; ++b) {
      for (int a = 0; a < 3; ++a) {
        const float phi = g.values[g.index(node[0] + a - 1, node[1] + b - 1, node[2] + c - 1)];
        // Each component takes the derivative weight on its own axis and the plain weights on the
        // other two.
        grad[0] += dw[0][a] * w[1][b] * w[2][c] * phi;
        grad[1] += w[0][a] * dw[1][b] * w[2][c] * phi;
        grad[2] += w[0][a] * w[1][b] * dw[2][c] * phi;
      }
    }
  }
  return grad;
}

// Cell corner and fraction; false unless the atom lies strictly inside the
// box and its cell's far corner is a node of the grid.
bool place_linear(const GradientGrid& g, const pdb_atom_record& atom, std::array<int, 3>& corner,
                  std::array<float, 3>& f) {
  for (int axis = 0; axis < 3; ++axis) {
    const float x = coordinate(atom, axis);
    // Here the whole box is usable, since only the eight corners of the cell are read and no
    // further neighbours.
    if (!(x > g.low[axis] && x < g.high[axis])) return false;
    const float u = (x - g.low[axis]) / g.h;
    const int c = static_cast<int>(u);
    // Division and rounding can still carry an atom just below high onto the last node, whose cell
    // would have its far corner off the grid.
    if (c < 0 || c > g.n[axis] - 2) return false;
    corner[axis] = c;
    f[axis] = u - static_cast<float>(c);
  }
  return true;
}

// Differentiates the trilinear interpolation in the atom's cell, again per grid step. t scales the
// lattice potential to the units of the grid values.
Gradient linear_gradient(const GradientGrid& g, const pdb_atom_record& atom, grid_charge_list list, float t) {
  std::array<int, 3> c{};
  std::array<float, 3> f{};
  if (!place_linear(g, atom, c, f)) return std::nullopt;
  // The corner values less the charges' own lattice potential, worked on a
  // copy so the grid is never written.
  float p[2][2][2];
  for (int dz = 0; dz < 2; ++dz) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        const int i = c[0] + dx;
        const int j = c[1] + dy;
        const int k = c[2] + dz;
        const std::int64_t n = g.index(i, j, k);
        float value = g.values[n];
        // A node that carries the marker keeps its value, so the lattice term is not subtracted
        // there. Without an integer array the term is subtracted at all eight corners.
        if (g.integers == nullptr || g.integers[n] != kLatticeCorrectionMarker)
          value = static_cast<float>(value - t * lattice_coulomb_potential_at_node(i, j, k, list));
        p[dx][dy][dz] = value;
      }
    }
  }
  const float fx = f[0];
  const float fy = f[1];
  const float fz = f[2];
  // The mean of the four cell edges along x, each weighted by how near the atom is to it in y and
  // z. At fy = fz = 0 only p[1][0][0] - p[0][0][0] remains. gy and gz do the same for their axes.
  const float gx = (1 - fy) * (1 - fz) * (p[1][0][0] - p[0][0][0]) + fy * (1 - fz) * (p[1][1][0] - p[0][1][0]) +
                   fy * fz * (p[1][1][1] - p[0][1][1]) + (1 - fy) * fz * (p[1][0][1] - p[0][0][1]);
  const float gy = (1 - fz) * (1 - fx) * (p[0][1][0] - p[0][0][0]) + (1 - fz) * fx * (p[1][1][0] - p[1][0][0]) +
                   fz * fx * (p[1][1][1] - p[1][0][1]) + fz * (1 - fx) * (p[0][1][1] - p[0][0][1]);
  const float gz = (1 - fy) * (1 - fx) * (p[0][0][1] - p[0][0][0]) + (1 - fy) * fx * (p[1][0][1] - p[1][0][0]) +
                   fy * fx * (p[1][1][1] - p[1][1][0]) + fy * (1 - fx) * (p[0][1][1] - p[0][1][0]);
  return std::array<float, 3>{gx, gy, gz};
}

}  // namespace

// Writes three values per atom into forces. An atom without charge, or one that cannot be placed
// on the grid, keeps what its triple held before, so the caller has to set forces to a defined
// start.
void reaction_field_gradient_at_atoms(const pdb_atom_record* atoms, int count, const float* charges, float* values,
                                      const std::int32_t* integers, const float centre[3], int nx, int ny, int nz,
                                      float h, float inverse_h, float* forces, grid_charge_list list, float inner,
                                      int kind) {
  (void)inverse_h;  // the placement divides by h, as the energy's look-up placement does
  if (kind != kGradientLinear && kind != kGradientQuadratic) return;
  if (count <= 0 || atoms == nullptr || charges == nullptr || values == nullptr || forces == nullptr ||
      centre == nullptr)
    return;
  // With three nodes an axis has just one interior node, the least the quadratic form can work
  // with. The negated test also refuses a spacing that is not a number.
  if (nx < 3 || ny < 3 || nz < 3 || !(h > 0.0F)) return;
  GradientGrid g;
  g.values = values;
  g.integers = integers;
  g.n = {nx, ny, nz};
  g.h = h;
  g.stride[1] = nx;
  g.stride[2] = static_cast<std::int64_t>(nx) * ny;
  for (int axis = 0; axis < 3; ++axis) {
    // n nodes span n - 1 steps: 65 nodes at h = 1 around centre 0 run from -32 to 32.
    const float half_extent = static_cast<float>(g.n[axis] - 1) * h / 2.0F;
    g.low[axis] = centre[axis] - half_extent;
    g.high[axis] = centre[axis] + half_extent;
  }
  const float t = 1.0F / (h * inner);
  for (int a = 0; a < count; ++a) {
    const float q = charges[a];
    if (q == 0.0F) continue;
    const Gradient grad =
        kind == kGradientQuadratic ? quadratic_gradient(g, atoms[a]) : linear_gradient(g, atoms[a], list, t);
    if (!grad) continue;
    float* triple = forces + 3 * static_cast<std::int64_t>(a);
    // Assigns rather than adds, so other force terms must be added after this call. The division
    // by h turns the gradient per step into one per unit of length.
    for (int axis = 0; axis < 3; ++axis) triple[axis] = (*grad)[static_cast<std::size_t>(axis)] * q / h;
  }
}
