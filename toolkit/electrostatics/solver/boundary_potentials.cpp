// Face potentials of the finest grid from the charges, either every charge
// or the one or two pseudo-charges at the centres of each sign.

#include "toolkit/electrostatics/solver/boundary_potentials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/foundation/parallel/parallel_loops.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

using vlt::toolkit::kCoulombFactor;
using vlt::toolkit::kDebyeConstant;

struct FaceGeometry {
  float low[3] = {0.0F, 0.0F, 0.0F};
  float high[3] = {0.0F, 0.0F, 0.0F};
  float spacing = 0.0F;
  std::ptrdiff_t n[3] = {0, 0, 0};
};

// The charges as one face sees them: positions nudged for that face (see
// position_for_face) and the bias that only the top z face adds to r^2.
struct FaceCharges {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> z;
  double bias = 0.0;
};

// What every face shares: per charge q * 560.737 / eps, and the screening
// -sqrt(I) / 3.047 (0 without salt).
struct ChargeStrengths {
  std::vector<double> strength;
  double screening = 0.0;
  bool screened = false;
};

// The charge's position for one face: moved 0.1 spacing into the grid when it
// lies exactly in the face's plane, so that r is never 0.
void position_for_face(const FaceGeometry& geometry, const float position[3], int axis, bool high, float out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = position[a];
  const float shift = 0.1F * geometry.spacing;
  if (!high && out[axis] == geometry.low[axis]) out[axis] += shift;
  if (high && out[axis] == geometry.high[axis]) out[axis] -= shift;
}

// One run of face nodes along an axis, all on the same face.
struct FaceRow {
  int face = 0;                       // index into the faces' charge sets
  std::ptrdiff_t start[3] = {0, 0, 0};  // (i, j, k) of its first node
  int axis = 0;                       // the axis it runs along
  std::ptrdiff_t length = 0;
};

// The faces in the order each node was first given its charges: the two z
// faces whole; the two y faces without their z edges; the two x faces
// without any edge: every face node once. A one-node axis has one face.
// Face f is axis 2 - f / 2, high when f is odd.
std::vector<FaceRow> face_rows(const FaceGeometry& geometry) {
  const std::ptrdiff_t nx = geometry.n[0];
  const std::ptrdiff_t ny = geometry.n[1];
  const std::ptrdiff_t nz = geometry.n[2];
  std::vector<FaceRow> rows;
  for (const bool high : {false, true}) {
    if (high && nz == 1) break;
    const std::ptrdiff_t k = high ? nz - 1 : 0;
    for (std::ptrdiff_t j = 0; j < ny; ++j) rows.push_back({high ? 1 : 0, {0, j, k}, 0, nx});
  }
  for (const bool high : {false, true}) {
    if (high && ny == 1) break;
    const std::ptrdiff_t j = high ? ny - 1 : 0;
    for (std::ptrdiff_t k = 1; k <= nz - 2; ++k) rows.push_back({high ? 3 : 2, {0, j, k}, 0, nx});
  }
  for (const bool high : {false, true}) {
    if (high && nx == 1) break;
    const std::ptrdiff_t i = high ? nx - 1 : 0;
    for (std::ptrdiff_t k = 1; k <= nz - 2 && ny > 2; ++k) rows.push_back({high ? 5 : 4, {i, 1, k}, 1, ny - 2});
  }
  return rows;
}

// The charges' positions for each of the six faces.
std::array<FaceCharges, 6> face_charges(const FaceGeometry& geometry, std::span<const std::array<float, 3>> positions) {
  std::array<FaceCharges, 6> faces;
  for (int f = 0; f < 6; ++f) {
    FaceCharges& face = faces[static_cast<std::size_t>(f)];
    face.bias = f == 1 ? 1e-7 : 0.0;
    for (const std::array<float, 3>& position : positions) {
      float at[3];
      position_for_face(geometry, position.data(), 2 - f / 2, (f & 1) != 0, at);
      face.x.push_back(at[0]);
      face.y.push_back(at[1]);
      face.z.push_back(at[2]);
    }
  }
  return faces;
}

// Nodes summed side by side: each node's sum is a chain of dependent
// additions, and several chains at once keep the divider busy.
constexpr int kLanes = 4;

#if defined(__SSE2__)
// The unscreened sum two nodes to a register: the same IEEE operations in
// the same order as the scalar loop below, so the same bits.
void add_unscreened_at_nodes(std::array<float, kLanes>& values,
                             const std::array<std::array<double, 3>, kLanes>& nodes, const FaceCharges& face,
                             const ChargeStrengths& charges) {
  static_assert(kLanes % 2 == 0);
  const std::size_t count = charges.strength.size();
  const __m128d bias = _mm_set1_pd(face.bias);
  for (std::size_t pair = 0; pair < kLanes; pair += 2) {
    const std::array<double, 3>& a = nodes[pair];
    const std::array<double, 3>& b = nodes[pair + 1];
    const __m128d node_x = _mm_set_pd(b[0], a[0]);
    const __m128d node_y = _mm_set_pd(b[1], a[1]);
    const __m128d node_z = _mm_set_pd(b[2], a[2]);
    __m128d sum = _mm_set_pd(values[pair + 1], values[pair]);
    for (std::size_t c = 0; c < count; ++c) {
      const __m128d dx = _mm_sub_pd(node_x, _mm_set1_pd(face.x[c]));
      const __m128d dy = _mm_sub_pd(node_y, _mm_set1_pd(face.y[c]));
      const __m128d dz = _mm_sub_pd(node_z, _mm_set1_pd(face.z[c]));
      const __m128d squared =
          _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)), bias);
      const __m128d potential = _mm_div_pd(_mm_set1_pd(charges.strength[c]), _mm_sqrt_pd(squared));
      sum = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(sum, potential)));  // float after every charge
    }
    alignas(16) double out[2];
    _mm_store_pd(out, sum);
    values[pair] = static_cast<float>(out[0]);
    values[pair + 1] = static_cast<float>(out[1]);
  }
}
#endif

// Adds every charge's potential, in charge order, to each of kLanes nodes,
// rounding to float after each charge.
template <bool Screened>
void add_charges_at_nodes(std::array<float, kLanes>& values, const std::array<std::array<double, 3>, kLanes>& nodes,
                          const FaceCharges& face, const ChargeStrengths& charges) {
  const std::size_t count = charges.strength.size();
  const double* x = face.x.data();
  const double* y = face.y.data();
  const double* z = face.z.data();
  const double* strength = charges.strength.data();
  const double bias = face.bias;
  for (std::size_t c = 0; c < count; ++c) {
    for (int l = 0; l < kLanes; ++l) {
      const std::array<double, 3>& node = nodes[static_cast<std::size_t>(l)];
      const double dx = node[0] - x[c];
      const double dy = node[1] - y[c];
      const double dz = node[2] - z[c];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz + bias);
      double potential = strength[c] / r;
      if constexpr (Screened) potential *= std::exp(charges.screening * r);
      float& value = values[static_cast<std::size_t>(l)];
      value = static_cast<float>(value + potential);
    }
  }
}

// Node coordinates per axis, as the float sums low + i * spacing.
std::array<std::vector<double>, 3> node_coordinates(const FaceGeometry& geometry) {
  std::array<std::vector<double>, 3> coordinates;
  for (int axis = 0; axis < 3; ++axis)
    for (std::ptrdiff_t i = 0; i < geometry.n[axis]; ++i)
      coordinates[static_cast<std::size_t>(axis)].push_back(
          static_cast<double>(geometry.low[axis] + static_cast<float>(i) * geometry.spacing));
  return coordinates;
}

// What the rows of every task read: the charges per face and the node
// coordinates per axis; each row writes only its own nodes.
struct FaceSums {
  const plain_grid& grid;
  std::array<FaceCharges, 6> faces;
  std::array<std::vector<double>, 3> coordinates;
  const ChargeStrengths& charges;
  std::ptrdiff_t nx = 0;
  std::ptrdiff_t plane = 0;

  void add_to_nodes(std::array<float, kLanes>& values, const std::array<std::array<double, 3>, kLanes>& nodes,
                    const FaceCharges& face) const {
    if (charges.screened) {
      add_charges_at_nodes<true>(values, nodes, face, charges);
      return;
    }
#if defined(__SSE2__)
    add_unscreened_at_nodes(values, nodes, face, charges);
#else
    add_charges_at_nodes<false>(values, nodes, face, charges);
#endif
  }

  void add_to_row(const FaceRow& row) const {
    const FaceCharges& face = faces[static_cast<std::size_t>(row.face)];
    for (std::ptrdiff_t step = 0; step < row.length; step += kLanes) {
      // A short last group repeats its last node and keeps one result.
      const std::ptrdiff_t lanes = std::min<std::ptrdiff_t>(kLanes, row.length - step);
      std::array<std::array<double, 3>, kLanes> nodes{};
      std::array<float, kLanes> values{};
      std::array<std::ptrdiff_t, kLanes> index{};
      for (std::size_t l = 0; l < kLanes; ++l) {
        std::ptrdiff_t at[3] = {row.start[0], row.start[1], row.start[2]};
        at[row.axis] += step + std::min(static_cast<std::ptrdiff_t>(l), lanes - 1);
        for (std::size_t axis = 0; axis < 3; ++axis)
          nodes[l][axis] = coordinates[axis][static_cast<std::size_t>(at[axis])];
        index[l] = at[0] + nx * at[1] + plane * at[2];
        values[l] = grid.values[index[l]];
      }
      add_to_nodes(values, nodes, face);
      for (std::size_t l = 0; l < static_cast<std::size_t>(lanes); ++l) grid.values[index[l]] = values[l];
    }
  }
};

// About this many node-charge pairs make a task worth handing to a thread.
constexpr std::ptrdiff_t kPairsPerTask = std::ptrdiff_t{1} << 20;

// Every node sums its charges alone, so any cut of the rows into tasks
// gives each node its bits; this one depends on the grid and the count.
void add_charges_to_faces(const plain_grid& grid, const FaceGeometry& geometry,
                          std::span<const std::array<float, 3>> positions, const ChargeStrengths& charges) {
  const std::vector<FaceRow> rows = face_rows(geometry);
  if (rows.empty()) return;
  const FaceSums sums{grid,    face_charges(geometry, positions), node_coordinates(geometry), charges,
                      geometry.n[0], geometry.n[0] * geometry.n[1]};
  const auto pairs_per_row =
      std::max<std::ptrdiff_t>(1, geometry.n[0] * static_cast<std::ptrdiff_t>(charges.strength.size()));
  const std::ptrdiff_t rows_per_task = std::max<std::ptrdiff_t>(1, kPairsPerTask / pairs_per_row);
  const auto row_count = static_cast<std::ptrdiff_t>(rows.size());
  const std::ptrdiff_t tasks = (row_count + rows_per_task - 1) / rows_per_task;
  vlt::toolkit::toolkit_parallel_for(static_cast<int>(tasks), [&](int task) {
    const std::ptrdiff_t first = rows_per_task * task;
    const std::ptrdiff_t end = std::min(row_count, first + rows_per_task);
    for (std::ptrdiff_t r = first; r < end; ++r) sums.add_to_row(rows[static_cast<std::size_t>(r)]);
  });
}

FaceGeometry face_geometry(const plain_grid& grid) {
  FaceGeometry geometry;
  geometry.spacing = grid.spacing;
  const std::int32_t counts[3] = {grid.nx, grid.ny, grid.nz};
  for (int axis = 0; axis < 3; ++axis) {
    geometry.low[axis] = vlt::toolkit::grid_low_corner(grid, axis);
    geometry.high[axis] = vlt::toolkit::grid_high_corner(grid, axis);
    geometry.n[axis] = counts[axis];
  }
  return geometry;
}

// Sums of one sign: charge, charge-weighted position and count.
struct SignSums {
  float charge = 0.0F;
  float moment[3] = {0.0F, 0.0F, 0.0F};
  int count = 0;

  void add(const pdb_atom_record& atom, float q) {
    charge += q;
    moment[0] += q * atom.x;
    moment[1] += q * atom.y;
    moment[2] += q * atom.z;
    ++count;
  }

  [[nodiscard]] pdb_atom_record centre() const {
    pdb_atom_record record{};
    const float inverse = 1.0F / charge;
    record.x = moment[0] * inverse;
    record.y = moment[1] * inverse;
    record.z = moment[2] * inverse;
    return record;
  }
};

int octant_of(const pdb_atom_record& atom, const plain_grid& grid) {
  return 1 + (atom.x > grid.centre[0] ? 1 : 0) + (atom.y > grid.centre[1] ? 2 : 0) + (atom.z > grid.centre[2] ? 4 : 0);
}

}  // namespace

void set_boundary_potentials(const pdb_atom_record* atoms, int count, const float* charges, float dielectric,
                             float ionic_strength, plain_grid grid) {
  if (dielectric == 0.0F) {
    vq_printf(0, "Can not have a dielectric of Zero. Forced return!\n");
    return;
  }
  if (grid.spacing == 0.0F) {
    vq_printf(0, "Can not have a grid of zero spacing. Forced return!\n");
    return;
  }
  if (atoms == nullptr || charges == nullptr || count <= 0 || grid.values == nullptr) return;
  if (grid.nx <= 0 || grid.ny <= 0 || grid.nz <= 0) return;
  const FaceGeometry geometry = face_geometry(grid);
  const float scale = kCoulombFactor / dielectric;
  const bool screened = ionic_strength > 0.0F;
  const float screening = screened ? -std::sqrt(ionic_strength) / kDebyeConstant : 0.0F;
  std::vector<std::array<float, 3>> positions;
  ChargeStrengths strengths;
  strengths.screening = screening;
  strengths.screened = screened;
  for (int a = 0; a < count; ++a) {
    if (charges[a] == 0.0F) continue;
    positions.push_back({atoms[a].x, atoms[a].y, atoms[a].z});
    strengths.strength.push_back(charges[a] * scale);
  }
  if (positions.empty()) return;
  add_charges_to_faces(grid, geometry, positions, strengths);
}

void charge_centres(const pdb_atom_record* atoms, const float* charges, int count, float dielectric,
                    float ionic_strength, plain_grid grid, int octant) {
  if (atoms == nullptr || charges == nullptr) return;
  SignSums positive;
  SignSums negative;
  for (int a = 0; a < count; ++a) {
    const float q = charges[a];
    if (octant != 0 && (q == 0.0F || octant_of(atoms[a], grid) != octant)) continue;
    if (q > 0.0F) positive.add(atoms[a], q);
    if (q < 0.0F) negative.add(atoms[a], q);
  }
  if (positive.charge == 0.0F && negative.charge == 0.0F) return;
  pdb_atom_record centres[2];
  float pseudo[2];
  int used = 0;
  if (positive.charge == 0.0F) {
    centres[0] = negative.centre();
    pseudo[0] = negative.charge;
    used = 1;
    vq_printf(0, "negative center, net charge, # of= %f %f %f, %f, %d\n", centres[0].x, centres[0].y, centres[0].z,
              negative.charge, negative.count);
  } else if (negative.charge == 0.0F) {
    centres[0] = positive.centre();
    pseudo[0] = positive.charge;
    used = 1;
    vq_printf(0, "positive center, net charge, # of= %f %f %f, %f, %d\n", centres[0].x, centres[0].y, centres[0].z,
              positive.charge, positive.count);
  } else {
    centres[0] = positive.centre();
    centres[1] = negative.centre();
    pseudo[0] = positive.charge;
    pseudo[1] = negative.charge;
    used = 2;
  }
  set_boundary_potentials(centres, used, pseudo, dielectric, ionic_strength, grid);
}
