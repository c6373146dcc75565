// The actions that move the grid or the molecule or work on the two maps.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/electrostatics/commands/icosahedral_rotations.h"
#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"

namespace vlt::toolkit {

namespace {

constexpr std::array<std::string_view, 8> kMapAndMoleculeActions = {
    "translate_x", "translate_y", "translate_z", "translate_0", "rotate", "expand map", "swap maps", "subtract maps"};

// The memory table counts in 32 bits: a map of 2^31 bytes or more cannot be
// recorded, and asking for one would end the process.
constexpr std::int64_t kMostMapNodes = (std::int64_t{1} << 31) / static_cast<std::int64_t>(sizeof(float)) - 1;

// Expanding by trilinear interpolation of interior nodes only.
constexpr int kInterpolateInterior = 1;

// The translation is only recorded; the next solve moves its grid centre.
void translate(int handle, qel_run_state& state, int axis, float value) {
  state.translation[axis] = value;
  state.translation_on = 1;
  vq_printf(handle, "translate center by %f %f %f grid units\n", static_cast<double>(state.translation[0]),
            static_cast<double>(state.translation[1]), static_cast<double>(state.translation[2]));
}

void rotate_atoms(qel_run_state& state, const rotation_matrix& m) {
  if (state.atoms == nullptr || state.atom_count <= 0) return;
  float sum[3] = {0.0F, 0.0F, 0.0F};
  for (std::int32_t i = 0; i < state.atom_count; ++i) {
    sum[0] += state.atoms[i].x;
    sum[1] += state.atoms[i].y;
    sum[2] += state.atoms[i].z;
  }
  const float scale = 1.0F / static_cast<float>(state.atom_count);
  const float c[3] = {sum[0] * scale, sum[1] * scale, sum[2] * scale};
  for (std::int32_t i = 0; i < state.atom_count; ++i) {
    pdb_atom_record& atom = state.atoms[i];
    const float p[3] = {atom.x - c[0], atom.y - c[1], atom.z - c[2]};
    atom.x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + c[0];
    atom.y = m[3] * p[0] + m[4] * p[1] + m[5] * p[2] + c[1];
    atom.z = m[6] * p[0] + m[7] * p[1] + m[8] * p[2] + c[2];
  }
}

// A number without a table entry would rotate by nothing the script meant;
// it is reported and the molecule left as it is.
void rotate(int handle, qel_run_state& state, int number) {
  const std::optional<rotation_matrix> m = icosahedral_rotation(number);
  if (!m) {
    vq_printf(handle, "no icos rotation %d (1 to 60), molecule not rotated\n", number);
    warning_printf("no icos rotation %d (1 to 60), molecule not rotated\n", number);
    return;
  }
  vq_printf(handle, "molecule rotated by icos rotation %d\n", number);
  rotate_atoms(state, *m);
  vq_printf(handle, "molecule rotated by icos rotation %d\n", number);
}

// The axis with the largest node count, the later one on equal counts.
int longest_axis(const plain_grid& grid) {
  const std::int32_t counts[3] = {grid.nx, grid.ny, grid.nz};
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (counts[a] >= counts[axis]) axis = a;
  }
  return axis;
}

std::int32_t axis_count(const plain_grid& grid, int axis) {
  return axis == 0 ? grid.nx : axis == 1 ? grid.ny : grid.nz;
}

bool expandable(const plain_grid& grid) {
  return grid.values != nullptr && grid_node_count(grid) > 0 && axis_count(grid, longest_axis(grid)) >= 2 &&
         std::isfinite(grid.spacing) && grid.spacing > 0.0F;
}

void refuse_expansion(int handle, const char* message) {
  vq_printf(handle, "%s", message);
  warning_printf("%s", message);
}

// Zeroed, or null when the table cannot hold it.
float* allocate_map(int handle, std::int64_t nodes) {
  if (nodes > kMostMapNodes) return nullptr;
  return static_cast<float*>(calloc_Z_array(handle, static_cast<int>(nodes), sizeof(float), "grid_temp.val", nullptr));
}

// The new map spans the same box; its boundary nodes, which the
// interpolation leaves alone, stay 0.
void expand_map(int handle, qel_run_state& state, const action_command& entry) {
  const std::int32_t n[3] = {entry.first_int, entry.second_int, entry.third_int};
  vq_printf(handle, "change grid to %d %d %d\n", n[0], n[1], n[2]);
  plain_grid& grid = state.grid;
  if (!expandable(grid)) {
    refuse_expansion(handle, "no map to expand!\n");
    return;
  }
  if (n[0] < 2 || n[1] < 2 || n[2] < 2) {
    refuse_expansion(handle, "expanded map needs 2 or more nodes per axis\n");
    return;
  }
  // Counts read from a script: the product is formed without overflow.
  const std::int64_t layer = std::int64_t{n[0]} * n[1];
  float* values = allocate_map(handle, layer > kMostMapNodes ? kMostMapNodes + 1 : layer * n[2]);
  if (values == nullptr) {
    refuse_expansion(handle, "no space!\n");
    return;
  }
  plain_grid& temp = state.grid_temp;
  temp.values = values;
  temp.nx = n[0];
  temp.ny = n[1];
  temp.nz = n[2];
  for (int axis = 0; axis < 3; ++axis) temp.centre[axis] = grid.centre[axis];
  const int axis = longest_axis(grid);
  temp.spacing = static_cast<float>(axis_count(grid, axis) - 1) / static_cast<float>(n[axis] - 1) * grid.spacing;
  temp.inverse_spacing = 1.0F / temp.spacing;
  grid_interpolate(grid, temp, kInterpolateInterior);
  grid.values = temp.values;
  grid.nx = temp.nx;
  grid.ny = temp.ny;
  grid.nz = temp.nz;
  grid.spacing = temp.spacing;
  grid.inverse_spacing = temp.inverse_spacing;
  // The next expansion allocates afresh and reads the current map.
  temp.values = nullptr;
}

// The name, the run's dielectric model, stays with grid.
void swap_maps(int handle, qel_run_state& state) {
  plain_grid& a = state.grid;
  plain_grid& b = state.gridB;
  std::swap(a.values, b.values);
  std::swap(a.integers, b.integers);
  std::swap(a.centre, b.centre);
  std::swap(a.nx, b.nx);
  std::swap(a.ny, b.ny);
  std::swap(a.nz, b.nz);
  std::swap(a.spacing, b.spacing);
  std::swap(a.inverse_spacing, b.inverse_spacing);
  vq_printf(handle, " swopped maps grid and gridB\n");
}

// Maps of different shape but equal node count are refused too: node k
// would lie at different places in the two.
void subtract_maps(int handle, qel_run_state& state) {
  plain_grid& a = state.grid;
  const plain_grid& b = state.gridB;
  const bool same_shape = a.nx == b.nx && a.ny == b.ny && a.nz == b.nz;
  if (a.values != nullptr && b.values != nullptr && same_shape) {
    const std::int64_t nodes = grid_node_count(a);
    for (std::int64_t k = 0; k < nodes; ++k) a.values[k] -= b.values[k];
    vq_printf(handle, " subtracted map gridB from grid\n");
    return;
  }
  vq_printf(handle, " ...can't!");
  if (b.values == nullptr) vq_printf(handle, "gridB not assigned\n");
  if (a.values == nullptr) vq_printf(handle, "grid not assigned\n");
  if (!same_shape) vq_printf(handle, "grids of unequal sizes\n");
}

}  // namespace

bool is_map_or_molecule_action(std::string_view word) {
  for (std::string_view action : kMapAndMoleculeActions) {
    if (word == action) return true;
  }
  return false;
}

QelStep run_map_or_molecule_action(int handle, qel_run_state& state, const action_command& entry) {
  const std::string_view word = entry.word;
  if (word == "translate_x") {
    translate(handle, state, 0, entry.value);
  } else if (word == "translate_y") {
    translate(handle, state, 1, entry.value);
  } else if (word == "translate_z") {
    translate(handle, state, 2, entry.value);
  } else if (word == "translate_0") {
    vq_printf(handle, "removing translational offset\n");
    state.translation_on = 0;
  } else if (word == "rotate") {
    rotate(handle, state, entry.first_int);
  } else if (word == "expand map") {
    expand_map(handle, state, entry);
  } else if (word == "swap maps") {
    swap_maps(handle, state);
  } else if (word == "subtract maps") {
    subtract_maps(handle, state);
  }
  return QelStep::next;
}

}  // namespace vlt::toolkit
