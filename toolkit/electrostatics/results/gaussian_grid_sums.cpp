// gaussian_grid_to_atoms: one walk over each atom's Gaussian nodes, with
// the kind deciding what happens at a node. The walk and the per-axis
// factor tables are the grid library's, so both routines visit the same
// nodes with the same values.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "toolkit/electrostatics/results/gaussian_grid_sums.h"
#include "toolkit/foundation/numerics/isqrt_table.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/gaussian_maps/gaussian_map_work.h"
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"
#include "toolkit/grids/gaussians/gaussian_maths.h"
#include "toolkit/grids/gaussian_maps/gaussian_node_walk.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace tk = vlt::toolkit;

namespace {

// Paints atoms' Gaussians onto a map, or collects for each atom its share of a quantity grid. Once
// the call and the grid size pass their checks, run makes two passes over the atoms: the first
// validates them and finds their radii, so that the shared tables can be sized for the largest,
// and the second hands those near the grid to AtomWalk. AtomWalk refills the same axis tables for
// each atom, so a walk is valid only after the fill for that atom.
constexpr const char* kRoutine = "gaussian_grid_to_atoms";

const char* kind_message(int kind) {
  switch (kind) {
    case kShareQuantity: return "Calculating Sum of Gaussians\n";
    case kPaintProduct: return "Calculating Product of Gaussians\n";
    case kPaintSumDerivatives: return "Calculating Sum and Derivatives of Gaussians\n";
    case kPaintProductDerivatives: return "Calculating Product and Derivatives of Gaussians\n";
    default: return nullptr;
  }
}

bool is_product(int kind) { return kind == kPaintProduct || kind == kPaintProductDerivatives; }
bool with_derivatives(int kind) { return kind == kPaintSumDerivatives || kind == kPaintProductDerivatives; }

// Borrows all its arrays. Every kind takes its geometry from map, but kShareQuantity reads values
// from divisor and quantity and writes per_atom, while the painting kinds write map.values.
struct SumCall {
  int handle = 0;
  int count = 0;
  const pdb_atom_record* atoms = nullptr;
  const float* widths = nullptr;
  const float* prefactors = nullptr;
  float cutoff = 0.0F;
  int kind = 0;
  plain_grid map;
  plain_grid divisor;
  plain_grid quantity;
  float* per_atom = nullptr;
};

const char* call_fault(const SumCall& call) {
  if (call.count < 0 || call.count > tk::kMaxGridNodes) return "the atom count is out of range";
  if (call.count > 0 && (call.atoms == nullptr || call.widths == nullptr || call.prefactors == nullptr))
    return "no atoms, widths or prefactors given";
  if (!std::isfinite(call.cutoff)) return "the cut-off is not finite";
  if (!std::isfinite(call.map.spacing) || call.map.spacing <= 0.0F) return "the grid spacing is not positive";
  if (call.kind == kShareQuantity) {
    if (call.divisor.values == nullptr || call.quantity.values == nullptr) return "no divisor or quantity grid given";
    if (call.count > 0 && call.per_atom == nullptr) return "no per-atom output given";
  } else if (call.map.values == nullptr) {
    return "the map grid has no values";
  }
  return nullptr;
}

bool finite_atom(const SumCall& call, int i) {
  const pdb_atom_record& atom = call.atoms[i];
  return std::isfinite(atom.x) && std::isfinite(atom.y) && std::isfinite(atom.z) && std::isfinite(call.widths[i]) &&
         std::isfinite(call.prefactors[i]);
}

// The integer square roots of the walk, from the handle's table when it has
// one and from untracked memory otherwise.
struct RootTable {
  RootTable(int handle, int n) : handle_(handle) {
    table_ = make_isqrt_table(handle, n, 0);
    if (table_ == nullptr && handle != 0) {
      // The destructor picks the release routine by handle_, so the fallback to untracked memory
      // must clear it.
      handle_ = 0;
      table_ = make_isqrt_table(0, n, 0);
    }
    size_ = static_cast<std::size_t>(n) * static_cast<std::size_t>(n) + 1;
  }
  ~RootTable() {
    if (table_ == nullptr) return;
    if (handle_ == 0) {
      vq_memory_free(table_);
    } else {
      free_Z_array(handle_, table_);
    }
  }
  RootTable(const RootTable&) = delete;
  RootTable& operator=(const RootTable&) = delete;
  std::span<const int> roots() const { return {table_, table_ == nullptr ? 0 : size_}; }

 private:
  int handle_ = 0;
  int* table_ = nullptr;
  std::size_t size_ = 0;
};

class AtomWalk {
 public:
  AtomWalk(const SumCall& call, const tk::GridShape& shape, tk::AxisTables& tables, std::span<const int> roots)
      : call_(call), shape_(shape), tables_(tables), roots_(roots) {
    // Nodes in one block of the map's values. On a 2 x 3 x 4 grid it is 24, so node 5 has its x, y
    // and z derivatives at 29, 53 and 77.
    block_ = shape.count[0] * shape.count[1] * shape.count[2];
  }

  // The order matters: the reach is set on a placement that already has its nearest node, and
  // tables_ and scale_ must both belong to atom j before the walk multiplies them.
  void apply(int j, float radius) {
    const pdb_atom_record& atom = call_.atoms[j];
    const float centre[3] = {atom.x, atom.y, atom.z};
    tk::GaussianPlacement placement = tk::nearest_node(shape_, centre);
    tk::set_reach(placement, radius, shape_.spacing, tables_.half_width(), roots_);
    const float width = call_.widths[j];
    tables_.fill(placement, width, shape_.spacing);
    const float* delta = placement.delta;
    // The squared distance in grid steps contains |delta|^2 at every node, so that factor is taken
    // out once per atom and goes into scale_. With width 1, spacing 0.5 and delta (0.5, 0, 0), u
    // and offset2 are both 0.25 and the factor is exp(-0.0625), about 0.94.
    const double offset2 = static_cast<double>(delta[0]) * delta[0] + static_cast<double>(delta[1]) * delta[1] +
                           static_cast<double>(delta[2]) * delta[2];
    const double u = static_cast<double>(width) * shape_.spacing * shape_.spacing;
    scale_ = static_cast<float>(call_.prefactors[j] * std::exp(-u * offset2));
    switch (call_.kind) {
      case kShareQuantity: call_.per_atom[j] = share(placement); break;
      case kPaintProduct:
        walk(placement, [&](std::int64_t n, float g, int, int, int) { map()[n] *= 1.0F - g; });
        break;
      case kPaintSumDerivatives:
        walk(placement, [&](std::int64_t n, float g, int dx, int dy, int dz) { add_sum(n, g, dx, dy, dz); });
        break;
      case kPaintProductDerivatives:
        walk(placement, [&](std::int64_t n, float g, int dx, int dy, int dz) { add_product(n, g, dx, dy, dz); });
        break;
      default: break;
    }
  }

 private:
  float* map() const { return call_.map.values; }

  template <class Effect>
  void walk(const tk::GaussianPlacement& placement, Effect&& effect) {
    tk::for_each_reached_node(shape_, placement, roots_, [&](std::int64_t n, int dx, int dy, int dz) {
      effect(n, scale_ * tables_.value(0, dx) * tables_.value(1, dy) * tables_.value(2, dz), dx, dy, dz);
    });
  }

  // A node whose divisor is 0 has no share to give.
  float share(const tk::GaussianPlacement& placement) {
    // Two atoms with Gaussians 0.2 and 0.6 at a node with divisor 0.8 and quantity 6 receive 1.5
    // and 4.5, which add up to the 6.
    double sum = 0.0;
    walk(placement, [&](std::int64_t n, float g, int, int, int) {
      const float divisor = call_.divisor.values[n];
      if (divisor != 0.0F) sum += static_cast<double>(g) * call_.quantity.values[n] / divisor;
    });
    return static_cast<float>(sum);
  }

  // Derivative factors per grid step: 2 alpha h^2 (delta - d).
  float step_derivative(int axis, int d) const { return shape_.spacing * tables_.derivative(axis, d); }

  // The derivative of a Gaussian is the Gaussian times its axis factor. Nothing is cleared first,
  // so values already in the four blocks stay in the result.
  void add_sum(std::int64_t n, float g, int dx, int dy, int dz) {
    map()[n] += g;
    map()[n + block_] += g * step_derivative(0, dx);
    map()[n + 2 * block_] += g * step_derivative(1, dy);
    map()[n + 3 * block_] += g * step_derivative(2, dz);
  }

  // Product rule for 1 - prod(1 - g): the old derivative shrinks by 1 - g, and the new Gaussian
  // adds its derivative times the product without this atom. Two Gaussians of 0.5 with x factors 2
  // and 1 take the product from 1 to 0.5 to 0.25, and the x block from 0 to 1 to 0.5 * 1 + 0.5 *
  // 0.5 * 1 = 0.75.
  void add_product(std::int64_t n, float g, int dx, int dy, int dz) {
    const float before = map()[n];
    const float keep = 1.0F - g;
    map()[n + block_] = keep * map()[n + block_] + before * g * step_derivative(0, dx);
    map()[n + 2 * block_] = keep * map()[n + 2 * block_] + before * g * step_derivative(1, dy);
    map()[n + 3 * block_] = keep * map()[n + 3 * block_] + before * g * step_derivative(2, dz);
    map()[n] = keep * before;
  }

  const SumCall& call_;
  const tk::GridShape& shape_;
  tk::AxisTables& tables_;
  std::span<const int> roots_;
  std::int64_t block_ = 0;
  float scale_ = 0.0F;  // V = P exp(-alpha h^2 |offset|^2)
};

// Tests the cube around the atom's sphere, axis by axis. An atom that only touches the boundary is
// kept, and one near a corner may pass and still reach no node.
bool misses_grid(const tk::GridShape& shape, const pdb_atom_record& atom, float radius) {
  const float centre[3] = {atom.x, atom.y, atom.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (centre[axis] + radius < shape.low[axis] || centre[axis] - radius > shape.high[axis]) return true;
  }
  return false;
}

void run(const SumCall& call, std::int64_t nodes) {
  // Filled completely before any output is written, so that a bad atom late in the list cannot
  // leave a half-painted map.
  tk::MapWorkArray<float> radii(call.handle, static_cast<std::size_t>(call.count), "g_rad");
  float largest = 0.0F;
  for (int i = 0; i < call.count; ++i) {
    if (!finite_atom(call, i)) {
      tk::refuse_grid_call(kRoutine, "an atom or its Gaussian is not finite");
      return;
    }
    const float radius = gaussian_width_from_ratio(call.prefactors[i], call.widths[i], call.cutoff);
    // The negated comparison refuses a NaN radius too, and the limit keeps the later conversion of
    // the reach to int in range.
    if (!(radius / call.map.spacing <= static_cast<float>(tk::kMaxGaussianReach))) {
      tk::refuse_grid_call(kRoutine, "a Gaussian reaches too many nodes");
      return;
    }
    radii[static_cast<std::size_t>(i)] = radius;
    largest = std::max(largest, radius);
  }
  // The largest radius in steps, rounded to the nearest. A radius of 1.8 at spacing 0.5 gives 3.6,
  // so reach is 4, half_width is 5 and each axis table has 11 floats: 33 in total, or 66 with
  // derivatives.
  const int reach = static_cast<int>(largest / call.map.spacing + 0.5F);
  const int half_width = reach + 1;
  const RootTable roots(call.handle, reach + 2);
  if (roots.roots().empty()) {
    tk::refuse_grid_call(kRoutine, "no room for the square root table");
    return;
  }
  const bool derivatives = with_derivatives(call.kind);
  const auto table_floats = static_cast<std::size_t>(2 * half_width + 1) * (derivatives ? 6 : 3);
  tk::MapWorkArray<float> table_storage(call.handle, table_floats, "ex");
  tk::AxisTables tables({table_storage.data(), table_floats}, half_width, derivatives);

  const tk::GridShape shape = tk::grid_shape(call.map);
  AtomWalk walk(call, shape, tables, roots.roots());
  // Only the first block is set to 1. The derivative blocks are used as the caller left them, so
  // they must come in as zero to hold plain derivatives.
  if (is_product(call.kind)) std::fill(call.map.values, call.map.values + nodes, 1.0F);
  for (int j = 0; j < call.count; ++j) {
    // Comes before the miss test so that an atom off the grid reports 0 instead of an old value.
    if (call.kind == kShareQuantity) call.per_atom[j] = 0.0F;
    const float radius = radii[static_cast<std::size_t>(j)];
    if (misses_grid(shape, call.atoms[j], radius)) continue;
    walk.apply(j, radius);
  }
  // Turns prod(1 - g) into 1 - prod(1 - g). The derivative blocks already belong to that final
  // form and are left alone.
  if (is_product(call.kind)) {
    for (std::int64_t n = 0; n < nodes; ++n) call.map.values[n] = 1.0F - call.map.values[n];
  }
}

}  // namespace

void gaussian_grid_to_atoms(int handle, int count, const pdb_atom_record* atoms, const float* widths,
                            const float* prefactors, float cutoff, int kind, plain_grid map, plain_grid divisor,
                            plain_grid quantity, float* per_atom) {
  const char* message = kind_message(kind);
  if (message == nullptr) return;
  vq_printf(handle, "%s", message);
  SumCall call;
  call.handle = handle;
  call.count = count;
  call.atoms = atoms;
  call.widths = widths;
  call.prefactors = prefactors;
  call.cutoff = cutoff;
  call.kind = kind;
  call.map = map;
  call.divisor = divisor;
  call.quantity = quantity;
  call.per_atom = per_atom;
  if (const char* fault = call_fault(call)) {
    tk::refuse_grid_call(kRoutine, fault);
    return;
  }
  // Needed for kShareQuantity as well: its walk indexes divisor and quantity with node numbers
  // from the map's geometry.
  const std::optional<std::int64_t> nodes = tk::checked_node_count(map, kRoutine);
  if (!nodes) return;
  run(call, *nodes);
}
