// The "full" Gaussian description: the atom Gaussians and every product of
// two or more of them whose volume exceeds the cut-off, found by a pruned
// search. Records carry their log-volume over the cut-off while searching and
// their reach^2 throughout: the squared distance beyond which no product with
// any atom Gaussian can exceed the cut-off. Products come from tables, not
// from exp or pow per candidate.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/kd_tree/kd_tree.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shape_atoms.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"
#include "toolkit/grids/gaussian_shapes/grids_state.h"

namespace {

using vlt::toolkit::GaussianShapeWork;
using vlt::toolkit::kGaussianTableSize;
using vlt::toolkit::ShapeAtoms;

constexpr float kShapePrefactor = 2.7F;
constexpr float kInversePi = 0.3183099F;

// The table terms of one exponent ratio x: the product's centre weight
// x / (x + 1), its log-prefactor relative to the record and the reach factor.
struct RatioTerms {
  float weight;
  float log_prefactor;
  float reach_factor;
};

// Tables hold the ratios up to that of six atoms of the largest exponent;
// higher products are rare and get the same terms computed exactly.
RatioTerms ratio_terms(const GaussianShapeWork& work, float x, float scale, float alpha_min) {
  const float position = x * scale;
  if (position >= 0.0F && position < static_cast<float>(kGaussianTableSize)) {
    const auto k = static_cast<std::size_t>(position);
    return {work.t1[k], work.t2[k], work.t3[k]};
  }
  const float f = x / (x + 1.0F);
  return {f, std::log(f * std::sqrt(f) * kShapePrefactor), (x + 1.0F) / (x * alpha_min)};
}

float volume_of(const GaussianShapeWork& work, float log_volume) {
  const float position = log_volume * work.t4_scale;
  if (std::isfinite(position) && position >= 0.0F && position < static_cast<float>(kGaussianTableSize))
    return work.t4[static_cast<std::size_t>(position)];
  return 0.1F * std::exp(log_volume);
}

// The staged test: stops at the first partial sum beyond the limit.
bool within(const float* a, const float* b, float limit, float& d2) {
  d2 = 0.0F;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = a[axis] - b[axis];
    d2 += d * d;
    if (d2 > limit) return false;
  }
  return true;
}

class HierarchySearch {
 public:
  HierarchySearch(GaussianShapeWork& work, int n, float h, float alpha_min)
      : work_(work), n_(n), h_(h), alpha_min_(alpha_min), budget_(work.record_capacity) {}

  int run() {
    for (int v = 0; v < n_; ++v) add_atom(v);
    return next_ - 1;
  }

 private:
  // Every append checks its room: a dense molecule makes many products.
  gaussian_sphere& append() {
    if (next_ >= budget_) {
      budget_ *= 2;
      reserve_gaussian_records(budget_);
    }
    return work_.records[next_++];
  }

  void add_atom(int v) {
    const float* c = work_.coordinates + 3 * v;
    const float alpha = work_.exponents[v];
    const float big_h = (alpha + alpha_min_) / alpha;
    gaussian_sphere& own = append();
    std::copy(c, c + 3, own.centre);
    own.exponent = alpha;
    own.order = 0;
    own.prefactor = kShapePrefactor;
    own.volume = std::log(kShapePrefactor * kPiThreeHalves / std::pow(alpha, 1.5F)) - work_.log_volume_cutoff;
    own.radius = (big_h / alpha_min_) * (own.volume - std::log(std::pow(big_h, 1.5F) / kShapePrefactor));
    const int own_index = next_ - 1;
    work_.first_record[v] = own_index;
    work_.first_record[v + 1] = next_;
    const float own_reach = own.radius;
    for (const int candidate : candidates(v, c, own_reach)) try_atom(candidate, v, own_index);
    work_.first_record[v + 1] = next_;
  }

  std::vector<int> candidates(int v, const float* c, float reach2) {
    std::vector<int> found;
    if (n_ > vlt::toolkit::kGaussianTreeThreshold) {
      const int hits = kd_tree_query(c, std::sqrt(std::max(reach2, 0.0F)), &work_.tree, v);
      found.assign(work_.tree.result_indices, work_.tree.result_indices + hits);
    } else {
      found.resize(static_cast<std::size_t>(v));
      for (int j = 0; j < v; ++j) found[static_cast<std::size_t>(j)] = j;
    }
    return found;
  }

  void try_atom(int atom, int v, int own_index) {
    const int first = work_.first_record[atom];
    const int last = work_.first_record[atom + 1];
    float d2 = 0.0F;
    if (!within(work_.records[first].centre, work_.coordinates + 3 * v, work_.records[first].radius, d2)) return;
    // Records of the current atom start at own_index, beyond last: products
    // made in this pass are never combined again within it.
    for (int j = first; j < last && j < own_index; ++j) try_record(j, v);
  }

  void try_record(int j, int v) {
    const float* c = work_.coordinates + 3 * v;
    const float alpha = work_.exponents[v];
    const gaussian_sphere rj = work_.records[j];
    float d2 = 0.0F;
    if (!within(rj.centre, c, rj.radius, d2)) return;
    const RatioTerms terms = ratio_terms(work_, rj.exponent / alpha, h_, alpha_min_);
    const float log_volume = rj.volume + terms.log_prefactor - d2 * alpha * terms.weight;
    if (!(log_volume > 0.0F)) return;
    const float exponent = alpha + rj.exponent;
    const RatioTerms reach = ratio_terms(work_, exponent / alpha_min_, h_, alpha_min_);
    gaussian_sphere& product = append();
    for (int axis = 0; axis < 3; ++axis) product.centre[axis] = c[axis] + terms.weight * (rj.centre[axis] - c[axis]);
    product.exponent = exponent;
    product.order = rj.order + 1;
    product.prefactor = 0.0F;
    product.volume = log_volume;
    product.radius = (log_volume + reach.log_prefactor) * reach.reach_factor;
  }

  GaussianShapeWork& work_;
  int n_;
  float h_;
  float alpha_min_;
  int budget_;
  int next_ = 1;  // record 0 is never used
};

// Moves the atoms that take part to the front of the work buffers.
int gather_atoms(const ShapeAtoms& atoms, bool drop, GaussianShapeWork& work) {
  int n = 0;
  for (int i = 0; i < atoms.count; ++i) {
    if (!shape_atom_qualifies(atoms, i, drop)) continue;
    const auto at = static_cast<std::size_t>(i);
    std::copy_n(atoms.coordinates.begin() + static_cast<std::ptrdiff_t>(3 * at), 3, work.coordinates + 3 * n);
    work.radii[n] = atoms.radii[at];
    work.prefactors[n] = kShapePrefactor;
    ++n;
  }
  return n;
}

float exponent_for_radius(float radius) {
  float exponent = 0.0F;
  gaussian_prefactors(&kShapePrefactor, &radius, &exponent, 1);
  return exponent;
}

// Log-volumes become signed volumes (odd orders subtracted) with prefactors.
void finish_records(GaussianShapeWork& work, int t) {
  for (int i = 1; i <= t; ++i) {
    gaussian_sphere& g = work.records[i];
    const float volume = volume_of(work, g.volume);
    g.volume = (g.order & 1) != 0 ? -volume : volume;
    g.prefactor = std::pow(g.exponent * kInversePi, 1.5F) * volume;
  }
}

double seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) * 1e-6;
}

}  // namespace

int make_gaussian_hierarchy(int molecule, int drop_hydrogens, gaussian_sphere** records, int* count) {
  const double start = seconds_now();
  const bool drop = drop_hydrogens != 0;
  ShapeAtoms atoms;
  if (records == nullptr || count == nullptr || read_shape_atoms(molecule, drop, false, atoms) != 1) return 0;
  size_gaussian_buffers(atoms.count);
  GaussianShapeWork& work = vlt::toolkit::grids_state().shape_work;
  // Atoms of radius 0 have no volume and no finite exponent: they are left out.
  const int n = gather_atoms(atoms, drop, work);
  if (n == 0) return 0;
  reserve_gaussian_records(20 * n);
  const auto [r_min, r_max] = std::minmax_element(work.radii, work.radii + n);
  const float alpha_max = exponent_for_radius(*r_min);
  float alpha_min = exponent_for_radius(*r_max);
  const float m = 6.0F * alpha_max / alpha_min;
  const float h = 1000.0F / m;
  if (*r_min != work.table_r_min || *r_max != work.table_r_max) {
    work.table_r_min = *r_min;
    work.table_r_max = *r_max;
    fill_gaussian_tables(alpha_min, *r_max, h);
  }
  gaussian_prefactors(work.prefactors, work.radii, work.exponents, n);
  if (n > vlt::toolkit::kGaussianTreeThreshold) {
    kd_tree_reset(&work.tree);
    kd_tree_insert(work.coordinates, 0, n, &work.tree);
  }
  alpha_min = *std::min_element(work.exponents, work.exponents + n);
  const int t = HierarchySearch(work, n, h, alpha_min).run();
  finish_records(work, t);
  auto* out = static_cast<gaussian_sphere*>(
      malloc_Z_array(molecule, t, static_cast<int>(sizeof(gaussian_sphere)), "gspheres", *records));
  if (out == nullptr) return 0;
  std::copy(work.records + 1, work.records + 1 + t, out);
  *records = out;
  *count = t;
  std::printf("time taken for full map= %g seconds\n", seconds_now() - start);
  std::fflush(stdout);
  return 1;
}
