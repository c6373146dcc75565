/*
 * Finds the closed loops of three to six bonded atoms and stores them in the engine's ring lists.
 * A search starts from a chain of atoms already listed, an angle or a torsion, and tests whether
 * the missing atoms close it through bonds. Comparing atom numbers keeps one of the several chains
 * that run round the same ring. The angle and torsion lists must therefore be ready before the
 * searches run.
 */
#include "engine/setup/rings.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

template <std::size_t Size, std::size_t Capacity>
void store(Engine& e, int& count, std::array<std::array<int, Size>, Capacity>& table,
           const std::array<int, Size>& ring) {
  // Tables count from 1 and leave slot 0 unused, so Capacity slots hold Capacity - 1 rings.
  if (count == static_cast<int>(Capacity) - 1) {
    fatalWith(e, " RINGS  --  Too many " + std::to_string(Size) + "-Membered Rings");
  }
  table[static_cast<std::size_t>(++count)] = ring;
}

std::array<int, 3> angleAtoms(const Engine& e, int angle) {
  const auto& atoms = e.angle_list.atoms[static_cast<std::size_t>(angle)];
  return {atoms[0], atoms[1], atoms[2]};
}

void findRings3(Engine& e) {
  auto& r = e.ring_lists;
  for (int angle = 1; angle <= e.angle_list.count; ++angle) {
    const auto [a, b, c] = angleAtoms(e, angle);
    // A ring of atoms 1, 2 and 3 holds three angles; the one centred on its lowest atom, 2-1-3, is
    // kept and the others fail the test.
    if (b < a && b < c && bonded(e, a, c)) store(e, r.count3, r.ring3, {a, b, c});
  }
}

void findRings4(Engine& e) {
  auto& r = e.ring_lists;
  for (int angle = 1; angle <= e.angle_list.count; ++angle) {
    const auto [a, b, c] = angleAtoms(e, angle);
    const int highest = std::max({a, b, c});
    for (int d : bondedNeighbours(e, a)) {
      // The angle that leaves out the ring's highest atom is kept: ring 1-2-3-4 is stored from
      // angle 1-2-3 with d = 4, while angle 2-3-4 with d = 1 fails. This also rules out d = b.
      if (d > highest && bonded(e, d, c)) store(e, r.count4, r.ring4, {a, b, c, d});
    }
  }
}

void findRings5(Engine& e) {
  auto& r = e.ring_lists;
  for (int torsion = 1; torsion <= e.torsion_list.count; ++torsion) {
    const auto [a, b, c, d] = e.torsion_list.atoms[static_cast<std::size_t>(torsion)];
    const int highest = std::max({a, b, c, d});
    for (int x : bondedNeighbours(e, a)) {
      if (x > highest && bonded(e, x, d)) store(e, r.count5, r.ring5, {a, b, c, d, x});
    }
  }
}

void findRings6(Engine& e) {
  auto& r = e.ring_lists;
  for (int angle = 1; angle <= e.angle_list.count; ++angle) {
    const auto [a, b, c] = angleAtoms(e, angle);
    for (int d : bondedNeighbours(e, a)) {
      // The neighbours of a include b, and also c where the three form a triangle; neither can be
      // a new ring member.
      if (d == b || d == c) continue;
      for (int x : bondedNeighbours(e, c)) {
        if (x == b || x == a || x == d) continue;
        const int highest = std::max({a, b, c, d, x});
        for (int f : bondedNeighbours(e, d)) {
          // The highest atom f must lie opposite b, so one angle per ring qualifies: ring
          // 1-2-3-4-5-6 comes from angle 2-3-4 with d = 1, x = 5 and f = 6.
          if (f > highest && bonded(e, f, x)) store(e, r.count6, r.ring6, {d, a, b, c, x, f});
        }
      }
    }
  }
}

template <std::size_t Size, std::size_t Capacity>
void listRings(Engine& e, std::string_view size_name, int header_gap, int count,
               const std::array<std::array<int, Size>, Capacity>& table) {
  if (count == 0) return;
  const int out = e.io_units.output;
  e.files.write(out, "");
  e.files.write(out, Record().a(" ").a(size_name).a("-Membered Rings Contained in the Structure :").str());
  e.files.write(out, "");
  e.files.write(out, Record().x(11).a("Ring").x(header_gap).a("Atoms in Ring").str());
  e.files.write(out, "");
  for (int ring = 1; ring <= count; ++ring) {
    Record line;
    line.x(9).i(ring, 5).x(10);
    for (int atom : table[static_cast<std::size_t>(ring)]) line.i(atom, 6);
    e.files.write(out, line.str());
  }
}

}  // namespace

void rings(Engine& e) {
  auto& r = e.ring_lists;
  r.count3 = r.count4 = r.count5 = r.count6 = 0;
  if (e.bond_list.count == 0) bonds(e);
  if (e.angle_list.count == 0) angles(e);
  if (e.torsion_list.count == 0) torsions(e);

  findRings3(e);
  findRings4(e);
  findRings5(e);
  findRings6(e);

  if (e.output_switches.debug == 0) return;
  // The gap grows by 3 per ring member, half of the 6 columns an atom takes, which keeps the
  // heading centred over wider rows.
  listRings(e, "Three", 14, r.count3, r.ring3);
  listRings(e, "Four", 17, r.count4, r.ring4);
  listRings(e, "Five", 20, r.count5, r.ring5);
  listRings(e, "Six", 23, r.count6, r.ring6);
}

}  // namespace vlt::engine
