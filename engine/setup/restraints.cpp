/*
 * Turns the keyword lines into the run's restraint settings. restrain clears the counts and
 * switches, then hands the rest of each matching line to the function for its kind, which reads
 * the numbers, fills in what was left out and stores the result. Bounds that are not given are
 * measured from the current structure, so atoms and coordinates must be loaded first.
 */
#include "engine/setup/restraints.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/setup/atom_numbers.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/geometry.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

// Used when a line gives no force or a force of 0, so a restraint cannot be given zero force.
constexpr double kPositionForce = 100.0;
constexpr double kDistanceForce = 100.0;
constexpr double kDihedralForce = 1.0;

// Every number outside 1..n is reported; the restraint is used only when
// all its atoms are in the system, and only then is its geometry measured.
bool allInSystem(Engine& e, std::span<const int> atoms) {
  bool all = true;
  for (int atom : atoms) {
    if (!atomInSystem(e, " RESTRAIN", atom)) all = false;
  }
  return all;
}

// Reads the lower bound only when the line holds a value there.
bool readBound(FreeFormat& input, double& bound) { return input.present() && input.read(bound); }

// Into [-180, 180] as by repeated steps of 360 degrees; the remainder is
// taken first so that a huge bound does not take forever.
double wrapDegrees(double angle) {
  // 190 becomes -170 and 1000000 leaves 280, which becomes -80. Exactly 180 and -180 both stay as
  // they are.
  if (angle > 180.0 || angle < -180.0) angle = std::fmod(angle, 360.0);
  while (angle > 180.0) angle -= 360.0;
  while (angle < -180.0) angle += 360.0;
  return angle;
}

// Called before the count goes up, so the count can reach kMaxFix but not pass it.
void checkRoom(Engine& e, int count, std::string_view kind) {
  if (count < kMaxFix) return;
  fatalWith(e, std::string(" RESTRAIN  --  Too many ") + std::string(kind) + " Restraints; Increase MAXFIX");
}

void restrainPosition(Engine& e, std::string_view rest) {
  // Starting at 0 makes a line without an atom number fail the system check, since atoms count
  // from 1, and the line is then dropped.
  int atom = 0;
  Vector3 target{};
  double radius = 0.0;
  double force = 0.0;
  FreeFormat(rest).readAll(atom, target[0], target[1], target[2], radius, force);
  if (!allInSystem(e, std::array{atom})) return;
  if (force == 0.0) force = kPositionForce;
  RestraintLists& r = e.restraint_lists;
  checkRoom(e, r.position_count, "Position");
  ++r.position_count;
  r.position_atom = atom;
  r.position_target = target;
  r.position_radius = radius;
  r.position_force = force;
}

void restrainDistance(Engine& e, std::string_view rest) {
  std::array<int, 2> atoms{};
  double lower = 0.0;
  double upper = 0.0;
  double force = 0.0;
  FreeFormat input(rest);
  // has_lower tells a bound left out from a bound of 0. "1 2" measures the present distance and
  // uses it for both bounds, while "1 2 0 4" keeps 0 as lower and 4 as upper. The second readAll
  // goes on where this scan stopped.
  const bool has_lower = input.readAll(atoms[0], atoms[1]) && readBound(input, lower);
  input.readAll(upper, force);
  if (!allInSystem(e, atoms)) return;
  // Must come after the system check, as geometry looks up the atoms by number.
  if (!has_lower) lower = geometry(e, atoms[0], atoms[1], 0, 0);
  if (upper == 0.0) upper = lower;
  if (force == 0.0) force = kDistanceForce;
  RestraintLists& r = e.restraint_lists;
  checkRoom(e, r.distance_count, "Distance");
  ++r.distance_count;
  r.distance_atoms = atoms;
  r.distance_lower = lower;
  r.distance_upper = upper;
  r.distance_force = force;
}

void restrainDihedral(Engine& e, std::string_view rest) {
  std::array<int, 4> atoms{};
  double lower = 0.0;
  double upper = 0.0;
  double force = 0.0;
  FreeFormat input(rest);
  const bool has_lower = input.readAll(atoms[0], atoms[1], atoms[2], atoms[3]) && readBound(input, lower);
  input.readAll(upper, force);
  if (!allInSystem(e, atoms)) return;
  // With only four atoms on the line, the present angle becomes both bounds and the restraint
  // holds the torsion where it is.
  if (!has_lower) lower = geometry(e, atoms[0], atoms[1], atoms[2], atoms[3]);
  if (upper == 0.0) upper = lower;
  if (force == 0.0) force = kDihedralForce;
  RestraintLists& r = e.restraint_lists;
  checkRoom(e, r.dihedral_count, "Torsional");
  ++r.dihedral_count;
  r.dihedral_atoms = atoms;
  // Wrapped after the defaults are filled in, so a lone 190 gives -170 for both. Each bound is
  // wrapped by itself: 170 to 190 is stored as 170 and -170, with lower above upper.
  r.dihedral_lower = wrapDegrees(lower);
  r.dihedral_upper = wrapDegrees(upper);
  r.dihedral_force = force;
}

void setBasin(RestraintLists& r, std::string_view rest) {
  double depth = 0.0;
  double width = 0.0;
  FreeFormat(rest).readAll(depth, width);
  // The basin needs both a depth and a width; if either is 0 it stays off. A later BASIN line
  // replaces an earlier one.
  r.use_basin = depth != 0.0 && width != 0.0 ? 1 : 0;
  // The depth is stored as zero or negative whichever sign was typed: 5 and -5 both give -5.
  r.basin_depth = depth > 0.0 ? -depth : depth;
  r.basin_width = width;
}

void setWall(RestraintLists& r, std::string_view rest) {
  double radius = 0.0;
  FreeFormat(rest).read(radius);
  r.wall_radius = radius;
  // Only a positive radius turns the wall on.
  if (radius > 0.0) r.use_wall = 1;
}

}  // namespace

void restrain(Engine& e) {
  RestraintLists& r = e.restraint_lists;
  // Starting from zero lets restrain be called again without adding to the counts of an earlier
  // call.
  r.position_count = r.distance_count = r.dihedral_count = 0;
  r.basin_depth = r.basin_width = 0.0;
  r.use_basin = r.use_wall = 0;
  // Key lines count from 1 and are handled in order; lines with other keywords are passed over.
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const KeywordLine keyword(e.key_lines.lines[static_cast<std::size_t>(k)]);
    if (keyword.is("RESTRAIN-POSITION ")) {
      restrainPosition(e, keyword.rest);
    } else if (keyword.is("RESTRAIN-DISTANCE ")) {
      restrainDistance(e, keyword.rest);
    } else if (keyword.is("RESTRAIN-DIHEDRAL ")) {
      restrainDihedral(e, keyword.rest);
    } else if (keyword.is("BASIN ")) {
      setBasin(r, keyword.rest);
    } else if (keyword.is("WALL ")) {
      setWall(r, keyword.rest);
    }
  }
}

}  // namespace vlt::engine
