/*
 * Assigns a force constant and an ideal length to every bond, then shifts ideal lengths for
 * electronegative substituents. BOND key lines first extend the general and ring tables; each bond
 * is then looked up by the classes of its atoms in the table for the ring it lies in. The
 * electronegativity step follows, because it adds to lengths the lookup has just set. It finds its
 * bonds through the angle and torsion lists, which must already be built.
 */
#include "engine/setup/valence_parameters.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engine/setup/class_keys.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/parameter_assignment.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kBondClassRefusal = " KBOND   --  Too many Atom Classes; Increase MAXCLASS";
constexpr std::string_view kElectnegClassRefusal = " KENEG   --  Too many Atom Classes; Increase MAXCLASS";
// A torsion's substituent sits one bond further away than an angle's.
constexpr double kTorsionShare = 0.4;

struct StretchRecord {
  int a = 0;
  int b = 0;
  StretchValues values;
};

StretchRecord readStretch(const KeywordLine& line) {
  StretchRecord r;
  FreeFormat(line.rest).readAll(r.a, r.b, r.values.force_constant, r.values.ideal_length);
  return r;
}

void echoStretch(Engine& e, const StretchRecord& r, std::string_view ring_label) {
  Record record;
  record.x(6).i(r.a, 4).i(r.b, 4).x(4).f(r.values.force_constant, 12, 3).f(r.values.ideal_length, 12, 4);
  if (!ring_label.empty()) record.x(3).a(ring_label);
  e.files.write(e.io_units.output, record.str());
}

// The record is echoed before its classes are checked, so a refused line still shows in the log.
// The table is a template parameter so that the general and ring tables share this code.
template <typename Table>
void addStretch(Engine& e, Table& table, const StretchRecord& r, std::string_view ring_label,
                std::string_view too_many) {
  echoStretch(e, r, ring_label);
  if (!acceptClasses(e, {r.a, r.b}, kBondClassRefusal)) return;
  storeParameter(e, table, pairKey(r.a, r.b), r.values, too_many);
}

void addBondRecords(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  Heading heading(" Additional Bond Stretching Parameters :",
                  Record().x(5).a("Atom Classes").x(9).a("K(S)").x(6).a("Length").str());
  forEachRecord(e, {"BOND ", "BOND5 ", "BOND4 ", "BOND3 "}, [&](const KeywordLine& line) {
    const StretchRecord r = readStretch(line);
    heading.writeOnce(e);
    if (line.is("BOND ")) {
      addStretch(e, t.bond, r, "", " KBOND   --  Too many Bond Stretching Parameters");
    } else if (line.is("BOND5 ")) {
      addStretch(e, t.bond5, r, ringLabel(5), " KBOND   --  Too many 5-Ring Stretching Parameters");
    } else if (line.is("BOND4 ")) {
      addStretch(e, t.bond4, r, ringLabel(4), " KBOND   --  Too many 4-Ring Stretching Parameters");
    } else {
      addStretch(e, t.bond3, r, ringLabel(3), " KBOND   --  Too many 3-Ring Stretching Parameters");
    }
  });
}

// Table lengths and ring switches, worked out once before the loop over the bonds. They must be
// taken after the key lines are added, or the new entries would lie beyond the lengths searched.
struct BondTables {
  int length = 0;
  int length5 = 0;
  int length4 = 0;
  int length3 = 0;
  bool use5 = false;
  bool use4 = false;
  bool use3 = false;
};

BondTables bondTables(const Engine& e) {
  const ForcefieldTables& t = e.forcefield_tables;
  // The values fill the members in declaration order, so reordering the struct would silently swap
  // the lengths.
  BondTables tables{t.bond.length(), t.bond5.length(), t.bond4.length(), t.bond3.length()};
  tables.use5 = useRingTable(e, 5, tables.length5);
  tables.use4 = useRingTable(e, 4, tables.length4);
  tables.use3 = useRingTable(e, 3, tables.length3);
  return tables;
}

// An atom with a single neighbour cannot be part of a ring, which spares the ring searches.
bool terminal(const Engine& e, int atom) { return bondedNeighbours(e, atom).size() == 1; }

template <typename Predicate>
bool anyOf(std::span<const int> atoms, Predicate&& test) {
  return std::any_of(atoms.begin(), atoms.end(), test);
}

// Some neighbour c of a other than b is bonded to some neighbour d of b
// other than a.
bool closesFourRing(const Engine& e, int a, int b) {
  const auto of_b = bondedNeighbours(e, b);
  return anyOf(bondedNeighbours(e, a), [&](int c) {
    // Both exclusions are needed: with c equal to b, or d equal to a, the bond would count as its
    // own ring. In the ring 1-2-3-4, the bond 1-2 is found through c = 4 and d = 3.
    return c != b && anyOf(of_b, [&](int d) { return d != a && bonded(e, c, d); });
  });
}

// The size of the small ring the bond a-b is found in (0 for none), tried
// only for the ring tables in use, smallest first.
int bondRing(const Engine& e, int a, int b, const BondTables& tables) {
  if (terminal(e, a) || terminal(e, b)) return 0;
  // A neighbour shared by both ends closes a three-membered ring. A bond that lies in rings of
  // three and four gets 3, since the first hit returns.
  if (tables.use3 && anyOf(bondedNeighbours(e, a), [&](int c) { return bonded(e, b, c); })) return 3;
  if (tables.use4 && closesFourRing(e, a, b)) return 4;
  // In the ring 1-2-3-4-5, atom 4 is two bonds from atom 1 through 5 and two bonds from atom 2
  // through 3, so it is a 1,3 partner of both ends.
  if (tables.use5 && anyOf(partners13(e, a), [&](int p) { return partner13(e, b, p); })) return 5;
  return 0;
}

// The ring size alone picks the table. A ring bond missing from its ring table does not fall back
// on the general one; the null result makes the caller treat it as undefined.
const StretchValues* findStretch(const Engine& e, const BondTables& tables, int ring, const FixedText<6>& key) {
  const ForcefieldTables& t = e.forcefield_tables;
  switch (ring) {
    case 3: return findParameter(t.bond3, tables.length3, key);
    case 4: return findParameter(t.bond4, tables.length4, key);
    case 5: return findParameter(t.bond5, tables.length5, key);
    default: return findParameter(t.bond, tables.length, key);
  }
}

std::string undefinedBondRow(const Engine& e, std::string_view label, const std::array<int, 2>& atoms) {
  const AtomIdentities& identities = e.atom_identities;
  Record record;
  record.x(1).a(label, 6).x(5);
  for (int atom : atoms) record.i(atom, 6).a("-").a(identities.name[static_cast<std::size_t>(atom)].view());
  record.x(7);
  for (int atom : atoms) record.i(identities.atom_class[static_cast<std::size_t>(atom)], 5);
  return record.str();
}

void assignBonds(Engine& e) {
  const BondTables tables = bondTables(e);
  UndefinedListing undefined(" Undefined Bond Stretching Parameters :",
                             Record().a(" Type").x(13).a("Atom Names").x(11).a("Atom Classes").str());
  BondList& list = e.bond_list;
  for (int i = 1; i <= list.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const std::array<int, 2> atoms = list.atoms[slot];
    const auto [a, b] = atoms;
    // Cleared first, so a bond without parameters ends with zeros and not with values from before.
    // If an atom's element is unknown, the zeros stay without a report.
    list.force_constant[slot] = 0.0;
    list.ideal_length[slot] = 0.0;
    const int ring = bondRing(e, a, b, tables);
    const FixedText<6> key = pairKey(e.atom_identities.atom_class[static_cast<std::size_t>(a)],
                                     e.atom_identities.atom_class[static_cast<std::size_t>(b)]);
    if (const StretchValues* found = findStretch(e, tables, ring, key)) {
      list.force_constant[slot] = found->force_constant;
      list.ideal_length[slot] = found->ideal_length;
    } else if (!hasUnknownElement(e, atoms)) {
      undefined.report(e, undefinedBondRow(e, ring == 0 ? "Bond  " : ringLabel(ring), atoms));
    }
  }
}

// Classes a and b name the bond to correct, and c is the substituent that causes the shift.
struct ElectnegRecord {
  int a = 0;
  int b = 0;
  int c = 0;
  ElectronegativityValue value;
};

void addElectnegRecords(Engine& e) {
  Heading heading(" Additional Electronegativity Parameters :",
                  Record().x(5).a("Atom Classes").x(18).a("dLength").str());
  forEachRecord(e, {"ELECTNEG "}, [&](const KeywordLine& line) {
    ElectnegRecord r;
    FreeFormat(line.rest).readAll(r.a, r.b, r.c, r.value.correction);
    heading.writeOnce(e);
    e.files.write(e.io_units.output,
                  Record().x(4).i(r.a, 4).i(r.b, 4).i(r.c, 4).x(14).f(r.value.correction, 12, 4).str());
    if (!acceptClasses(e, {r.a, r.b, r.c}, kElectnegClassRefusal)) return;
    // Key lines keep the order written: the first two classes name the bond.
    storeParameter(e, e.forcefield_tables.electneg, writtenKey(r.a, r.b, r.c), r.value,
                   " KENEG   --  Too many Electronegativity Parameters");
  });
}

// Adds to the ideal length of the bond first-second, found through the
// first atom's list of bonds.
void correctBond(Engine& e, int first, int second, double amount) {
  // The neighbour list and the atom's bond list run in parallel: the bond in a slot leads to the
  // neighbour in the same slot. If second is not a neighbour of first, nothing changes.
  const auto neighbours = bondedNeighbours(e, first);
  const auto& bonds_of_first = e.bond_list.of_atom[static_cast<std::size_t>(first)];
  for (std::size_t slot = 0; slot < neighbours.size(); ++slot) {
    if (neighbours[slot] == second) e.bond_list.ideal_length[static_cast<std::size_t>(bonds_of_first[slot])] += amount;
  }
}

int classOf(const Engine& e, int atom) { return e.atom_identities.atom_class[static_cast<std::size_t>(atom)]; }
int elementOf(const Engine& e, int atom) { return e.atom_identities.atomic_number[static_cast<std::size_t>(atom)]; }

// Tells the caller which end of the angle or torsion to correct; the default means that no entry
// matched.
struct Correction {
  enum class Bond { none, first, second } bond = Bond::none;  // the bond of the key that matched
  double amount = 0.0;
};

// The first entry equal to either key decides, the first key tested first
// at each entry.
Correction findCorrection(const Engine& e, int length, const FixedText<9>& k1, const FixedText<9>& k2) {
  const auto& table = e.forcefield_tables.electneg;
  // Table order outranks key order: an early entry equal to k2 wins over a later one equal to k1.
  for (int k = 1; k <= length; ++k) {
    const auto& entry = table.entry(k);
    if (entry.key == k1) return {Correction::Bond::first, entry.values.correction};
    if (entry.key == k2) return {Correction::Bond::second, entry.values.correction};
  }
  return {};
}

// Each angle is tried from both ends. For classes 1-2-6, an entry 1 2 6 shifts the bond a-b, and
// an entry 6 2 1 shifts the bond c-b. Shifts add up when a bond belongs to several angles.
void correctFromAngles(Engine& e, int length) {
  const AngleList& angles = e.angle_list;
  for (int i = 1; i <= angles.count; ++i) {
    const auto& atoms = angles.atoms[static_cast<std::size_t>(i)];
    const int a = atoms[0], b = atoms[1], c = atoms[2];
    const Correction found = findCorrection(e, length, writtenKey(classOf(e, a), classOf(e, b), classOf(e, c)),
                                            writtenKey(classOf(e, c), classOf(e, b), classOf(e, a)));
    if (found.bond == Correction::Bond::first) correctBond(e, a, b, found.amount);
    if (found.bond == Correction::Bond::second) correctBond(e, c, b, found.amount);
  }
}

// The key skips the atom next to the substituent: k1 takes a, b and d for the bond a-b, and k2
// takes d, c and a for the bond d-c. A table value of -0.010 shifts the length by -0.004.
void correctFromTorsions(Engine& e, int length) {
  const TorsionList& torsions = e.torsion_list;
  for (int i = 1; i <= torsions.count; ++i) {
    const auto& atoms = torsions.atoms[static_cast<std::size_t>(i)];
    const int a = atoms[0], b = atoms[1], c = atoms[2], d = atoms[3];
    // A hydrogen (or an unknown element) as substituent corrects nothing;
    // a blank key matches no entry.
    const auto k1 = elementOf(e, d) <= 1 ? FixedText<9>{} : writtenKey(classOf(e, a), classOf(e, b), classOf(e, d));
    const auto k2 = elementOf(e, a) <= 1 ? FixedText<9>{} : writtenKey(classOf(e, d), classOf(e, c), classOf(e, a));
    const Correction found = findCorrection(e, length, k1, k2);
    if (found.bond == Correction::Bond::first) correctBond(e, a, b, kTorsionShare * found.amount);
    if (found.bond == Correction::Bond::second) correctBond(e, d, c, kTorsionShare * found.amount);
  }
}

}  // namespace

// The tables are filled first, then read for each bond, and keneg runs last because assignBonds
// resets the lengths. With no bonds, the stretching term is switched off.
void kbond(Engine& e) {
  addBondRecords(e);
  assignBonds(e);
  keneg(e);
  if (e.bond_list.count == 0) e.potential_switches.bond = 0;
}

// Corrections are added in place, so a second call without a fresh assignment would apply them
// twice. The length is taken after the key lines are read, and an empty table ends the work early.
void keneg(Engine& e) {
  addElectnegRecords(e);
  const int length = e.forcefield_tables.electneg.length();
  if (length == 0) return;
  correctFromAngles(e, length);
  correctFromTorsions(e, length);
}

}  // namespace vlt::engine
