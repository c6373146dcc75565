/*
 * Turns the improper dihedral and improper torsion parameters into the terms of the system. Both
 * entry points go the same way: records from the key lines enter the table first, then each atom
 * with exactly three bonded neighbours is compared with the table entries, and each match is
 * appended to the term list with its strength divided by a symmetry factor. The centre's class
 * comes first in an improper dihedral key but third in an improper torsion key. When a list ends
 * up empty, its potential switch is set to 0.
 */
#include "engine/setup/valence_parameters.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/setup/class_keys.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/fold_records.h"
#include "engine/setup/free_format.h"
#include "engine/setup/parameter_assignment.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

using Key = FixedText<12>;
using Ordering = std::array<std::size_t, 3>;  // positions in the centre's neighbour list

// Has to agree with the 3 in FoldValues<3>, because the loops below index its arrays up to this
// count.
constexpr std::size_t kImptorFolds = 3;

// The orderings of a centre's neighbours b, c, d that an improper dihedral
// key may take after the centre: b c d, b d c, c b d, c d b, d b c, d c b.
constexpr std::array<Ordering, 6> kImproperOrderings = {
    {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
// The orderings (first, second, last) of neighbours a, b, d that an
// improper torsion key takes around the centre: a b i d, b a i d, a d i b,
// d a i b, b d i a, d b i a.
constexpr std::array<Ordering, 6> kImptorOrderings = {
    {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}}};

// An atom with exactly three bonded neighbours, in neighbour-list order.
struct Centre {
  // Atom numbers start at 1, so 0 is no atom.
  int atom = 0;
  std::array<int, 3> neighbours{};
};

int classOf(const Engine& e, int atom) { return e.atom_identities.atom_class[static_cast<std::size_t>(atom)]; }

// Orderings that read the same key would each take the whole parameter:
// the centre's terms share it instead, by the number of such orderings.
int symmetryFactor(const Engine& e, const Centre& centre) {
  // Each class takes three characters of the key, so equal slices mean equal classes. Neighbour
  // classes 5, 5, 7 give three different keys, each read by two orderings, hence 2; 5, 5, 5 gives
  // one key read by all six, hence 6.
  const auto [b, c, d] = centre.neighbours;
  const FixedText<9> numerals = writtenKey(classOf(e, b), classOf(e, c), classOf(e, d));
  const std::string_view q = numerals.view().substr(0, 3);
  const std::string_view r = numerals.view().substr(3, 3);
  const std::string_view s = numerals.view().substr(6, 3);
  if (q == r && r == s) return 6;
  if (q == r || r == s || q == s) return 2;
  return 1;
}

// Visits the centres in ascending atom number, which also fixes the order of the terms in the
// lists. Atoms with fewer or more than three neighbours get no improper term.
template <typename Visit>
void forEachCentre(const Engine& e, Visit&& visit) {
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const std::span<const int> neighbours = bondedNeighbours(e, i);
    if (neighbours.size() != 3) continue;
    visit(Centre{i, {neighbours[0], neighbours[1], neighbours[2]}});
  }
}

void addImproperRecords(Engine& e) {
  Heading heading(" Additional Improper Dihedral Parameters :",
                  Record().x(5).a("Atom Classes").x(12).a("K(ID)").x(10).a("Angle").str());
  forEachRecord(e, {"IMPROPER "}, [&](const KeywordLine& line) {
    int a = 0, b = 0, c = 0, d = 0;
    ImproperValues values;
    FreeFormat(line.rest).readAll(a, b, c, d, values.force_constant, values.ideal_angle);
    heading.writeOnce(e);
    e.files.write(e.io_units.output, Record()
                                         .x(1).i(a, 4).i(b, 4).i(c, 4).i(d, 4).x(4)
                                         .f(values.force_constant, 14, 4).f(values.ideal_angle, 14, 4)
                                         .str());
    // The echo is already written at this point, so a refused record still shows in the log but
    // does not reach the table.
    if (!acceptClasses(e, {a, b, c, d}, " KIMPROP  --  Too many Atom Classes; Increase MAXCLASS")) return;
    storeParameter(e, e.forcefield_tables.improper, writtenKey(a, b, c, d), values,
                   " KIMPROP  --  Too many Improper Dihedral Parameters");
  });
}

// The list is filled from index 1: the count is raised first and then serves as the index, so the
// limit has to be tested before that. Only the force constant is shared out; the ideal angle stays
// whole in each term. A constant of 12.0 with factor 2 gives two terms of 6.0 each.
void appendImproper(Engine& e, const std::array<int, 4>& atoms, const ImproperValues& values, int factor) {
  ImproperList& list = e.improper_list;
  if (list.count >= kMaxImpropers) fatalWith(e, " KIMPROP  --  Too many Improper Dihedrals; Increase MAXIMP");
  const auto term = static_cast<std::size_t>(++list.count);
  list.atoms[term] = atoms;
  list.force_constant[term] = values.force_constant / factor;
  list.ideal_angle[term] = values.ideal_angle;
}

// Every pair of an entry and a neighbour ordering whose key it equals makes
// one term, entries first.
void makeImpropers(Engine& e, const Centre& centre, int length) {
  std::array<Key, 6> keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Ordering& o = kImproperOrderings[k];
    keys[k] = writtenKey(classOf(e, centre.atom), classOf(e, centre.neighbours[o[0]]),
                         classOf(e, centre.neighbours[o[1]]), classOf(e, centre.neighbours[o[2]]));
  }
  // The centre leads all six keys, so the first key supplies its numeral. Entries for another
  // centre class are passed over without the six comparisons.
  const std::string_view centre_numeral = keys[0].view().substr(0, 3);
  const int factor = symmetryFactor(e, centre);
  const auto& table = e.forcefield_tables.improper;
  for (int n = 1; n <= length; ++n) {
    const auto& entry = table.entry(n);
    if (entry.key.view().substr(0, 3) != centre_numeral) continue;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // The search goes on after a match, because symmetryFactor counts on one term for every
      // ordering that reads the same key. With neighbour classes 5, 5, 7 an entry ending in 5 5 7
      // matches orderings 0 and 2, and each term gets half of the constant.
      if (entry.key != keys[k]) continue;
      const Ordering& o = kImproperOrderings[k];
      // The atoms are stored in the order of the matching key, so that they line up with the
      // classes the parameter was given for.
      appendImproper(e, {centre.atom, centre.neighbours[o[0]], centre.neighbours[o[1]], centre.neighbours[o[2]]},
                     entry.values, factor);
    }
  }
}

void addImptorRecords(Engine& e) {
  Heading heading(" Additional Improper Torsion Parameters :", Record()
                                                                    .x(5).a("Atom Classes")
                                                                    .x(12).a("1-Fold")
                                                                    .x(12).a("2-Fold")
                                                                    .x(12).a("3-Fold")
                                                                    .str());
  forEachRecord(e, {"IMPTORS "}, [&](const KeywordLine& line) {
    const FoldRecord r = readFoldRecord(line.rest);
    const auto [a, b, c, d] = r.classes;
    heading.writeOnce(e);
    Record echo;
    echo.x(1).i(a, 4).i(b, 4).i(c, 4).i(d, 4).x(2);
    FoldValues<3> values;
    // One loop fills both the echo line and the stored values, so the log shows the amplitudes and
    // phases that go to the table.
    for (std::size_t f = 0; f < kImptorFolds; ++f) {
      echo.f(r.amplitude[f], 11, 4).f(r.phase[f], 7, 1);
      values.amplitude[f] = r.amplitude[f];
      values.phase[f] = r.phase[f];
    }
    e.files.write(e.io_units.output, echo.str());
    if (!acceptClasses(e, {a, b, c, d}, " KIMPTOR  --  Too many Atom Classes; Increase MAXCLASS")) return;
    storeParameter(e, e.forcefield_tables.imptors, writtenKey(a, b, c, d), values,
                   " KIMPTOR  --  Too many Improper Torsion Parameters");
  });
}

// Works like appendImproper: the factor divides the amplitude of every fold, while the phase is an
// angle and is kept whole. Slot 0 of a fold's term holds the amplitude and slot 1 the phase.
void appendImptor(Engine& e, const std::array<int, 4>& atoms, const FoldValues<3>& values, int factor) {
  ImptorList& list = e.imptor_list;
  if (list.count >= kMaxImptors) fatalWith(e, " KIMPTOR  --  Too many Improper Torsions; Increase MAXIMP");
  const auto term = static_cast<std::size_t>(++list.count);
  list.atoms[term] = atoms;
  for (std::size_t f = 0; f < kImptorFolds; ++f) {
    list.fold[f][term][0] = values.amplitude[f] / factor;
    list.fold[f][term][1] = values.phase[f];
  }
}

// Follows makeImpropers with the centre third in the key: its numeral is therefore compared at
// characters 6 to 8 instead of 0 to 2, and the centre is also the third atom of the stored term.
void makeImptors(Engine& e, const Centre& centre, int length) {
  const int p = classOf(e, centre.atom);
  std::array<Key, 6> keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Ordering& o = kImptorOrderings[k];
    keys[k] = writtenKey(classOf(e, centre.neighbours[o[0]]), classOf(e, centre.neighbours[o[1]]), p,
                         classOf(e, centre.neighbours[o[2]]));
  }
  const std::string_view centre_numeral = keys[0].view().substr(6, 3);
  const int factor = symmetryFactor(e, centre);
  const auto& table = e.forcefield_tables.imptors;
  for (int n = 1; n <= length; ++n) {
    const auto& entry = table.entry(n);
    if (entry.key.view().substr(6, 3) != centre_numeral) continue;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (entry.key != keys[k]) continue;
      const Ordering& o = kImptorOrderings[k];
      appendImptor(e, {centre.neighbours[o[0]], centre.neighbours[o[1]], centre.atom, centre.neighbours[o[2]]},
                   entry.values, factor);
    }
  }
}

}  // namespace

void kimprop(Engine& e) {
  addImproperRecords(e);
  // Read only after the key-line records are stored, then handed down unchanged to every centre.
  const int length = e.forcefield_tables.improper.length();
  // The list is rebuilt from nothing, so a repeated call does not add to the terms of the previous
  // one.
  e.improper_list.count = 0;
  if (length > 0) forEachCentre(e, [&](const Centre& centre) { makeImpropers(e, centre, length); });
  if (e.improper_list.count == 0) e.potential_switches.improper = 0;
}

void kimptor(Engine& e) {
  addImptorRecords(e);
  const int length = e.forcefield_tables.imptors.length();
  e.imptor_list.count = 0;
  if (length > 0) {
    forEachCentre(e, [&](const Centre& centre) { makeImptors(e, centre, length); });
    // Runs once over the whole list, so it has to wait until the last centre has added its terms.
    storePhaseTerms(e.imptor_list);
  }
  if (e.imptor_list.count == 0) e.potential_switches.imptors = 0;
}

}  // namespace vlt::engine
