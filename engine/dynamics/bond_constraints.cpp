/*
 * Holds chosen interatomic distances fixed during dynamics. Setup turns the key lines into one
 * table of atom pairs and target distances, numbered from 1. After that, the position solver
 * corrects coordinates and velocities following a move, and the velocity solver removes relative
 * motion along each constrained pair and adds its share to the virial. Both sweep the table
 * repeatedly through the same loop, which rechecks just the pairs whose atoms the last sweep
 * changed. Positions must be solved before velocities, and a solve that does not converge ends the
 * run.
 */
#include "engine/dynamics/bond_constraints.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/dynamics/periodic_images.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/failure_dump.h"
#include "engine/setup/free_format.h"
#include "engine/setup/geometry.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kForceToAcceleration = 418.4;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Entries occupy 1..count, leaving index 0 unused. Duplicates are not looked for: a pair selected
// by two keywords is stored twice, each entry with its own distance.
void addConstraint(Engine& e, int a, int b, double distance) {
  RattleConstraints& r = e.rattle_constraints;
  if (r.count >= kMaxConstraints) fatalWith(e, " SHAKEUP  --  Too many Distance Constraints");
  ++r.count;
  r.atoms[at(r.count)] = {a, b};
  r.distance[at(r.count)] = distance;
}

// The ideal length of the bond between atom and its bonded neighbour
// `other`; 0 when they are not bonded.
bool bondLength(const Engine& e, int atom, int other, double& length) {
  // Entry j of of_atom is the bond to entry j of neighbour, so the two lists must stay in step.
  // When nothing matches, length is left as it was, which is why callers set it to 0 first.
  const auto& lists = e.connectivity_lists;
  for (int j = 0; j < lists.count[at(atom)]; ++j) {
    if (lists.neighbour[at(atom)][at(j)] == other) {
      length = e.bond_list.ideal_length[at(e.bond_list.of_atom[at(atom)][at(j)])];
      return true;
    }
  }
  return false;
}

// Takes whichever bond is listed first, so the atom needs at least one; for an end atom with a
// single neighbour that is the bond to the centre.
double firstBondLength(const Engine& e, int atom) {
  return e.bond_list.ideal_length[at(e.bond_list.of_atom[at(atom)][0])];
}

// Law of cosines: two sides of 0.96 with 104.5 degrees between them give about 1.518.
double thirdSide(double r1, double r2, double angle_degrees) {
  return std::sqrt(r1 * r1 + r2 * r2 - 2.0 * r1 * r2 * std::cos(angle_degrees * kRadiansPerDegree));
}

template <typename Selected>
void addBonds(Engine& e, Selected selected) {
  const BondList& bonds = e.bond_list;
  for (int k = 1; k <= bonds.count; ++k) {
    const auto [a, b] = bonds.atoms[at(k)];
    if (selected(a, b)) addConstraint(e, a, b, bonds.ideal_length[at(k)]);
  }
}

// Adds just the distance between the two end atoms. The angle is rigid only if its two bonds are
// constrained as well, for example through BONDS.
void addAngleDistances(Engine& e) {
  const AngleList& angles = e.angle_list;
  for (int k = 1; k <= angles.count; ++k) {
    const int a = angles.atoms[at(k)][0];
    const int b = angles.atoms[at(k)][1];
    const int c = angles.atoms[at(k)][2];
    double r1 = 0.0;
    double r2 = 0.0;
    bondLength(e, b, a, r1);
    bondLength(e, b, c, r2);
    addConstraint(e, a, c, thirdSide(r1, r2, angles.ideal_angle[at(k)]));
  }
}

// Rigid three-atom units: both bonds and the distance across the angle.
template <typename Selected>
void addRigidAngles(Engine& e, Selected selected) {
  const AngleList& angles = e.angle_list;
  for (int k = 1; k <= angles.count; ++k) {
    const int a = angles.atoms[at(k)][0];
    const int b = angles.atoms[at(k)][1];
    const int c = angles.atoms[at(k)][2];
    if (!selected(a, b, c)) continue;
    const double r1 = firstBondLength(e, a);
    const double r2 = firstBondLength(e, c);
    addConstraint(e, a, b, r1);
    addConstraint(e, b, c, r2);
    addConstraint(e, a, c, thirdSide(r1, r2, angles.ideal_angle[at(k)]));
  }
}

void addGroup(Engine& e, std::string_view word) {
  const auto& neighbours = e.connectivity_lists.count;
  const auto& element = e.atom_identities.atomic_number;
  const auto starts = [word](std::string_view name) { return word.substr(0, name.size()) == name; };
  if (starts("BONDS")) {
    addBonds(e, [](int, int) { return true; });
  } else if (starts("ANGLES")) {
    addAngleDistances(e);
  } else if (starts("DIATOMIC")) {
    addBonds(e, [&](int a, int b) { return neighbours[at(a)] == 1 && neighbours[at(b)] == 1; });
  } else if (starts("TRIATOMIC")) {
    // In an angle the centre has at least two neighbours and each end at least one, so a sum of 4
    // means 1 + 2 + 1, a molecule of exactly three atoms. A centre with four neighbours gives at
    // least 6 and is passed over.
    addRigidAngles(e,
                   [&](int a, int b, int c) { return neighbours[at(a)] + neighbours[at(b)] + neighbours[at(c)] == 4; });
  } else if (starts("WATER")) {
    addRigidAngles(
        e, [&](int a, int b, int c) { return element[at(a)] == 1 && element[at(b)] == 8 && element[at(c)] == 1; });
  } else {
    // Any other word, or none, selects the bonds that involve a hydrogen.
    addBonds(e, [&](int a, int b) { return element[at(a)] == 1 || element[at(b)] == 1; });
  }
}

void addPair(Engine& e, std::string_view rest) {
  int a = 0;
  int b = 0;
  double distance = 0.0;
  FreeFormat values(rest);
  if (values.read(a) && values.read(b)) values.read(distance);
  const int n = e.atom_coordinates.count;
  if (a < 1 || a > n || b < 1 || b > n) {
    fatalWith(e, " SHAKEUP  --  Atom Number out of Range in RATTLE-BOND");
  }
  // A distance of 0 stands for "not given": the ideal bond length is used if the atoms are bonded,
  // otherwise their separation in the present structure.
  if (distance == 0.0 && !bondLength(e, a, b, distance)) distance = geometry(e, a, b, 0, 0);
  addConstraint(e, a, b, distance);
}

// The line is taken by value, so upper-casing it leaves the stored key line as the user wrote it.
void readConstraintKeyword(Engine& e, FixedText<kKeyLineLength> line) {
  upcase(line.chars);
  const KeywordLine keyword(line);
  RattleConstraints& r = e.rattle_constraints;
  if (keyword.is("RATITER")) {
    FreeFormat(keyword.rest).read(r.iteration_limit);
  } else if (keyword.is("RATTOL")) {
    FreeFormat(keyword.rest).read(r.tolerance);
  } else if (keyword.is("RATTLE-BOND")) {
    addPair(e, keyword.rest);
  } else if (keyword.is("RATTLE")) {
    // Nine characters are just enough for TRIATOMIC, the longest name addGroup compares.
    FixedText<9> word;
    int next = keyword.next;
    getword(line.view(), word.chars, next);
    addGroup(e, word.view());
  }
}

// Scratch of one constraint solve: which atoms moved in the last pass.
struct PassFlags {
  std::vector<unsigned char> moved;
  std::vector<unsigned char> update;

  // Before the first pass every active atom counts as moved, so a pair of two inactive atoms is
  // not examined at all.
  explicit PassFlags(const Engine& e)
      : moved(at(e.atom_coordinates.count) + 1, 0), update(at(e.atom_coordinates.count) + 1, 0) {
    for (int i = 1; i <= e.atom_coordinates.count; ++i) moved[at(i)] = e.active_atoms.flag[at(i)] != 0 ? 1 : 0;
  }
  bool touches(int a, int b) const { return moved[at(a)] != 0 || moved[at(b)] != 0; }
  void mark(int a, int b) { update[at(a)] = update[at(b)] = 1; }
  // Marks made during a pass take effect in the next one. If a pass corrects pair 1-2 alone, the
  // next looks again at 1-2 and at a pair 2-3, but skips 4-5.
  void nextPass() {
    moved.swap(update);
    std::fill(update.begin(), update.end(), 0);
  }
};

// Points from the first atom to the second; the signs in both passes rely on this. The nearest
// image is applied only to pairs flagged in shakeup.
Vector3 separation(Engine& e, int k, const Vector3& from, const Vector3& to) {
  Vector3 r{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  if (e.rattle_constraints.use_image[at(k)] != 0) image(e, r[0], r[1], r[2], 0);
  return r;
}

void moveAtom(Engine& e, int i, double scale, const Vector3& along) {
  AtomCoordinates& c = e.atom_coordinates;
  c.x[at(i)] += scale * along[0];
  c.y[at(i)] += scale * along[1];
  c.z[at(i)] += scale * along[2];
}

void kickAtom(Engine& e, int i, double scale, const Vector3& along) {
  Vector3& v = e.motion_arrays.velocity[at(i)];
  for (std::size_t k = 0; k < 3; ++k) v[k] += scale * along[k];
}

[[noreturn]] void notSatisfied(Engine& e, std::string_view message) {
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, message);
  prterr(e);
  // fatal must not return: this function is declared noreturn, and the callers go on to report the
  // pass count as valid.
  fatal(e);
}

void reportPasses(Engine& e, std::string_view text, int passes) {
  if (e.output_switches.debug == 0) return;
  e.files.write(e.io_units.output, Record().a(text).i(passes, 6).a(" Iterations").str());
}

double inverseMass(const Engine& e, int i) { return 1.0 / e.atom_identities.mass[at(i)]; }

// One position pass; false when some constraint was outside the tolerance.
// A constraint that cannot be corrected (zero length, or no component of
// its old separation along the new one) counts as never converging.
template <typename Previous>
bool positionPass(Engine& e, double dt, const Previous& previous, PassFlags& flags, bool& stuck) {
  const RattleConstraints& r = e.rattle_constraints;
  const double tolerance2 = r.tolerance * r.tolerance;
  bool done = true;
  for (int k = 1; k <= r.count; ++k) {
    const auto [a, b] = r.atoms[at(k)];
    if (!flags.touches(a, b)) continue;
    const Vector3 now = separation(e, k, position(e, a), position(e, b));
    const double target2 = r.distance[at(k)] * r.distance[at(k)];
    const double delta = target2 - dot(now, now);
    // Compares squared lengths with the squared tolerance: at 0.001 the limit is 1e-6, which for a
    // length of 1 allows an error of about 5e-7. A target of 0 is refused here so that it reaches
    // the stuck test below.
    if (std::fabs(delta) <= tolerance2 && target2 > 0.0) continue;
    done = false;
    flags.mark(a, b);
    const Vector3 before = separation(e, k, previous(a), previous(b));
    const double ia = inverseMass(e, a);
    const double ib = inverseMass(e, b);
    const double denominator = 2.0 * (ia + ib) * dot(now, before);
    if (target2 == 0.0 || denominator == 0.0) {
      stuck = true;
      return false;
    }
    // First-order solution for the squared length, hence the repeated passes. With target 1,
    // present length 1.1, old length 1 on the same line and unit masses, delta is -0.21, the
    // denominator 4.4 and t about -0.048; each atom moves 0.048 inward, leaving about 1.0045.
    const double t = delta / denominator;
    moveAtom(e, a, -ia * t, before);
    moveAtom(e, b, ib * t, before);
    // The velocity changes by the displacement over dt, so it stays consistent with the corrected
    // position. The mass weights make the two momentum changes cancel.
    kickAtom(e, a, -(ia / dt) * t, before);
    kickAtom(e, b, (ib / dt) * t, before);
  }
  return done;
}

bool velocityPass(Engine& e, double dt, PassFlags& flags, bool& stuck) {
  const RattleConstraints& r = e.rattle_constraints;
  const double limit = r.tolerance * r.tolerance / dt;
  const double q = 2.0 / (kForceToAcceleration * dt);
  auto& virial = e.virial_tensor.component;
  bool done = true;
  for (int k = 1; k <= r.count; ++k) {
    const auto [a, b] = r.atoms[at(k)];
    if (!flags.touches(a, b)) continue;
    const double ia = inverseMass(e, a);
    const double ib = inverseMass(e, b);
    // Uses the target distance in place of the measured one, which holds only once the position
    // constraints are met.
    const double denominator = r.distance[at(k)] * r.distance[at(k)] * (ia + ib);
    if (denominator == 0.0) {
      stuck = true;
      return false;
    }
    const Vector3 rab = separation(e, k, position(e, a), position(e, b));
    const Vector3& va = e.motion_arrays.velocity[at(a)];
    const Vector3& vb = e.motion_arrays.velocity[at(b)];
    const Vector3 w{vb[0] - va[0], vb[1] - va[1], vb[2] - va[2]};
    // Chosen so the kicks cancel the relative velocity along the pair. With distance 1, unit
    // masses and the atoms separating at 0.2, t is -0.1 and each atom's speed along the pair
    // changes by 0.1, leaving 0.
    const double t = -dot(rab, w) / denominator;
    if (std::fabs(t) <= limit) continue;
    done = false;
    flags.mark(a, b);
    kickAtom(e, a, -ia * t, rab);
    kickAtom(e, b, ib * t, rab);
    // Every correction adds to the virial already there, on the diagonal entries 1 to 3 alone. q
    // converts the impulse t to a force over half a step, and pressure() later reads these
    // entries.
    for (std::size_t axis = 0; axis < 3; ++axis) virial[axis + 1] -= q * t * rab[axis] * rab[axis];
  }
  return done;
}

// Runs passes until one finds every constraint within tolerance or the
// iteration limit is reached; the number of passes, or -1 on failure.
template <typename Pass>
int solve(Engine& e, Pass pass) {
  // The flags are rebuilt for each solve. Success needs a pass that corrects nothing, so a return
  // of 1 means all was within tolerance at the start, and a correction made in the last allowed
  // pass still counts as failure.
  PassFlags flags(e);
  bool stuck = false;
  int passes = 0;
  while (passes < e.rattle_constraints.iteration_limit) {
    ++passes;
    if (pass(flags, stuck)) return passes;
    if (stuck) return -1;
    flags.nextPass();
  }
  return -1;
}

template <typename Previous>
void solvePositions(Engine& e, double dt, const Previous& previous) {
  const int passes =
      solve(e, [&](PassFlags& flags, bool& stuck) { return positionPass(e, dt, previous, flags, stuck); });
  if (passes < 0) notSatisfied(e, " RATTLE  --  Warning, Position Constraints not Satisfied");
  reportPasses(e, " RATTLE   --  Position Constraints met at", passes);
}

}  // namespace

void shakeup(Engine& e) {
  RattleConstraints& r = e.rattle_constraints;
  // Defaults and an empty table come first, so key lines override them and a repeated call starts
  // afresh.
  r.count = 0;
  r.use_rattle = 1;
  r.iteration_limit = 100.0;
  r.tolerance = 0.001;
  for (int i = 1; i <= e.key_lines.count; ++i) readConstraintKeyword(e, e.key_lines.lines[at(i)]);
  const auto& molecule = e.molecule_lists.molecule_of;
  for (int k = 1; k <= r.count; ++k) {
    const auto [a, b] = r.atoms[at(k)];
    // Set once the table is complete. Pairs within one molecule are measured directly, while pairs
    // across molecules in a periodic box use the nearest image.
    r.use_image[at(k)] = e.periodic_box.use_box != 0 && molecule[at(a)] != molecule[at(b)] ? 1 : 0;
  }
  // reassign in bath_coupling.cpp tests this switch and skips the solvers when nothing is
  // constrained.
  if (r.count == 0) r.use_rattle = 0;
}

// The previous positions are those before the move, indexed by atom from 1, and give the
// directions of the corrections. A pair whose new separation is at right angles to its old one
// cannot be corrected and ends the run.
void rattle(Engine& e, double dt, std::span<const double> previous_x, std::span<const double> previous_y,
            std::span<const double> previous_z) {
  solvePositions(e, dt, [&](int i) { return Vector3{previous_x[at(i)], previous_y[at(i)], previous_z[at(i)]}; });
}

void rattle(Engine& e, double dt, std::span<const Vector3> previous) {
  solvePositions(e, dt, [&](int i) { return previous[at(i)]; });
}

// Run after rattle, whose corrections also change velocities.
void rattle2(Engine& e, double dt) {
  const int passes = solve(e, [&](PassFlags& flags, bool& stuck) { return velocityPass(e, dt, flags, stuck); });
  if (passes < 0) notSatisfied(e, " RATTLE2  --  Warning, Velocity Constraints not Satisfied");
  reportPasses(e, " RATTLE2  --  Velocity Constraints met at", passes);
}

}  // namespace vlt::engine
