/*
 * Derives the cell's working terms from its edges and angles, maps separations to their nearest
 * image and brings molecules that have drifted out back into the primary cell. lattice has to run
 * again after the edges or angles change, because image and bounds read the half edges it leaves
 * in the engine. Both follow one path: into the cell's own axes, a wrap by the edges, a corner
 * fold for the octahedron, and back. They differ in the edges used: outside the octahedron image
 * wraps by the replica edges, bounds by the primary ones. A wrap that fails ends the run.
 */
#include "engine/dynamics/periodic_images.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/dynamics/cell_axes.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/vector_math.h"
#include "engine/setup/worker_threads.h"

namespace vlt::engine {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr std::string_view kImageStop =
    " IMAGE  --  Non-finite Coordinates or Cell; Check the Dynamics for Errors";
constexpr std::string_view kBoundsStop =
    " BOUNDS  --  Non-finite Coordinates or Cell; Check the Dynamics for Errors";

// The offsets are multiples of the primary edges, not lengths: a multiple of 1 along an edge of 30
// adds 30 to that component. A k outside 1 to cells.count leaves r as it is, which is how k = 0
// stands for the primary cell. r must already be in cell axes.
void addReplicaOffset(const Engine& e, Vector3& r, int k) {
  const ReplicaCells& cells = e.replica_cells;
  if (k < 1 || k > cells.count) return;
  const auto& multiple = cells.offset[static_cast<std::size_t>(k)];
  for (std::size_t i = 0; i < 3; ++i) r[i] += multiple[i] * e.periodic_box.length[i];
}

// The centre wrapped into the primary cell itself, never a replica; false
// for a centre or cell that is not finite.
bool wrapIntoPrimaryCell(const PeriodicBox& box, Vector3& centre) {
  const CellShape shape = shapeOf(box);
  if (shape == CellShape::none) return true;
  Vector3 r = toCellAxes(box, shape, centre);
  // r is a copy, so a failed wrap leaves the caller's centre unchanged.
  if (!wrapIntoEdges(r, box.length, box.half_length)) return false;
  if (shape == CellShape::octahedron) foldOctahedronCorner(box, r);
  centre = fromCellAxes(box, shape, r);
  return true;
}

// Ends the run when the wrap fails, so it belongs to the one-by-one path of bounds; the threaded
// pass calls wrapIntoPrimaryCell itself and only records the failure.
Vector3 intoPrimaryCell(Engine& e, const Vector3& centre) {
  Vector3 moved = centre;
  if (!wrapIntoPrimaryCell(e.periodic_box, moved)) fatalWith(e, kBoundsStop);
  return moved;
}

// Weighted mean of the atoms in slots first to last of the molecule list. A single non-zero mass
// makes the whole molecule mass-weighted; only when every mass is 0 does each atom count as 1. Two
// massless atoms at x = 1 and x = 3 give a sum of 4 over a total of 2, so the centre is at 2.
Vector3 centreOf(const Engine& e, int first, int last, double molecule_mass) {
  const MoleculeLists& molecules = e.molecule_lists;
  const PerAtom<double>& mass = e.atom_identities.mass;
  bool massless = true;
  for (int slot = first; slot <= last; ++slot) {
    if (mass[static_cast<std::size_t>(molecules.atoms[static_cast<std::size_t>(slot)])] != 0.0) massless = false;
  }
  Vector3 sum{};
  for (int slot = first; slot <= last; ++slot) {
    const int atom = molecules.atoms[static_cast<std::size_t>(slot)];
    const double weight = massless ? 1.0 : mass[static_cast<std::size_t>(atom)];
    const Vector3 r = position(e.atom_coordinates, atom);
    for (std::size_t i = 0; i < 3; ++i) sum[i] += weight * r[i];
  }
  // molecule_mass has to equal the sum of the weights added above, or the centre is scaled away
  // from its true place.
  const double total = massless ? static_cast<double>(last - first + 1) : molecule_mass;
  return {sum[0] / total, sum[1] / total, sum[2] / total};
}

Vector3 moleculeCentre(const Engine& e, int molecule) {
  const MoleculeLists& molecules = e.molecule_lists;
  const auto [first, last] = molecules.first_last[static_cast<std::size_t>(molecule)];
  return centreOf(e, first, last, molecules.mass[static_cast<std::size_t>(molecule)]);
}

// Each atom keeps its offset from the molecule's centre, which moves to
// `moved`.
void moveMolecule(Engine& e, int molecule, const Vector3& centre, const Vector3& moved) {
  const MoleculeLists& molecules = e.molecule_lists;
  const auto [first, last] = molecules.first_last[static_cast<std::size_t>(molecule)];
  AtomCoordinates& atoms = e.atom_coordinates;
  MoleculeOffsets& offsets = e.molecule_offsets;
  // The offset is taken from the old position before the position is overwritten. Molecules that
  // stay in place are rewritten too, and x - centre + moved may then differ from x in the last
  // bits.
  for (int slot = first; slot <= last; ++slot) {
    const auto i = static_cast<std::size_t>(molecules.atoms[static_cast<std::size_t>(slot)]);
    offsets.x[i] = atoms.x[i] - centre[0];
    offsets.y[i] = atoms.y[i] - centre[1];
    offsets.z[i] = atoms.z[i] - centre[2];
    atoms.x[i] = moved[0] + offsets.x[i];
    atoms.y[i] = moved[1] + offsets.y[i];
    atoms.z[i] = moved[2] + offsets.z[i];
  }
}

void keepMoleculeInCell(Engine& e, int molecule) {
  const Vector3 centre = moleculeCentre(e, molecule);
  moveMolecule(e, molecule, centre, intoPrimaryCell(e, centre));
}

// The terms start as those of a cell with right angles, so orthogonal and octahedral cells need no
// branch, and a cell that changes shape keeps nothing from before. A monoclinic cell replaces only
// the beta terms and gamma_term.
void setShapeTerms(PeriodicBox& box) {
  box.beta_sin = 1.0;
  box.beta_cos = 0.0;
  box.gamma_sin = 1.0;
  box.gamma_cos = 0.0;
  box.beta_term = 0.0;
  box.gamma_term = 1.0;
  if (box.monoclinic != 0) {
    const double beta = box.angle[1] * kRadiansPerDegree;
    box.beta_sin = std::sin(beta);
    box.beta_cos = std::cos(beta);
    box.gamma_term = box.beta_sin;
  } else if (box.triclinic != 0) {
    const double alpha = box.angle[0] * kRadiansPerDegree;
    const double beta = box.angle[1] * kRadiansPerDegree;
    const double gamma = box.angle[2] * kRadiansPerDegree;
    box.beta_sin = std::sin(beta);
    box.beta_cos = std::cos(beta);
    box.gamma_sin = std::sin(gamma);
    box.gamma_cos = std::cos(gamma);
    // beta_term and gamma_term are the second and third components of the unit vector along the
    // third edge, whose first is beta_cos. With all angles 60 degrees they are 0.2887 and 0.8165.
    box.beta_term = (std::cos(alpha) - box.beta_cos * box.gamma_cos) / box.gamma_sin;
    box.gamma_term = std::sqrt(1.0 - box.beta_cos * box.beta_cos - box.beta_term * box.beta_term);
  }
}

// Reads the sines and gamma_term, so setShapeTerms must have run for the same angles. Angles of 60
// degrees give 0.8660 * 0.8165 = 0.7071 of the product of the edges. The octahedron fills half of
// its enclosing box.
double cellVolume(const PeriodicBox& box) {
  const double edges = box.length[0] * box.length[1] * box.length[2];
  if (box.monoclinic != 0) return edges * box.beta_sin;
  if (box.triclinic != 0) return edges * box.gamma_sin * box.gamma_term;
  if (box.octahedron != 0) return 0.5 * edges;
  return edges;
}

}  // namespace

void lattice(Engine& e) {
  PeriodicBox& box = e.periodic_box;
  if (box.use_box == 0) return;
  for (std::size_t i = 0; i < 3; ++i) box.half_length[i] = 0.5 * box.length[i];
  if (box.octahedron != 0) box.octahedron_three_quarter = 0.75 * box.length[0];
  // The replica cell starts equal to the primary one. Since image wraps by these edges, any
  // enlargement for replicas has to come after this call, and another call to lattice undoes it.
  e.replica_cells.edge = box.length;
  e.replica_cells.half_edge = box.half_length;
  setShapeTerms(box);
  box.volume = cellVolume(box);
}

// Without a cell shape the separation returns as it came, with no check that it is finite. The
// octahedron ignores k, since it is wrapped by the primary edges alone.
void image(Engine& e, double& x, double& y, double& z, int k) {
  const PeriodicBox& box = e.periodic_box;
  const CellShape shape = shapeOf(box);
  if (shape == CellShape::none) return;
  Vector3 r = toCellAxes(box, shape, {x, y, z});
  if (shape == CellShape::octahedron) {
    if (!wrapIntoEdges(r, box.length, box.half_length)) fatalWith(e, kImageStop);
    foldOctahedronCorner(box, r);
  } else {
    // The shift comes before the wrap, so the result is the nearest image of the shifted
    // separation within the replica edges.
    addReplicaOffset(e, r, k);
    if (!wrapIntoEdges(r, e.replica_cells.edge, e.replica_cells.half_edge)) fatalWith(e, kImageStop);
  }
  const Vector3 mapped = fromCellAxes(box, shape, r);
  x = mapped[0];
  y = mapped[1];
  z = mapped[2];
}

// Molecules move on the engine's threads once every centre is known to
// wrap; otherwise one by one here, so that the stop comes at the first
// molecule at fault, as it always has, and from this thread.
void bounds(Engine& e) {
  const int count = e.molecule_lists.count;
  if (count < 1) return;
  // The pool is sized by the work: one more thread is asked for with every kAtomsPerPass
  // molecules, so a small system asks for a single one.
  WorkerPool& pool = sharedPool(e.pair_search.threads, count / kAtomsPerPass + 1);
  // A molecule's centre and move cost several atoms' passes: a few tasks
  // for every thread, but none smaller than a quarter of an atom pass.
  const int per_task = std::clamp(count / (4 * pool.size()), kAtomsPerPass / 4, kAtomsPerPass);
  // The centres and where they wrap to, taken once for both passes.
  const auto centre = std::make_unique_for_overwrite<Vector3[]>(static_cast<std::size_t>(count) + 1);
  // Neither array is initialised. The extra element lets molecule numbers from 1 serve as indices;
  // element 0 stays unset and must not be read.
  const auto moved = std::make_unique_for_overwrite<Vector3[]>(static_cast<std::size_t>(count) + 1);
  // Tasks only ever change this from true to false, so the order in which they finish does not
  // matter. It is read once the pass is over.
  std::atomic<bool> wraps{true};
  runOverRanges(pool, 1, count, per_task, [&](int first, int last) {
    for (int molecule = first; molecule <= last; ++molecule) {
      const auto m = static_cast<std::size_t>(molecule);
      centre[m] = moleculeCentre(e, molecule);
      moved[m] = centre[m];
      if (!wrapIntoPrimaryCell(e.periodic_box, moved[m])) wraps = false;
    }
  });
  // The first pass wrote no coordinates, so this loop starts from the same positions and meets the
  // same failure. Molecules ahead of the one at fault have been moved by the time the run stops.
  if (!wraps) {
    for (int molecule = 1; molecule <= count; ++molecule) keepMoleculeInCell(e, molecule);
    return;
  }
  // Tasks write coordinates and offsets without locks, which relies on no atom being listed in two
  // molecules.
  runOverRanges(pool, 1, count, per_task, [&](int first, int last) {
    for (int molecule = first; molecule <= last; ++molecule) {
      const auto m = static_cast<std::size_t>(molecule);
      moveMolecule(e, molecule, centre[m], moved[m]);
    }
  });
}

}  // namespace vlt::engine
