/*
 * Decides which atoms are active by setting a flag per atom and counting the flags that are on.
 * All atoms start active; SPHERE lines take effect as they are read, while ACTIVE and INACTIVE
 * numbers are gathered and applied after the last key line. The first usable sphere clears the
 * flags, and later ones add to the selection. INACTIVE then removes atoms, and any ACTIVE number
 * replaces the whole selection made so far, spheres included.
 */
#include "engine/setup/active_atoms.h"

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/setup/atom_numbers.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

constexpr int kListedPerLine = 10;

// Atom numbers from ACTIVE or INACTIVE lines; an entry -a followed by b
// stands for the atoms a to |b|.
using AtomList = std::vector<int>;

struct Sphere {
  int atom = 0;  // 0 when the centre was given as a point
  Vector3 centre{};
  double radius = 0.0;
};

std::size_t at(int index) { return static_cast<std::size_t>(index); }

void write(Engine& e, std::string_view text) { e.files.write(e.io_units.output, text); }

bool inSystem(Engine& e, long long atom) { return atomInSystem(e, " ACTIVE", atom); }

// Appends the line's numbers; a 0 (also an empty or null value) ends the list.
void appendAtoms(std::string_view rest, AtomList& list, int capacity) {
  FreeFormat input(rest);
  // The list holds at most as many numbers as there are atoms; further ones on the line are not
  // read.
  while (static_cast<int>(list.size()) < capacity) {
    int atom = 0;
    if (!input.read(atom) || atom == 0) return;
    list.push_back(atom);
  }
}

void setFlags(Engine& e, long long first, long long last, int flag) {
  // A first atom above the last sets nothing, so the range -8 3 has no effect.
  for (long long i = first; i <= last; ++i) e.active_atoms.flag[static_cast<std::size_t>(i)] = flag;
}

// A range is used whole or not at all; its missing end counts as 0.
void applyList(Engine& e, const AtomList& list, int flag) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    const long long entry = list[k];
    if (entry > 0) {
      if (inSystem(e, entry)) setFlags(e, entry, entry, flag);
      continue;
    }
    // For -5 9, first is 5 and last is 9. The wider type lets even the lowest int be negated.
    const long long first = -entry;
    const long long last = k + 1 < list.size() ? std::llabs(list[k + 1]) : 0;
    // The end of the range is used up here even when the range is refused; otherwise it would be
    // taken next as an atom of its own.
    ++k;
    // Both ends are tested before the results are combined, so a bad first number does not skip
    // the test of the second.
    const bool first_ok = inSystem(e, first);
    const bool last_ok = inSystem(e, last);
    if (first_ok && last_ok) setFlags(e, first, last, flag);
  }
}

Vector3 positionOf(const Engine& e, int atom) {
  const AtomCoordinates& c = e.atom_coordinates;
  return {c.x[at(atom)], c.y[at(atom)], c.z[at(atom)]};
}

// A point and a radius; a radius of 0.0 means the line names a centre atom.
std::optional<Sphere> readSphere(Engine& e, std::string_view rest) {
  Sphere point;
  FreeFormat(rest).readAll(point.centre[0], point.centre[1], point.centre[2], point.radius);
  if (point.radius != 0.0) return point;
  Sphere around;
  // The same text is read again from its start: 12 8.0 has no fourth number for a radius, so it
  // means atom 12 with radius 8.0.
  if (!FreeFormat(rest).readAll(around.atom, around.radius)) return std::nullopt;
  if (!inSystem(e, around.atom)) return std::nullopt;
  around.centre = positionOf(e, around.atom);
  return around;
}

void startSpheres(Engine& e) {
  // Without this the spheres would add to a selection that already holds every atom.
  setFlags(e, 1, e.atom_coordinates.count, 0);
  e.active_atoms.count = 0;
  if (e.output_switches.verbose == 0) return;
  write(e, "");
  write(e, " Active Site Spheres used to Select Active Atoms :");
  write(e, "");
  write(e, Record().x(3).a("Atom Center").x(11).a("Coordinates").x(12).a("Radius").x(6).a("# Active Atoms").str());
}

void addSphere(Engine& e, const Sphere& sphere) {
  ActiveAtoms& selection = e.active_atoms;
  const double reach = sphere.radius * sphere.radius;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    // An atom that an earlier sphere took is skipped, so overlapping spheres count it once and the
    // logged number is the running total.
    if (selection.flag[at(i)] != 0) continue;
    const Vector3 p = positionOf(e, i);
    const double dx = p[0] - sphere.centre[0];
    const double dy = p[1] - sphere.centre[1];
    const double dz = p[2] - sphere.centre[2];
    // Squared distances are compared, which spares a root per atom; an atom exactly on the surface
    // is inside.
    if (dx * dx + dy * dy + dz * dz <= reach) {
      selection.flag[at(i)] = 1;
      ++selection.count;
    }
  }
  if (e.output_switches.verbose == 0) return;
  Record row;
  row.x(2).i(sphere.atom, 8).x(6);
  for (double c : sphere.centre) row.f(c, 9, 2);
  write(e, row.x(2).f(sphere.radius, 9, 2).x(7).i(selection.count, 8).str());
}

void listActiveAtoms(Engine& e) {
  write(e, "");
  write(e, " List of Active Atoms for Energy Calculations :");
  write(e, "");
  Record row;
  int listed = 0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (e.active_atoms.flag[at(i)] != 1) continue;
    if (listed == 0) row.x(3);
    row.i(i, 7);
    if (++listed == kListedPerLine) {
      write(e, row.str());
      row = Record();
      listed = 0;
    }
  }
  if (listed > 0) write(e, row.str());
}

}  // namespace

void active(Engine& e) {
  const int n = e.atom_coordinates.count;
  ActiveAtoms& selection = e.active_atoms;
  setFlags(e, 1, n, 1);
  selection.count = n;
  AtomList active_list;
  AtomList inactive_list;
  bool spheres = false;

  for (int k = 1; k <= e.key_lines.count; ++k) {
    const KeywordLine keyword(e.key_lines.lines[at(k)]);
    if (keyword.is("ACTIVE ")) {
      appendAtoms(keyword.rest, active_list, n);
    } else if (keyword.is("INACTIVE ")) {
      appendAtoms(keyword.rest, inactive_list, n);
    } else if (keyword.is("SPHERE ")) {
      const std::optional<Sphere> sphere = readSphere(e, keyword.rest);
      if (!sphere) continue;
      // Called only once a sphere has been read successfully, so refused SPHERE lines alone leave
      // all atoms active.
      if (!spheres) startSpheres(e);
      spheres = true;
      addSphere(e, *sphere);
    }
  }

  applyList(e, inactive_list, 0);
  // The test is on the numbers given, not on those accepted: if every one is refused, no atom
  // stays active.
  if (!active_list.empty()) {
    setFlags(e, 1, n, 0);
    applyList(e, active_list, 1);
  }
  // Counted anew because the lists change flags without touching the count.
  selection.count = 0;
  for (int i = 1; i <= n; ++i) {
    if (selection.flag[at(i)] == 1) ++selection.count;
  }
  if (e.output_switches.debug != 0 && selection.count > 0 && selection.count < n) listActiveAtoms(e);
}

}  // namespace vlt::engine
