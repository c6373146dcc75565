/*
 * Gives every torsion in the torsion list its amplitude and phase for folds 1 to 6. Torsion
 * records are first echoed and stored in the forcefield tables, so that the lookup that follows
 * can find them. Each torsion's four atom classes make a key, and its ring membership picks the
 * one table searched for that key. The values go into e.torsion_list, and the phase terms are
 * derived there only after the last torsion has its phases. Torsions without an entry keep zeros
 * and are listed as undefined, unless hasUnknownElement holds for their atoms.
 */
#include "engine/setup/valence_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/class_keys.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/fold_records.h"
#include "engine/setup/parameter_assignment.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

using Key = FixedText<12>;
using TorsionAtoms = std::array<int, 4>;

// Only the echo rounds the phase to whole degrees (179.5 prints as 180); the record goes on to the
// table with its phase as read.
void echoTorsion(Engine& e, const FoldRecord& r, std::string_view ring_label) {
  const auto [a, b, c, d] = r.classes;
  Record record;
  record.x(1).i(a, 4).i(b, 4).i(c, 4).i(d, 4).x(1);
  // lround takes halves away from zero, as the echo wants.
  for (std::size_t f = 0; f < kTorsionFolds; ++f) record.f(r.amplitude[f], 6, 2).i(std::lround(r.phase[f]), 4);
  if (!ring_label.empty()) record.x(3).a(ring_label);
  e.files.write(e.io_units.output, record.str());
}

// The echo comes before the class check, so a record refused for its classes still shows in the
// output. A refused record returns before its key is built and leaves the table untouched.
template <typename Table>
void addTorsion(Engine& e, Table& table, const FoldRecord& r, std::string_view ring_label,
                std::string_view too_many) {
  echoTorsion(e, r, ring_label);
  const auto [a, b, c, d] = r.classes;
  if (!acceptClasses(e, {a, b, c, d}, " KTORS   --  Too many Atom Classes; Increase MAXCLASS")) return;
  storeParameter(e, table, torsionKey(a, b, c, d), FoldValues<6>{r.amplitude, r.phase}, too_many);
}

void addTorsionRecords(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  Heading heading(" Additional Torsional Parameters :", Record()
                                                            .x(5).a("Atom Classes")
                                                            .x(4).a("1-Fold").x(4).a("2-Fold").x(4).a("3-Fold")
                                                            .x(4).a("4-Fold").x(4).a("5-Fold").x(4).a("6-Fold")
                                                            .str());
  forEachRecord(e, {"TORSION ", "TORSION5 ", "TORSION4 "}, [&](const KeywordLine& line) {
    const FoldRecord r = readFoldRecord(line.rest);
    // Written from inside the callback, so a run without such records prints no heading, and the
    // three keywords share a single one.
    heading.writeOnce(e);
    if (line.is("TORSION ")) {
      addTorsion(e, t.torsion, r, "", " KTORS   --  Too many Torsional Angle Parameters");
    } else if (line.is("TORSION5 ")) {
      addTorsion(e, t.torsion5, r, ringLabel(5), " KTORS   --  Too many 5-Ring Torsional Parameters");
    } else {
      addTorsion(e, t.torsion4, r, ringLabel(4), " KTORS   --  Too many 4-Ring Torsional Parameters");
    }
  });
}

struct TorsionTables {
  int length = 0;
  int length5 = 0;
  int length4 = 0;
  bool use5 = false;
  bool use4 = false;
};

TorsionTables torsionTables(const Engine& e) {
  const ForcefieldTables& t = e.forcefield_tables;
  // The initialisers follow the member order length, length5, length4; reordering the struct would
  // silently swap the ring tables. The lengths are a snapshot, so records must be added before
  // this runs.
  TorsionTables tables{t.torsion.length(), t.torsion5.length(), t.torsion4.length()};
  tables.use5 = useRingTable(e, 5, tables.length5);
  tables.use4 = useRingTable(e, 4, tables.length4);
  return tables;
}

// An atom with a single neighbour cannot lie in a ring, which lets torsionRing give up early when
// either end atom is one.
bool terminal(const Engine& e, int atom) { return bondedNeighbours(e, atom).size() == 1; }

// The size of the small ring the torsion is found in (0 for none), tried
// only for the ring tables in use, the smaller ring first.
int torsionRing(const Engine& e, const TorsionAtoms& atoms, const TorsionTables& tables) {
  const auto [a, b, c, d] = atoms;
  if (terminal(e, a) || terminal(e, d)) return 0;
  // A bond from d back to a closes the ring a-b-c-d. With use4 false such a torsion goes on to the
  // five-ring test and, if that finds nothing, is looked up in TORSION like a chain.
  if (tables.use4 && bonded(e, d, a)) return 4;
  // In a five-membered ring a-b-c-d-n the fifth atom n is bonded to both d and a, so the search
  // runs over the neighbours of d.
  const auto of_d = bondedNeighbours(e, d);
  if (tables.use5 && std::any_of(of_d.begin(), of_d.end(), [&](int n) { return n != c && bonded(e, a, n); })) {
    return 5;
  }
  return 0;
}

int classOf(const Engine& e, int atom) { return e.atom_identities.atom_class[static_cast<std::size_t>(atom)]; }

// Uses the same torsionKey as addTorsion; stored and looked-up keys must be built alike or no
// entry would match.
Key keyOf(const Engine& e, const TorsionAtoms& atoms) {
  return torsionKey(classOf(e, atoms[0]), classOf(e, atoms[1]), classOf(e, atoms[2]), classOf(e, atoms[3]));
}

// Fills only elements 0 and 1 of each fold, amplitude and phase. The cosine and sine in elements 2
// and 3 are left to storePhaseTerms.
void setFolds(TorsionList& list, std::size_t torsion, const FoldValues<6>& values) {
  for (std::size_t f = 0; f < kTorsionFolds; ++f) {
    list.fold[f][torsion][0] = values.amplitude[f];
    list.fold[f][torsion][1] = values.phase[f];
  }
}

FoldValues<6> foldsOf(const TorsionList& list, std::size_t torsion) {
  FoldValues<6> values;
  for (std::size_t f = 0; f < kTorsionFolds; ++f) {
    values.amplitude[f] = list.fold[f][torsion][0];
    values.phase[f] = list.fold[f][torsion][1];
  }
  return values;
}

// Keys already found in TORSION, each with the first torsion that took it:
// most torsions share a few keys, and a repeat is served without a walk
// of the table. Its keys are distinct keys of TORSION, so it stays within
// the table's size.
class FoundKeys {
 public:
  explicit FoundKeys(int capacity) { found_.reserve(static_cast<std::size_t>(capacity)); }
  // Torsions are numbered from 1, so 0 is free to mean that the key has not been found yet.
  int torsionWith(const Key& key) const {
    const auto at = std::find_if(found_.begin(), found_.end(), [&](const Found& f) { return f.key == key; });
    return at == found_.end() ? 0 : at->torsion;
  }
  // Keeps the torsion's number, not its values: foldsOf reads them back from the list, so that
  // torsion's folds must stay unchanged while later ones are assigned. Call it only after
  // torsionWith gave 0, to keep the keys distinct.
  void add(const Key& key, int torsion) { found_.push_back({key, torsion}); }

 private:
  struct Found {
    Key key;
    int torsion = 0;
  };
  std::vector<Found> found_;
};

// The parameters of a torsion in no ring: served from the found keys or
// walked up in TORSION. False when TORSION has no entry.
bool assignChain(Engine& e, int torsion, const Key& key, int length, FoundKeys& found) {
  TorsionList& list = e.torsion_list;
  const auto slot = static_cast<std::size_t>(torsion);
  if (const int earlier = found.torsionWith(key); earlier != 0) {
    setFolds(list, slot, foldsOf(list, static_cast<std::size_t>(earlier)));
    return true;
  }
  const FoldValues<6>* entry = findParameter(e.forcefield_tables.torsion, length, key);
  // A miss is not remembered, so each further torsion with the same missing key walks the table
  // again.
  if (entry == nullptr) return false;
  found.add(key, torsion);
  setFolds(list, slot, *entry);
  return true;
}

// A ring torsion looks only in its ring table, with no fall-back.
bool assignRing(Engine& e, int torsion, const Key& key, int ring, const TorsionTables& tables) {
  const ForcefieldTables& t = e.forcefield_tables;
  // ring is 4 or 5 here, since assignTorsions sends 0 to assignChain. Ring hits are not added to
  // the found keys, which stand for TORSION entries alone.
  const FoldValues<6>* entry =
      ring == 4 ? findParameter(t.torsion4, tables.length4, key) : findParameter(t.torsion5, tables.length5, key);
  if (entry == nullptr) return false;
  setFolds(e.torsion_list, static_cast<std::size_t>(torsion), *entry);
  return true;
}

std::string undefinedTorsionRow(const Engine& e, std::string_view label, const TorsionAtoms& atoms) {
  const AtomIdentities& identities = e.atom_identities;
  Record row;
  row.x(1).a(label, 7).x(4);
  for (const int atom : atoms) row.i(atom, 6).a("-").a(identities.name[static_cast<std::size_t>(atom)].view());
  row.x(5);
  for (const int atom : atoms) row.i(classOf(e, atom), 5);
  return row.str();
}

// Each label is seven characters long, the width undefinedTorsionRow gives it, so the columns line
// up.
std::string_view undefinedLabel(int ring) {
  switch (ring) {
    case 4: return "4-Ring ";
    case 5: return "5-Ring ";
    default: return "Torsion";
  }
}

void assignTorsions(Engine& e) {
  const TorsionTables tables = torsionTables(e);
  FoundKeys found(tables.length);
  UndefinedListing undefined(" Undefined Torsional Parameters :",
                             Record().a(" Type").x(24).a("Atom Names").x(24).a("Atom Classes").str());
  TorsionList& list = e.torsion_list;
  for (int i = 1; i <= list.count; ++i) {
    const TorsionAtoms atoms = list.atoms[static_cast<std::size_t>(i)];
    const Key key = keyOf(e, atoms);
    // Zeroed before the lookup, so a torsion that finds no entry holds zero amplitudes rather than
    // values from an earlier setup.
    setFolds(list, static_cast<std::size_t>(i), FoldValues<6>{});
    const int ring = torsionRing(e, atoms, tables);
    const bool assigned =
        ring == 0 ? assignChain(e, i, key, tables.length, found) : assignRing(e, i, key, ring, tables);
    if (!assigned && !hasUnknownElement(e, atoms)) {
      undefined.report(e, undefinedTorsionRow(e, undefinedLabel(ring), atoms));
    }
  }
}

}  // namespace

void ktors(Engine& e) {
  addTorsionRecords(e);
  assignTorsions(e);
  storePhaseTerms(e.torsion_list);
  // Tests the number of torsions, not of those assigned: a list whose torsions are all undefined
  // leaves the switch as it was.
  if (e.torsion_list.count == 0) e.potential_switches.torsion = 0;
}

}  // namespace vlt::engine
