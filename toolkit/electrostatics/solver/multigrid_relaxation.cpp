// Red-black relaxation, residual, diagonal scalings, salt source and grid
// energy of one multigrid level. Every sum is taken in single precision in
// the order written, so a sweep gives the same bits on every run; the node
// walks run in plane blocks (plane_tasks.h), each node written by one task.

#include "toolkit/electrostatics/solver/multigrid_relaxation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "toolkit/electrostatics/solver/solver_grid_utilities.h"

namespace {

using vlt::toolkit::kOneSixth;
using vlt::toolkit::for_plane_blocks;
using vlt::toolkit::walk_colour_in_tasks;

// Entries [first, last) of one colour; a negative count is an empty list and
// an even_count outside the list is clamped to it.
struct EntryRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
};

// The even entries form the front of a list and the odd ones the rest, so a colour is one
// contiguous range. With count 10 and even_count 4, parity 0 gives [0, 4) and parity 1 gives [4,
// 10); with even_count 15 the clamp gives [0, 10) and an empty odd range.
EntryRange colour_range(std::int32_t count, std::int32_t even_count, int parity) {
  const std::int32_t total = std::max(count, 0);
  const std::int32_t even = std::clamp(even_count, 0, total);
  return parity == 0 ? EntryRange{0, even} : EntryRange{even, total};
}

EntryRange whole_range(std::int32_t count) { return EntryRange{0, std::max(count, 0)}; }

// The level's arrays and strides. The kernels trust the records for the
// node arrays (the caller sizes them); list indices are still checked so
// that a stale entry cannot reach outside the grid.
struct Level {
  // The pointers are borrowed from the caller's grids and maps. A null s tells the kernels to take
  // the charges from the list instead of a source grid.
  float* phi = nullptr;
  const float* x = nullptr;
  const float* y = nullptr;
  const float* z = nullptr;
  const float* inverse_diagonal = nullptr;
  const float* diagonal = nullptr;
  const float* s = nullptr;
  std::ptrdiff_t nx = 0;
  std::ptrdiff_t ny = 0;
  std::ptrdiff_t nz = 0;
  std::ptrdiff_t plane = 0;
  std::ptrdiff_t total = 0;

  // Face dielectric times neighbour potential, faces x+, y+, z+, x-, y-, z-.
  [[nodiscard]] float variable_sum(std::ptrdiff_t p) const {
    float sum = x[p] * phi[p + 1];
    sum += y[p] * phi[p + nx];
    sum += z[p] * phi[p + plane];
    // A face dielectric is stored at the lower of its two nodes, so the three minus faces are read
    // from the neighbour's slot and the plus faces from the node's own.
    sum += x[p - 1] * phi[p - 1];
    sum += y[p - nx] * phi[p - nx];
    sum += z[p - plane] * phi[p - plane];
    return sum;
  }

  [[nodiscard]] float uniform_sum(std::ptrdiff_t p) const {
    float sum = phi[p + 1];
    sum += phi[p + nx];
    sum += phi[p + plane];
    sum += phi[p - 1];
    sum += phi[p - nx];
    sum += phi[p - plane];
    return sum;
  }

  // What the stored weights add to the uniform average at a boundary node.
  [[nodiscard]] float boundary_correction(const boundary_entry& entry) const {
    // The six reads are unchecked, so the caller must have passed the index through holds_stencil.
    // A weight is an addition to the one sixth of the uniform average: a weight of 0.1 on the x+
    // face with a neighbour potential of 5 adds 0.5.
    const std::ptrdiff_t n = entry.index;
    float sum = entry.weights[kFaceXPlus] * phi[n + 1];
    sum += entry.weights[kFaceYPlus] * phi[n + nx];
    sum += entry.weights[kFaceZPlus] * phi[n + plane];
    sum += entry.weights[kFaceXMinus] * phi[n - 1];
    sum += entry.weights[kFaceYMinus] * phi[n - nx];
    sum += entry.weights[kFaceZMinus] * phi[n - plane];
    return sum;
  }

  [[nodiscard]] bool holds_node(std::int32_t index) const { return index >= 0 && index < total; }
  // All six face neighbours inside the grid.
  [[nodiscard]] bool holds_stencil(std::int32_t index) const { return index >= plane && index < total - plane; }
};

bool valid_parity(int parity) { return parity == 0 || parity == 1; }

// Nothing to do without values or without interior nodes.
bool has_interior(const plain_grid& grid) {
  return grid.values != nullptr && grid.nx >= 3 && grid.ny >= 3 && grid.nz >= 3;
}

// The potential grid alone sets the shape and strides; the source contributes only its values,
// which must therefore be laid out on the same nodes.
Level make_level(const plain_grid& potential, const level_face_maps& maps, const plain_grid& source) {
  Level level;
  level.phi = potential.values;
  level.x = maps.x;
  level.y = maps.y;
  level.z = maps.z;
  level.inverse_diagonal = maps.inverse_diagonal;
  level.diagonal = maps.diagonal;
  level.s = source.values;
  level.nx = potential.nx;
  level.ny = potential.ny;
  level.nz = potential.nz;
  // The strides are already ptrdiff_t here, so the products are not taken in 32 bits on a large
  // grid.
  level.plane = level.nx * level.ny;
  level.total = level.plane * level.nz;
  return level;
}

// Adds scale * increment at the colour's charged nodes of target.
void add_increments(const Level& level, const grid_charge_list& charges, int parity, float* target, float scale,
                    bool scaled) {
  // A missing list counts as no charges. The entries are added one after another outside the plane
  // tasks, so two entries on the same node both count and cannot race.
  if (charges.entries == nullptr) return;
  const EntryRange range = colour_range(charges.count, charges.even_count, parity);
  for (std::int32_t e = range.first; e < range.last; ++e) {
    const grid_charge_entry& entry = charges.entries[e];
    // Only the node itself is touched, so being inside the grid is enough here; the boundary
    // corrections need the stricter stencil test because they also read the neighbours.
    if (!level.holds_node(entry.index)) continue;
    target[entry.index] += scaled ? scale * entry.increment : entry.increment;
  }
}

// Adds the diagonal times the increment at the colour's charged nodes.
void add_diagonal_increments(const Level& level, const grid_charge_list& charges, int parity, float* target) {
  if (charges.entries == nullptr) return;
  const EntryRange range = colour_range(charges.count, charges.even_count, parity);
  for (std::int32_t e = range.first; e < range.last; ++e) {
    const grid_charge_entry& entry = charges.entries[e];
    if (!level.holds_node(entry.index)) continue;
    // Gives the increment the scale of an undivided residual: with a diagonal of 6 and an
    // increment of 0.5 the node gets 3.
    target[entry.index] += level.diagonal[entry.index] * entry.increment;
  }
}

// Adds scale * correction at the colour's boundary nodes of target.
void add_corrections(const Level& level, const dielectric_boundary_list& boundary, int parity, float* target,
                     float scale, bool scaled) {
  if (boundary.entries == nullptr) return;
  const EntryRange range = colour_range(boundary.count, boundary.even_count, parity);
  for (std::int32_t e = range.first; e < range.last; ++e) {
    const boundary_entry& entry = boundary.entries[e];
    if (!level.holds_stencil(entry.index)) continue;
    // The correction reads the six neighbours, which are of the other colour. The preceding walk
    // has not changed them, so it sees the same potentials as the uniform average it completes.
    const float correction = level.boundary_correction(entry);
    target[entry.index] += scaled ? scale * correction : correction;
  }
}

// Chooses the stencil. Equal dielectrics need no face maps, and a filled boundary list carries the
// deviations as corrections: 80 and 80 with an empty list is uniform, and so is 80 and 4 with 300
// entries. Only 80 and 4 with an empty list falls to the variable stencil, which needs the face
// maps and the inverse diagonal.
bool uniform_for_relaxation(const dielectric_boundary_list& boundary) {
  return boundary.outer_dielectric == boundary.inner_dielectric || boundary.count != 0;
}

// The plain half-sweep: the node update of the chosen stencil, then the
// list steps that the stencil needs.
void plain_sweep(const Level& level, const dielectric_boundary_list& boundary, const grid_charge_list& charges,
                 int parity) {
  float* phi = level.phi;
  const float* s = level.s;
  const float* inverse = level.inverse_diagonal;
  // A node's neighbours all have the other colour, so updating in place gives the same result
  // however the walk is split into tasks. The walk assigns each node, so the list steps must
  // follow it or their additions would be lost.
  if (uniform_for_relaxation(boundary)) {
    if (s != nullptr) {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { phi[p] = level.uniform_sum(p) * kOneSixth + s[p]; });
    } else {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { phi[p] = level.uniform_sum(p) * kOneSixth; });
      // Runs only without a source grid. When one is given, its values must already include the
      // charge increments, as add_salt_source leaves them; adding the list as well would count
      // each charge twice.
      add_increments(level, charges, parity, phi, 1.0F, false);
    }
    add_corrections(level, boundary, parity, phi, 1.0F, false);
    return;
  }
  // No boundary corrections follow in this branch, since the face maps already hold the dielectric
  // of every face.
  if (s != nullptr) {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { phi[p] = level.variable_sum(p) * inverse[p] + s[p]; });
  } else {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { phi[p] = level.variable_sum(p) * inverse[p]; });
    add_increments(level, charges, parity, phi, 1.0F, false);
  }
}

// The over-relaxed half-sweep: phi = (1 - w) phi + w * update, list steps times w.
void sor_sweep(const Level& level, const dielectric_boundary_list& boundary, const grid_charge_list& charges,
               int parity, float w) {
  float* phi = level.phi;
  const float* s = level.s;
  const float* inverse = level.inverse_diagonal;
  // With w = 1.5, phi = 2, a neighbour average of 6 and an increment of 0.5, the walk gives -0.5 *
  // 2 + 1.5 * 6 = 8 and the list step adds 0.75. The result 8.75 equals 2 + 1.5 * (6.5 - 2), which
  // is why the list terms need the factor w too.
  const float keep = 1.0F - w;
  // The test is on a positive count, whereas uniform_for_relaxation accepts any count other than
  // zero; the two agree for every count that is not negative.
  const bool uniform = boundary.outer_dielectric == boundary.inner_dielectric || boundary.count > 0;
  if (uniform) {
    if (s != nullptr) {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { phi[p] = keep * phi[p] + w * (level.uniform_sum(p) * kOneSixth + s[p]); });
    } else {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { phi[p] = keep * phi[p] + w * (level.uniform_sum(p) * kOneSixth); });
      add_increments(level, charges, parity, phi, w, true);
    }
    add_corrections(level, boundary, parity, phi, w, true);
    return;
  }
  if (s != nullptr) {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { phi[p] = keep * phi[p] + w * (level.variable_sum(p) * inverse[p] + s[p]); });
  } else {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { phi[p] = keep * phi[p] + w * (level.variable_sum(p) * inverse[p]); });
    add_increments(level, charges, parity, phi, w, true);
  }
}

// Mode 0: the colour's potentials replaced by update - phi, then the same list steps.
void residual_in_place(const Level& level, const dielectric_boundary_list& boundary, const grid_charge_list& charges,
                       int parity) {
  float* phi = level.phi;
  const float* s = level.s;
  const float* inverse = level.inverse_diagonal;
  // The potentials of this colour are lost, while those of the other colour stay. A later call for
  // the other colour would read these residuals as its neighbour potentials.
  if (uniform_for_relaxation(boundary)) {
    if (s != nullptr) {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { phi[p] = (level.uniform_sum(p) * kOneSixth + s[p]) - phi[p]; });
    } else {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { phi[p] = level.uniform_sum(p) * kOneSixth - phi[p]; });
      add_increments(level, charges, parity, phi, 1.0F, false);
    }
    add_corrections(level, boundary, parity, phi, 1.0F, false);
    return;
  }
  if (s != nullptr) {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { phi[p] = (level.variable_sum(p) * inverse[p] + s[p]) - phi[p]; });
  } else {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { phi[p] = level.variable_sum(p) * inverse[p] - phi[p]; });
    add_increments(level, charges, parity, phi, 1.0F, false);
  }
}

// Mode 1: the residual into v; the variable stencil's residual is not divided
// by the diagonal, so its charge terms carry the diagonal.
void residual_to_output(const Level& level, const dielectric_boundary_list& boundary, const grid_charge_list& charges,
                        int parity, float* v) {
  const float* phi = level.phi;
  const float* s = level.s;
  const float* diagonal = level.diagonal;
  // The uniform branch gives update minus phi, as mode 0 does, so its list terms go in without the
  // diagonal. The potentials are only read, so both colours can be done in turn into the same
  // output.
  if (uniform_for_relaxation(boundary)) {
    if (s != nullptr) {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { v[p] = (level.uniform_sum(p) * kOneSixth + s[p]) - phi[p]; });
    } else {
      walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                  [&](std::ptrdiff_t p) { v[p] = level.uniform_sum(p) * kOneSixth - phi[p]; });
      add_increments(level, charges, parity, v, 1.0F, false);
    }
    add_corrections(level, boundary, parity, v, 1.0F, false);
    return;
  }
  if (s != nullptr) {
    // With the inverse diagonal as reciprocal, this is the diagonal times the mode 0 residual. For
    // a sum of 36, a diagonal of 6, s = 0.5 and phi = 2 it gives 36 - 6 * 1.5 = 27, which is 6 *
    // (6 + 0.5 - 2).
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { v[p] = level.variable_sum(p) - diagonal[p] * (phi[p] - s[p]); });
  } else {
    walk_colour_in_tasks(level.nx, level.ny, level.nz, parity,
                [&](std::ptrdiff_t p) { v[p] = level.variable_sum(p) - diagonal[p] * phi[p]; });
    add_diagonal_increments(level, charges, parity, v);
  }
}

}  // namespace

// Updates one colour only; a full sweep takes one call for each parity, and the second call uses
// the potentials the first has just written. Any other parity, or a grid with fewer than three
// nodes on an axis, leaves the potential unchanged.
void relax_red_black(plain_grid potential, level_face_maps maps, plain_grid source, dielectric_boundary_list boundary,
                     grid_charge_list charges, int parity) {
  if (!valid_parity(parity) || !has_interior(potential)) return;
  plain_sweep(make_level(potential, maps, source), boundary, charges, parity);
}

// A factor of 1 keeps nothing of the old potential and reduces to the plain update; a factor above
// 1 steps past it.
void relax_red_black_sor(plain_grid potential, level_face_maps maps, plain_grid source,
                         dielectric_boundary_list boundary, grid_charge_list charges, int parity, float factor) {
  if (!valid_parity(parity) || !has_interior(potential)) return;
  sor_sweep(make_level(potential, maps, source), boundary, charges, parity, factor);
}

// Mode 0 overwrites the potential and ignores output. Mode 1 needs an output with one float per
// grid node, indexed like the potential; with a null output, or with any other mode, nothing is
// done.
void compute_residual(plain_grid potential, level_face_maps maps, plain_grid source, dielectric_boundary_list boundary,
                      grid_charge_list charges, int parity, int mode, float* output) {
  if (!valid_parity(parity) || !has_interior(potential)) return;
  const Level level = make_level(potential, maps, source);
  if (mode == 0) {
    residual_in_place(level, boundary, charges, parity);
  } else if (mode == 1 && output != nullptr) {
    residual_to_output(level, boundary, charges, parity, output);
  }
}

// Mode 1 multiplies by the stored inverse diagonal and needs only that map; mode 0 divides by the
// diagonal rebuilt from the six faces, which must not sum to zero. Both colours are scaled, but
// nodes on the grid's outer sides keep their values.
void scale_by_diagonal(plain_grid grid, level_face_maps maps, int mode) {
  if (!has_interior(grid) || (mode != 0 && mode != 1)) return;
  const Level level = make_level(grid, maps, plain_grid{});
  float* values = grid.values;
  const auto scale_node = [&](std::ptrdiff_t p) {
    if (mode == 1) {
      values[p] = values[p] * level.inverse_diagonal[p];
      return;
    }
    float faces = level.x[p];
    faces += level.y[p];
    faces += level.z[p];
    faces += level.x[p - 1];
    faces += level.y[p - level.nx];
    faces += level.z[p - level.plane];
    values[p] = values[p] / faces;
  };
  // Each node depends on its own value and the read-only maps, so the blocks can run in any order.
  // Planes 0 and nz - 1 are left out because the minus faces reach one plane back and the outer
  // layer is not scaled.
  for_plane_blocks(1, level.nz - 1, level.plane, [&](std::ptrdiff_t first, std::ptrdiff_t end) {
    for (std::ptrdiff_t k = first; k < end; ++k)
      for (std::ptrdiff_t j = 1; j <= level.ny - 2; ++j) {
        // Index of the row's first node, which is itself skipped: with nx = 5, a plane of 25, j =
        // 2 and k = 1 the row starts at 35 and p runs from 36 to 38.
        const std::ptrdiff_t row = level.nx * j + level.plane * k;
        for (std::ptrdiff_t p = row + 1; p <= row + level.nx - 2; ++p) scale_node(p);
      }
  });
}

// Only a flag of 0 does the work; any other value leaves the grid as it is, as does a null
// diagonal.
void multiply_parity_by_diagonal(plain_grid grid, const float* diagonal, int flag, int parity) {
  if (flag != 0 || diagonal == nullptr || !valid_parity(parity) || !has_interior(grid)) return;
  float* values = grid.values;
  walk_colour_in_tasks(grid.nx, grid.ny, grid.nz, parity,
                       [&](std::ptrdiff_t p) { values[p] = values[p] * diagonal[p]; });
}

void multiply_level_parity_by_diagonal(plain_grid grid, level_face_maps maps, dielectric_boundary_list /*boundary*/,
                                       int flag, int parity) {
  multiply_parity_by_diagonal(grid, maps.diagonal, flag, parity);
}

void add_salt_source(float factor, plain_grid* potential, plain_grid* source, grid_charge_list* charges) {
  if (potential == nullptr || source == nullptr || potential->values == nullptr || source->values == nullptr) return;
  const std::ptrdiff_t n = vlt::toolkit::grid_node_count(*potential);
  const float* phi = potential->values;
  float* s = source->values;
  // The source array must hold two floats per node: the first n are the source written here, the
  // next n the accessibility, which is only read.
  const float* accessibility = s + n;
  const std::ptrdiff_t plane = std::ptrdiff_t{potential->nx} * potential->ny;
  for_plane_blocks(0, potential->nz, plane, [&](std::ptrdiff_t first, std::ptrdiff_t end) {
    const std::ptrdiff_t last = std::min(n, plane * end);
    // An accessibility of 1 gives no salt term and 0 gives -factor * phi. The assignment discards
    // the previous source, so the call can be repeated as the potential changes without terms
    // piling up.
    for (std::ptrdiff_t i = plane * first; i < last; ++i) s[i] = factor * (accessibility[i] - 1.0F) * phi[i];
  });
  if (charges == nullptr || charges->entries == nullptr) return;
  const EntryRange range = whole_range(charges->count);
  for (std::int32_t e = range.first; e < range.last; ++e) {
    const grid_charge_entry& entry = charges->entries[e];
    if (entry.index < 0 || entry.index >= n) continue;
    // The increments go in after the loop above, which would otherwise overwrite them. Both
    // parities are added, so the source then serves either colour's sweep.
    s[entry.index] += entry.increment;
  }
}

// Half the sum of charge times potential: charges 1 and -1 at potentials 4 and 2 give (4 - 2) / 2
// = 1. It uses the entry's charge, not its increment. Missing values or entries give an energy of
// 0 and still return 1; a null potential or energy pointer returns 0 with nothing written.
int grid_energy(plain_grid* potential, grid_charge_list charges, float* energy) {
  if (potential == nullptr || energy == nullptr) return 0;
  float sum = 0.0F;
  const std::int64_t n = vlt::toolkit::grid_node_count(*potential);
  if (potential->values != nullptr && charges.entries != nullptr) {
    const EntryRange range = whole_range(charges.count);
    for (std::int32_t e = range.first; e < range.last; ++e) {
      const grid_charge_entry& entry = charges.entries[e];
      if (entry.index < 0 || entry.index >= n) continue;
      sum += entry.charge * potential->values[entry.index];
    }
  }
  *energy = sum * 0.5F;
  return 1;
}
