// Binding scores of a Qscore pair from the stored surfaces and grids: which
// surface points each partner buries in the complex, the desolvation
// energies that follow and the Coulomb interaction energy.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/interpolation/grid_interpolation.h"

namespace tk = vlt::toolkit;

namespace {

constexpr float kBoxWidening = 2.8F;

struct box3 {
  float low[3];
  float high[3];
};

// The node of a point on a pair grid, or none when the point lies off it.
std::optional<std::int64_t> node_of(const plain_grid& grid, const float* point) {
  const std::int32_t n[3] = {grid.nx, grid.ny, grid.nz};
  std::int64_t node[3] = {0, 0, 0};
  if (grid.spacing <= 0.0F) return std::nullopt;
  for (int axis = 0; axis < 3; ++axis) {
    const float span = static_cast<float>(n[axis] - 1) * grid.spacing;
    const float g = point[axis] - (grid.centre[axis] - span / 2.0F);
    if (n[axis] < 1 || !(g >= 0.0F && g <= span)) return std::nullopt;
    node[axis] = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(g / grid.spacing + 0.5F)), n[axis] - 1);
  }
  return node[0] + std::int64_t{grid.nx} * (node[1] + std::int64_t{grid.ny} * node[2]);
}

// A point is covered when it lies on the grid and the mask there is set.
bool masked(tk::qscore_grid_copy& grid, const float* point) {
  if (grid.integers.empty()) return false;
  const auto node = node_of(grid.geometry, point);
  return node && grid.integers[static_cast<std::size_t>(*node)] != 0;
}

bool inside(const box3& box, const float* point) {
  for (int axis = 0; axis < 3; ++axis)
    if (point[axis] < box.low[axis] || point[axis] > box.high[axis]) return false;
  return true;
}

box3 ligand_box(const tk::qscore_molecule& ligand) {
  box3 box{};
  for (int axis = 0; axis < 3; ++axis) {
    box.low[axis] = std::numeric_limits<float>::max();
    box.high[axis] = std::numeric_limits<float>::lowest();
  }
  for (std::size_t i = 0; i < ligand.atoms.size(); ++i) {
    const float centre[3] = {ligand.atoms[i].x, ligand.atoms[i].y, ligand.atoms[i].z};
    for (int axis = 0; axis < 3; ++axis) {
      box.low[axis] = std::min(box.low[axis], centre[axis] - ligand.radii[i]);
      box.high[axis] = std::max(box.high[axis], centre[axis] + ligand.radii[i]);
    }
  }
  std::printf("xmax/min %f %f\n", static_cast<double>(box.low[0]), static_cast<double>(box.high[0]));
  std::printf("ymax/min %f %f\n", static_cast<double>(box.low[1]), static_cast<double>(box.high[1]));
  std::printf("zmax/min %f %f\n", static_cast<double>(box.low[2]), static_cast<double>(box.high[2]));
  for (int axis = 0; axis < 3; ++axis) {
    box.low[axis] -= kBoxWidening;
    box.high[axis] += kBoxWidening;
  }
  return box;
}

// The accessible point a molecular point belongs to, or none for an index
// outside the molecule's accessible points (a file's index is not trusted).
std::optional<std::size_t> owner_of(const tk::qscore_molecule& m, std::size_t point) {
  const std::int32_t k = m.accessible_index[point];
  if (k < 0 || k >= m.accessible_count) return std::nullopt;
  return static_cast<std::size_t>(k);
}

// Ligand points are exposed (1) unless the protein's accessible region
// covers their accessible point; the first point of an accessible point
// decides for all that share it.
void ligand_burial(tk::qscore_pair& pair, const tk::qscore_molecule& ligand) {
  pair.ligand_accessible_marks.assign(static_cast<std::size_t>(ligand.accessible_count), 0);
  pair.ligand_point_exposure.assign(static_cast<std::size_t>(ligand.molecular_count), 1);
  for (std::size_t i = 0; i < pair.ligand_point_exposure.size(); ++i) {
    const auto k = owner_of(ligand, i);
    if (!k) continue;
    std::int32_t& mark = pair.ligand_accessible_marks[*k];
    if (mark == 0) {
      mark = -1;
      if (masked(pair.protein_accessible, &ligand.accessible_points[3 * *k])) mark = 1;
    }
    pair.ligand_point_exposure[i] = mark > 0 ? 0 : 1;
  }
}

// Protein points are buried (1) when their accessible point lies in the
// widened ligand box and the ligand's accessible region covers it.
void protein_burial(tk::qscore_pair& pair, const tk::qscore_molecule& protein, const box3& box) {
  pair.protein_accessible_marks.assign(static_cast<std::size_t>(protein.accessible_count), 0);
  pair.protein_point_burial.assign(static_cast<std::size_t>(protein.molecular_count), 0);
  int in_box = 0;
  for (std::size_t i = 0; i < pair.protein_point_burial.size(); ++i) {
    const auto k = owner_of(protein, i);
    if (!k) continue;
    std::int32_t& mark = pair.protein_accessible_marks[*k];
    if (mark == 0) {
      mark = -1;
      const float* point = &protein.accessible_points[3 * *k];
      if (inside(box, point)) {
        ++in_box;
        if (masked(pair.ligand_accessible, point)) mark = 1;
      }
    }
    pair.protein_point_burial[i] = mark > 0 ? 1 : 0;
  }
  std::printf("%d out of %d\n", in_box, protein.molecular_count);
}

// The grid's potential at the points; 0 where the grid has no values or
// the point lies off it.
void potentials_at(tk::qscore_pair& pair, tk::qscore_grid_copy& grid, const void* points, int count, int kind) {
  std::fill(pair.work_values.begin(), pair.work_values.end(), 0.0F);
  if (count > 0 && !grid.values.empty())
    grid_interpolate_at_points(points, count, pair.work_values.data(), grid.view(), kind);
}

struct surface_sums {
  double total = 0.0;
  double buried = 0.0;
  int buried_count = 0;
};

surface_sums sum_energies(const tk::qscore_molecule& m, const std::vector<std::int32_t>& buried_flags, int buried) {
  surface_sums sums;
  for (std::size_t i = 0; i < m.surface_energies.size(); ++i) {
    sums.total += m.surface_energies[i];
    if (buried_flags[i] != buried) continue;
    sums.buried += m.surface_energies[i];
    ++sums.buried_count;
  }
  return sums;
}

double ligand_terms(tk::qscore_pair& pair, const tk::qscore_molecule& ligand) {
  const surface_sums sums = sum_energies(ligand, pair.ligand_point_exposure, 0);
  potentials_at(pair, pair.protein_uniform, ligand.molecular_points.data(), ligand.molecular_count,
                kInterpolateFloatsLinear);
  std::printf("%d ligand points buried of %d\n", sums.buried_count, ligand.molecular_count);
  std::printf("total energy is %f, buried is %f\n", sums.total, sums.buried);
  double adjust = 0.0;
  for (std::size_t i = 0; i < pair.ligand_point_exposure.size(); ++i)
    if (pair.ligand_point_exposure[i] == 1)
      adjust += 0.5 * pair.work_values[i] * ligand.surface_charges[i];
  std::printf("ligand adjust is %f\n", -adjust);
  std::printf("ligand desolvation energy is %f\n", sums.buried - adjust);
  return sums.buried - adjust;
}

double charge_sum(const tk::qscore_pair& pair, const tk::qscore_molecule& ligand) {
  double sum = 0.0;
  for (std::size_t i = 0; i < ligand.charges.size(); ++i) sum += 0.5 * pair.work_values[i] * ligand.charges[i];
  return sum;
}

}  // namespace

int qscore_pair_score(int pair_index) {
  tk::qscore_pair* pair = tk::find_qscore_pair(pair_index);
  if (pair == nullptr) return 0;
  const tk::qscore_molecule* protein = tk::find_qscore_molecule(pair->protein);
  const tk::qscore_molecule* ligand = tk::find_qscore_molecule(pair->ligand);
  if (protein == nullptr || ligand == nullptr) return 0;
  // The ligand box starts from the first atom: a ligand without one has none.
  if (ligand->atom_count == 0) {
    error_printf("qscore_pair_score: the ligand of pair %d has no atoms\n", pair_index);
    return 0;
  }
  // The molecules may have changed since they were bound.
  pair->work_values.resize(static_cast<std::size_t>(std::max(
      {protein->molecular_count, protein->atom_count, ligand->molecular_count, ligand->atom_count, 1})));
  const box3 box = ligand_box(*ligand);
  ligand_burial(*pair, *ligand);
  protein_burial(*pair, *protein, box);
  ligand_terms(*pair, *ligand);
  const surface_sums protein_sums = sum_energies(*protein, pair->protein_point_burial, 1);
  std::printf("%d protein points buried of %d\n", protein_sums.buried_count, protein->molecular_count);
  std::printf("total energy is %f, buried is %f\n", protein_sums.total, protein_sums.buried);

  potentials_at(*pair, pair->protein_uniform, ligand->atoms.data(), ligand->atom_count, kInterpolateAtomsLinear);
  const double s = -charge_sum(*pair, *ligand);
  potentials_at(*pair, pair->protein_water, ligand->atoms.data(), ligand->atom_count, kInterpolateAtomsLinear);
  double b = s + charge_sum(*pair, *ligand);

  potentials_at(*pair, pair->ligand_uniform, protein->molecular_points.data(), protein->molecular_count,
                kInterpolateFloatsLinear);
  for (std::size_t i = 0; i < pair->protein_point_burial.size(); ++i) {
    if (pair->protein_point_burial[i] != 1) continue;
    const float work = pair->work_values[i];
    b -= 0.5 * work * protein->surface_charges[i];
    if (work == 0.0F)
      std::printf("pot %d is %f %f\n", static_cast<int>(i), static_cast<double>(work),
                  static_cast<double>(protein->surface_charges[i]));
    if (std::fabs(work) > 1000.0F)
      std::printf("%f %f %f\n", static_cast<double>(protein->molecular_points[3 * i]),
                  static_cast<double>(protein->molecular_points[3 * i + 1]),
                  static_cast<double>(protein->molecular_points[3 * i + 2]));
  }
  std::printf("protein adjust is %f\n", -b);
  std::printf("protein desolvation energy is %f\n", protein_sums.buried - b);
  std::printf("coulomb interaction energy is %f\n", -2.0 * s);
  return 1;
}
