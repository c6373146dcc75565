// Face potentials of the finest grid from the charges, either every charge
// or the one or two pseudo-charges at the centres of each sign.

#include "toolkit/electrostatics/boundary_potentials.h"

#include <cmath>
#include <cstddef>

#include "toolkit/electrostatics/solver_level_records.h"
#include "toolkit/foundation/printer.h"

namespace {

using vlt::toolkit::kCoulombFactor;
using vlt::toolkit::kDebyeConstant;

// Taken once per call from the grid and reused for each charge. The low and high corners are the
// coordinates of the outermost node planes, and the node counts are held as ptrdiff_t so that the
// index products in add_at_node are formed in a wide type.
struct FaceGeometry {
  float low[3] = {0.0F, 0.0F, 0.0F};
  float high[3] = {0.0F, 0.0F, 0.0F};
  float spacing = 0.0F;
  std::ptrdiff_t n[3] = {0, 0, 0};
};

// One charge seen from the faces: its strength and screening.
struct Charge {
  float position[3] = {0.0F, 0.0F, 0.0F};
  double strength = 0.0;   // q * 560.737 / eps
  double screening = 0.0;  // -sqrt(I) / 3.047, 0 without salt
  bool screened = false;
};

// Adds the charge's potential at node (i, j, k); r^2 is raised by bias
// (only on the top z face) before the root.
void add_at_node(const plain_grid& grid, const FaceGeometry& geometry, const Charge& charge, const float position[3],
                 std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k, double bias) {
  // The node coordinate is formed in float and widened only for the subtraction, so it rounds just
  // as a float grid coordinate would.
  const double dx = static_cast<double>(geometry.low[0] + static_cast<float>(i) * geometry.spacing) - position[0];
  const double dy = static_cast<double>(geometry.low[1] + static_cast<float>(j) * geometry.spacing) - position[1];
  const double dz = static_cast<double>(geometry.low[2] + static_cast<float>(k) * geometry.spacing) - position[2];
  // With a bias of 1e-7, a distance of zero would still give r of about 0.0003, so the division
  // below stays finite.
  const double r = std::sqrt(dx * dx + dy * dy + dz * dz + bias);
  double potential = charge.strength / r;
  if (charge.screened) potential *= std::exp(charge.screening * r);
  // Nodes are stored with x running fastest, then y, then z. In a 10 x 10 x 10 grid node (1, 2, 3)
  // is element 1 + 10 * (2 + 10 * 3) = 321.
  float& value = grid.values[i + geometry.n[0] * (j + geometry.n[1] * k)];
  // The potential is added to what the node already holds, so charges can be summed one after
  // another. Whatever the faces held before the first charge stays in the sum.
  value = static_cast<float>(value + potential);
}

// The charge's position for one face: moved 0.1 spacing into the grid when it
// lies exactly in the face's plane, so that r is never 0.
void position_for_face(const FaceGeometry& geometry, const Charge& charge, int axis, bool high, float out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = charge.position[a];
  // With a spacing of 0.5 the charge moves by 0.05. The test for lying in the plane is an exact
  // float comparison, so a charge that is only close to the plane keeps its position.
  const float shift = 0.1F * geometry.spacing;
  if (!high && out[axis] == geometry.low[axis]) out[axis] += shift;
  if (high && out[axis] == geometry.high[axis]) out[axis] -= shift;
}

// The position is worked out anew for each face, because a charge lying in a face is shifted along
// that face's own axis only. On a 3 x 3 x 3 grid the loops visit 18 nodes on the z faces, 6 on the
// y faces and 2 on the x faces: 26 of the 27 nodes, with the single interior node left alone.
void add_charge_to_faces(const plain_grid& grid, const FaceGeometry& geometry, const Charge& charge) {
  const std::ptrdiff_t nx = geometry.n[0];
  const std::ptrdiff_t ny = geometry.n[1];
  const std::ptrdiff_t nz = geometry.n[2];
  float at[3];
  // The two z faces whole; the two y faces without their z edges; the two x
  // faces without any edge: every face node once. A one-node axis has one face.
  for (const bool high : {false, true}) {
    // With one node along the axis the low and high face are the same nodes, and a second pass
    // would count the charge twice.
    if (high && nz == 1) break;
    const std::ptrdiff_t k = high ? nz - 1 : 0;
    const double bias = high ? 1e-7 : 0.0;
    position_for_face(geometry, charge, 2, high, at);
    for (std::ptrdiff_t j = 0; j < ny; ++j)
      for (std::ptrdiff_t i = 0; i < nx; ++i) add_at_node(grid, geometry, charge, at, i, j, k, bias);
  }
  for (const bool high : {false, true}) {
    if (high && ny == 1) break;
    const std::ptrdiff_t j = high ? ny - 1 : 0;
    position_for_face(geometry, charge, 1, high, at);
    // The counts are signed, so with nz of 1 or 2 the upper bound falls below 1 and the loop does
    // nothing; the z faces have then covered every node.
    for (std::ptrdiff_t k = 1; k <= nz - 2; ++k)
      for (std::ptrdiff_t i = 0; i < nx; ++i) add_at_node(grid, geometry, charge, at, i, j, k, 0.0);
  }
  for (const bool high : {false, true}) {
    if (high && nx == 1) break;
    const std::ptrdiff_t i = high ? nx - 1 : 0;
    position_for_face(geometry, charge, 0, high, at);
    for (std::ptrdiff_t k = 1; k <= nz - 2; ++k)
      for (std::ptrdiff_t j = 1; j <= ny - 2; ++j) add_at_node(grid, geometry, charge, at, i, j, k, 0.0);
  }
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
  // The sum keeps its sign, so the negative set ends with a negative charge and a moment weighted
  // by negative values.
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

  // Needs a charge sum other than zero, which charge_centres checks before calling. The signs
  // cancel in the division: charges -1 at x = 0 and -3 at x = 4 give a moment of -12 and a charge
  // of -4, so the centre is at x = 3. Record members other than the position stay zero.
  [[nodiscard]] pdb_atom_record centre() const {
    pdb_atom_record record{};
    const float inverse = 1.0F / charge;
    record.x = moment[0] * inverse;
    record.y = moment[1] * inverse;
    record.z = moment[2] * inverse;
    return record;
  }
};

// Gives 1 to 8. An atom exactly on a centre plane counts as being on the lower side. An atom above
// the centre in x and z but not in y falls in octant 1 + 1 + 0 + 4 = 6.
int octant_of(const pdb_atom_record& atom, const plain_grid& grid) {
  return 1 + (atom.x > grid.centre[0] ? 1 : 0) + (atom.y > grid.centre[1] ? 2 : 0) + (atom.z > grid.centre[2] ? 4 : 0);
}

}  // namespace

// The grid record is passed by value, but its values pointer still refers to the caller's nodes,
// so the potentials land there. Unusable input returns before any node is touched.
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
  // A negative ionic strength counts as no salt, which also keeps it away from the square root.
  const bool screened = ionic_strength > 0.0F;
  const float screening = screened ? -std::sqrt(ionic_strength) / kDebyeConstant : 0.0F;
  for (int a = 0; a < count; ++a) {
    if (charges[a] == 0.0F) continue;
    Charge charge;
    charge.position[0] = atoms[a].x;
    charge.position[1] = atoms[a].y;
    charge.position[2] = atoms[a].z;
    charge.strength = charges[a] * scale;
    charge.screening = screening;
    charge.screened = screened;
    add_charge_to_faces(grid, geometry, charge);
  }
}

void charge_centres(const pdb_atom_record* atoms, const float* charges, int count, float dielectric,
                    float ionic_strength, plain_grid grid, int octant) {
  if (atoms == nullptr || charges == nullptr) return;
  SignSums positive;
  SignSums negative;
  for (int a = 0; a < count; ++a) {
    const float q = charges[a];
    // Octant 0 takes all atoms; any other number keeps only the charged atoms of that octant.
    if (octant != 0 && (q == 0.0F || octant_of(atoms[a], grid) != octant)) continue;
    if (q > 0.0F) positive.add(atoms[a], q);
    if (q < 0.0F) negative.add(atoms[a], q);
  }
  // Charges of one sign cannot cancel, so a zero sum here means that no charge of that sign was
  // collected. The branches below rely on this to avoid dividing by zero in centre().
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
  // Only the first entries, as many as used says, have been filled. The pseudo-charges then go
  // through the same face sum as real atoms.
  set_boundary_potentials(centres, used, pseudo, dielectric, ionic_strength, grid);
}
