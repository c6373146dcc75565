// grid_gaussian_map: one walk over each Gaussian's nodes, with the map kind
// deciding what happens at a node.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/foundation/numerics/isqrt_table.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/gaussian_maps/gaussian_map_work.h"
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"
#include "toolkit/grids/gaussian_maps/gaussian_node_walk.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

namespace {

// Evaluates a list of Gaussians on a plain grid, either changing the grid's values or, for forces,
// reading them. gaussian_map checks the call and hands it to run_map, which measures all the
// Gaussians first, sizes the work tables by the widest one and then applies them one by one.
// GaussianSource hides which form the caller's Gaussians have, and NodeEffects does the kind's
// arithmetic at each node. Every check that can refuse a call comes before the first write to the
// grid, the radius slots or the force accumulators, and that order must be kept.
constexpr const char* kRoutine = "grid_gaussian_map";
// Kind 10 cuts its scaled Gaussians off here, whatever the caller passed.
constexpr float kChargeThreshold = 0.01F;
// Per-axis tables up to this many floats stay in local storage.
constexpr std::size_t kLocalTableFloats = 200;
// Both limits end at the same half-width: at 32 an axis has 65 entries, so three tables take 195
// floats and six take 390, while at 33 they take 201 and 402 and both go past local storage.
constexpr std::size_t kLocalDerivativeTableFloats = 400;

// Doubles as the list of known kinds: gaussian_map takes a null result as an unknown kind and
// returns before doing anything, so a new kind needs an entry here as well as a case in
// NodeEffects::apply.
const char* kind_message(int kind) {
  switch (kind) {
    case kGaussianSum: return "Calculating sum of Gaussians\n";
    case kGaussianProduct: return "Calculating Product of Gaussians\n";
    case kGaussianSumDerivatives: return "Calculating Sum and Derivatives of Gaussians\n";
    case kGaussianProductDerivatives: return "Calculating Product and Derivatives of Gaussians\n";
    case kGaussianCharges: return "Calculating Gaussian Charge Distribution\n";
    case kGaussianForces: return "Calculating Forces\n";
    default: return nullptr;
  }
}

// Forces are included although they write no derivative maps, because add_force reads the
// derivative tables, which AxisTables sets up only when asked.
bool uses_derivative_factors(int kind) {
  return kind == kGaussianSumDerivatives || kind == kGaussianProductDerivatives || kind == kGaussianForces;
}
bool is_product_kind(int kind) { return kind == kGaussianProduct || kind == kGaussianProductDerivatives; }

// A copy of one Gaussian in a common form; its exponent already carries the source's scale.
struct GaussianTerm {
  float centre[3] = {0.0F, 0.0F, 0.0F};
  float exponent = 0.0F;
  float prefactor = 0.0F;
};

// The two forms of the caller's Gaussians behind one view. Kind 10 scales
// the exponents here rather than in the caller's arrays, which are then
// left exactly as they were.
class GaussianSource {
 public:
  // Null exponents select the record form, so the untyped centres pointer is read as
  // gaussian_sphere records then and as pdb_atom_record otherwise. The arrays are borrowed and
  // must outlive the source.
  GaussianSource(void* centres, const float* exponents, const float* prefactors, float scale)
      : centres_(centres), exponents_(exponents), prefactors_(prefactors), scale_(scale) {}

  bool records() const { return exponents_ == nullptr; }

  GaussianTerm term(int i) const {
    GaussianTerm term;
    const auto index = static_cast<std::size_t>(i);
    if (records()) {
      const gaussian_sphere& sphere = static_cast<const gaussian_sphere*>(centres_)[index];
      for (int axis = 0; axis < 3; ++axis) term.centre[axis] = sphere.centre[axis];
      term.exponent = sphere.exponent;
      term.prefactor = sphere.prefactor;
    } else {
      const pdb_atom_record& atom = static_cast<const pdb_atom_record*>(centres_)[index];
      term.centre[0] = atom.x;
      term.centre[1] = atom.y;
      term.centre[2] = atom.z;
      term.exponent = exponents_[index];
      term.prefactor = prefactors_[index];
    }
    // Scaling here serves both forms and reaches the radius as well as the tables: with a scale of
    // 2 an exponent of 0.5 is used as 1.0 throughout. For kinds other than 10 the scale is 1.
    term.exponent *= scale_;
    return term;
  }

  // Record form only: the records carry their cut-off radii.
  void store_radius(int i, float radius) const {
    static_cast<gaussian_sphere*>(centres_)[static_cast<std::size_t>(i)].radius = radius;
  }
  // Meaningful only after run_map's radius loop has called store_radius for this record; before
  // that the slot holds whatever the caller left there.
  float stored_radius(int i) const {
    return static_cast<const gaussian_sphere*>(centres_)[static_cast<std::size_t>(i)].radius;
  }

 private:
  void* centres_;
  const float* exponents_;
  const float* prefactors_;
  float scale_;
};

// Tests the term after scaling, so an exponent that overflows through the scale is caught too.
bool finite_term(const GaussianTerm& term) {
  return std::isfinite(term.centre[0]) && std::isfinite(term.centre[1]) && std::isfinite(term.centre[2]) &&
         std::isfinite(term.exponent) && std::isfinite(term.prefactor);
}

// The checked arguments of one map call. The threshold is the real cut-off, never kind 10's
// exponent scale, and the grid is a copy of the descriptor whose values pointer still leads to the
// caller's array.
struct MapCall {
  int handle = 0;
  int count = 0;
  int kind = 0;
  float threshold = 0.0F;
  plain_grid grid;
  float* per_gaussian = nullptr;
};

// Gives the reason for a refusal, or nothing when the call may go on. An empty list passes even
// with null centres. Exponents without prefactors, or the reverse, must be refused because
// GaussianSource looks only at the exponents to choose the form and would then read the wrong
// records or a null array.
std::optional<const char*> call_fault(const MapCall& call, const void* centres, const float* exponents,
                                      const float* prefactors) {
  if (call.count < 0 || call.count > kMaxGridNodes) return "the Gaussian count is out of range";
  if (call.count > 0 && centres == nullptr) return "no Gaussians given";
  if ((exponents == nullptr) != (prefactors == nullptr)) return "exponents and prefactors must be given together";
  if (call.grid.values == nullptr) return "the grid has no values";
  if (!std::isfinite(call.grid.spacing) || call.grid.spacing <= 0.0F) return "the grid spacing is not positive";
  const bool needs_values = call.kind == kGaussianCharges || call.kind == kGaussianForces;
  if (needs_values && call.count > 0 && call.per_gaussian == nullptr) return "no per-Gaussian values given";
  return std::nullopt;
}

// The largest cut-off radius; nothing when a Gaussian is not finite or
// reaches more nodes than the work tables may hold.
std::optional<float> largest_radius(const GaussianSource& source, const MapCall& call) {
  // Starting from 0 gives an empty list a valid radius, from which run_map still gets a half-width
  // of 1.
  float largest = 0.0F;
  for (int i = 0; i < call.count; ++i) {
    const GaussianTerm term = source.term(i);
    if (!finite_term(term)) {
      refuse_grid_call(kRoutine, "a Gaussian is not finite");
      return std::nullopt;
    }
    const float radius = gaussian_width_from_ratio(term.prefactor, term.exponent, call.threshold);
    // Written as a negated comparison so that a radius that is not a number fails it and is
    // refused as well. The bound also keeps the later conversion to an integer half-width in
    // range.
    if (!(radius / call.grid.spacing <= static_cast<float>(kMaxGaussianReach))) {
      refuse_grid_call(kRoutine, "a Gaussian reaches too many nodes");
      return std::nullopt;
    }
    if (radius > largest) largest = radius;
  }
  return largest;
}

// True when the cube centre +- radius misses the grid on some axis.
bool cube_misses_grid(const GridShape& shape, const GaussianTerm& term, float radius) {
  for (int axis = 0; axis < 3; ++axis) {
    // Strict comparisons keep a cube that just touches a face. Skipping the others also means
    // nearest_node is only given centres within one radius of the grid on each axis, so its node
    // indices stay moderate.
    if (term.centre[axis] + radius < shape.low[axis] || term.centre[axis] - radius > shape.high[axis]) return true;
  }
  return false;
}

// What one Gaussian does at its nodes, for each kind.
class NodeEffects {
 public:
  // Keeps references to the call, shape and tables and a view of the roots, so all four must
  // outlive this object, as run_map's locals do.
  NodeEffects(const MapCall& call, const GridShape& shape, AxisTables& tables, std::span<const int> roots)
      : call_(call), shape_(shape), tables_(tables), roots_(roots) {
    // Nodes in one block, which is the distance from a map value to its x derivative, and again
    // from there to y and z.
    block_ = shape.count[0] * shape.count[1] * shape.count[2];
  }

  // Prepares the tables for one Gaussian and runs the kind's effect over its nodes. The steps
  // depend on each other: snapping clears the offset that the reach, tables and scale are computed
  // from, and fill only writes entries up to the span that set_reach has chosen.
  void apply(int i, const GaussianTerm& term, float radius) {
    GaussianPlacement placement = nearest_node(shape_, term.centre);
    std::array<std::int64_t, 3> base{};
    std::array<float, 3> weight{};
    if (call_.kind == kGaussianCharges) snap_to_node(placement, base, weight);
    set_reach(placement, radius, shape_.spacing, tables_.half_width(), roots_);
    tables_.fill(placement, term.exponent, shape_.spacing);
    const float* delta = placement.delta;
    const double squared = static_cast<double>(delta[0]) * delta[0] + static_cast<double>(delta[1]) * delta[1] +
                           static_cast<double>(delta[2]) * delta[2];
    const double h2 = static_cast<double>(shape_.spacing) * shape_.spacing;
    // The tables are 1 at the nearest node, so this factor carries the Gaussian's value there.
    // With prefactor 2, exponent 0.5, spacing 1 and an offset of 0.5 on x only, it is 2
    // exp(-0.125), about 1.765.
    scale_ = static_cast<float>(term.prefactor * std::exp(-static_cast<double>(term.exponent) * h2 * squared));
    switch (call_.kind) {
      case kGaussianSum:
        walk(placement, [&](std::int64_t n, float g, int, int, int) { values()[n] += g; });
        break;
      case kGaussianProduct:
        walk(placement, [&](std::int64_t n, float g, int, int, int) { values()[n] *= 1.0F - g; });
        break;
      case kGaussianSumDerivatives:
        walk(placement, [&](std::int64_t n, float g, int dx, int dy, int dz) { add_sum_derivatives(n, g, dx, dy, dz); });
        break;
      case kGaussianProductDerivatives:
        walk(placement,
             [&](std::int64_t n, float g, int dx, int dy, int dz) { add_product_derivatives(n, g, dx, dy, dz); });
        break;
      case kGaussianCharges: spread_charge(placement, base, weight, call_.per_gaussian[i]); break;
      case kGaussianForces: add_force(placement, call_.per_gaussian + 3 * static_cast<std::int64_t>(i)); break;
      default: break;
    }
  }

 private:
  float* values() const { return call_.grid.values; }

  template <class Effect>
  void walk(const GaussianPlacement& placement, Effect&& effect) {
    for_each_reached_node(shape_, placement, roots_, [&](std::int64_t n, int dx, int dy, int dz) {
      // The exponential splits into one factor per axis, so a node costs three look-ups instead of
      // an exponential. The offsets count nodes from the nearest one and can be negative.
      const float g = scale_ * tables_.value(0, dx) * tables_.value(1, dy) * tables_.value(2, dz);
      effect(n, g, dx, dy, dz);
    });
  }

  void add_sum_derivatives(std::int64_t n, float g, int dx, int dy, int dz) {
    values()[n] += g;
    // The table holds 2 alpha (c - x), so its product with g is the slope of g along the axis at
    // the node, negative on the far side of the centre.
    values()[n + block_] += g * tables_.derivative(0, dx);
    values()[n + 2 * block_] += g * tables_.derivative(1, dy);
    values()[n + 3 * block_] += g * tables_.derivative(2, dz);
  }

  // With P the product so far, d(1 - P(1 - g)) = (1 - g) dP' + g' P, g' = g f.
  void add_product_derivatives(std::int64_t n, float g, int dx, int dy, int dz) {
    // All three derivative updates need the product as it was before this Gaussian, so it is kept
    // here and the map value is replaced last.
    const float before = values()[n];
    const float keep = 1.0F - g;
    values()[n + block_] = keep * values()[n + block_] + g * before * tables_.derivative(0, dx);
    values()[n + 2 * block_] = keep * values()[n + 2 * block_] + g * before * tables_.derivative(1, dy);
    values()[n + 3 * block_] = keep * values()[n + 3 * block_] + g * before * tables_.derivative(2, dz);
    values()[n] = keep * before;
  }

  // The Gaussian is sampled centred on node N; each sample's share then goes
  // to the cell whose trilinear weights put it back at the true offset, which
  // keeps both the charge and its dipole.
  static void snap_to_node(GaussianPlacement& placement, std::array<std::int64_t, 3>& base,
                           std::array<float, 3>& weight) {
    for (int axis = 0; axis < 3; ++axis) {
      const float delta = placement.delta[axis];
      // With an offset of -0.25 the base is N-1 and the weight 0.75, so N-1 gets a quarter and N
      // three quarters, which averages to N-0.25. An offset of 0 gives base N-1 with weight 1,
      // which puts everything on N.
      base[static_cast<std::size_t>(axis)] = delta <= 0.0F ? placement.nearest[axis] - 1 : placement.nearest[axis];
      weight[static_cast<std::size_t>(axis)] = delta <= 0.0F ? delta + 1.0F : delta;
      placement.delta[axis] = 0.0F;
    }
  }

  // Shares that would land beyond the grid's faces are dropped: the grid
  // set-up keeps charges inside with margins, and no node outside is written.
  void spread_charge(const GaussianPlacement& placement, const std::array<std::int64_t, 3>& base,
                     const std::array<float, 3>& weight, float charge) {
    // The first walk only adds up the samples and the second divides by that sum, so the shares
    // add up to the charge whatever the prefactor. With charge 2, a sample of 0.5 and a total of
    // 4, the share is 0.25. A zero or non-finite total deposits nothing.
    double total = 0.0;
    walk(placement, [&](std::int64_t, float g, int, int, int) { total += g; });
    if (total == 0.0 || !std::isfinite(total)) return;
    const auto total_float = static_cast<float>(total);
    walk(placement, [&](std::int64_t, float g, int dx, int dy, int dz) {
      const float share = charge * g / total_float;
      const std::int64_t corner[3] = {base[0] + dx, base[1] + dy, base[2] + dz};
      deposit_trilinear(corner, weight, share);
    });
  }

  void deposit_trilinear(const std::int64_t corner[3], const std::array<float, 3>& weight, float share) {
    for (int oz = 0; oz < 2; ++oz) {
      const std::int64_t k = corner[2] + oz;
      // Each corner is tested on its own, since a cell based on N-1 can start one node below the
      // grid while its upper corners lie inside; those still receive their part.
      if (k < 0 || k >= shape_.count[2]) continue;
      const float wz = oz == 0 ? 1.0F - weight[2] : weight[2];
      for (int oy = 0; oy < 2; ++oy) {
        const std::int64_t j = corner[1] + oy;
        if (j < 0 || j >= shape_.count[1]) continue;
        const float wy = oy == 0 ? 1.0F - weight[1] : weight[1];
        for (int ox = 0; ox < 2; ++ox) {
          const std::int64_t node = corner[0] + ox;
          if (node < 0 || node >= shape_.count[0]) continue;
          const float wx = ox == 0 ? 1.0F - weight[0] : weight[0];
          values()[node + j * shape_.stride[1] + k * shape_.stride[2]] += share * wx * wy * wz;
        }
      }
    }
  }

  // Adds up value times the slope of g, which is minus the derivative of the sum of v g with
  // respect to the centre, hence a force. The sums run in double and are added to what the
  // accumulators already hold; the grid is only read.
  void add_force(const GaussianPlacement& placement, float* force) {
    double sum[3] = {0.0, 0.0, 0.0};
    walk(placement, [&](std::int64_t n, float g, int dx, int dy, int dz) {
      const float v = values()[n];
      if (v == 0.0F) return;
      sum[0] += v * g * tables_.derivative(0, dx);
      sum[1] += v * g * tables_.derivative(1, dy);
      sum[2] += v * g * tables_.derivative(2, dz);
    });
    for (int axis = 0; axis < 3; ++axis) force[axis] += static_cast<float>(sum[axis]);
  }

  const MapCall& call_;
  const GridShape& shape_;
  AxisTables& tables_;
  std::span<const int> roots_;
  std::int64_t block_ = 0;
  float scale_ = 0.0F;  // S = A exp(-alpha h^2 |delta|^2)
};

void fill_first_block(const plain_grid& grid, std::int64_t nodes, float value) {
  for (std::int64_t n = 0; n < nodes; ++n) grid.values[n] = value;
}
void complement_first_block(const plain_grid& grid, std::int64_t nodes) {
  for (std::int64_t n = 0; n < nodes; ++n) grid.values[n] = 1.0F - grid.values[n];
}

// Works in two passes over the Gaussians: the first validates and measures, the second applies.
// The tables are sized once for the largest radius and refilled for each Gaussian.
bool run_map(const MapCall& call, const GaussianSource& source, std::int64_t nodes) {
  const std::optional<float> largest = largest_radius(source, call);
  if (!largest) return false;
  // The rounding and the extra node leave room for the centre's offset from its nearest node: a
  // largest radius of 3.2 spacings gives 4, so 9 entries per axis.
  const int half_width = static_cast<int>(*largest / call.grid.spacing + 0.5F) + 1;

  // Left empty in the record form, where the records' own radius slots hold the radii.
  MapWorkArray<float> radii(call.handle, source.records() ? 0 : static_cast<std::size_t>(call.count), "g_rad");
  for (int i = 0; i < call.count; ++i) {
    const GaussianTerm term = source.term(i);
    const float radius = gaussian_width_from_ratio(term.prefactor, term.exponent, call.threshold);
    if (source.records()) {
      source.store_radius(i, radius);
    } else {
      radii[static_cast<std::size_t>(i)] = radius;
    }
  }

  const int root_top = half_width + 1;
  // Roots are looked up by squared distance, so the table runs from 0 to root_top squared
  // inclusive: a half-width of 4 gives root_top 5 and 26 entries.
  const auto root_count = static_cast<std::size_t>(root_top) * static_cast<std::size_t>(root_top) + 1;
  MapWorkArray<int> roots(call.handle, root_count, "isqrt");
  fill_isqrt_table({roots.data(), root_count}, root_top, 0);

  const bool derivatives = uses_derivative_factors(call.kind);
  const auto table_floats = static_cast<std::size_t>(2 * half_width + 1) * (derivatives ? 6 : 3);
  MapWorkArray<float> table_storage(call.handle, table_floats, "ex",
                                    derivatives ? kLocalDerivativeTableFloats : kLocalTableFloats);
  AxisTables tables({table_storage.data(), table_floats}, half_width, derivatives);

  const GridShape shape = grid_shape(call.grid);
  NodeEffects effects(call, shape, tables, {roots.data(), root_count});
  // Product kinds gather the product of 1 - g in the first block, which must start at 1, and turn
  // it round at the end: two Gaussians of 0.5 at a node give 1, 0.5, 0.25 and finally 0.75. The
  // sum and charge kinds add to the values already there, and derivative blocks are not reset for
  // either derivative kind.
  if (is_product_kind(call.kind)) fill_first_block(call.grid, nodes, 1.0F);
  for (int i = 0; i < call.count; ++i) {
    const GaussianTerm term = source.term(i);
    const float radius = source.records() ? source.stored_radius(i) : radii[static_cast<std::size_t>(i)];
    if (cube_misses_grid(shape, term, radius)) continue;
    effects.apply(i, term, radius);
  }
  if (is_product_kind(call.kind)) complement_first_block(call.grid, nodes);
  return true;
}

}  // namespace

// Sorts out the two meanings of threshold before anything is measured: for charges it becomes the
// source's exponent scale and the fixed cut-off takes its place. The progress message is printed
// ahead of the checks, so a refused call of a known kind prints it too.
bool gaussian_map(int handle, int count, void* centres, const float* exponents, const float* prefactors,
                  float threshold, int kind, plain_grid grid, float* per_gaussian) {
  const char* message = kind_message(kind);
  if (message == nullptr) return true;
  vq_printf(handle, "%s", message);

  const bool charges = kind == kGaussianCharges;
  if (!std::isfinite(threshold)) {
    refuse_grid_call(kRoutine, charges ? "the exponent scale is not finite" : "the threshold is not finite");
    return false;
  }
  MapCall call;
  call.handle = handle;
  call.count = count;
  call.kind = kind;
  call.threshold = charges ? kChargeThreshold : threshold;
  call.grid = grid;
  call.per_gaussian = per_gaussian;
  if (const auto fault = call_fault(call, centres, exponents, prefactors)) {
    refuse_grid_call(kRoutine, *fault);
    return false;
  }
  const std::optional<std::int64_t> nodes = checked_node_count(grid, kRoutine);
  if (!nodes) return false;
  const GaussianSource source(centres, exponents, prefactors, charges ? threshold : 1.0F);
  return run_map(call, source, *nodes);
}

}  // namespace vlt::toolkit

void grid_gaussian_map(int handle, int count, void* centres, const float* exponents, const float* prefactors,
                       float threshold, int kind, plain_grid grid, float* per_gaussian) {
  // The outcome is dropped here; a caller that must know about a refusal directly uses
  // gaussian_map.
  vlt::toolkit::gaussian_map(handle, count, centres, exponents, prefactors, threshold, kind, grid, per_gaussian);
}
