/*
 * Gives every bond angle of the system its force constant and ideal angle. Parameters from key
 * lines are first added to the force field tables, harmonic ones to a general table or one for
 * rings of 3, 4 or 5 atoms, Fourier ones to their own. The tables are then measured and their
 * unset ideal angles filled in, which must follow the additions or the new entries would be
 * missed. Each angle is looked up by its atom classes, its ring size and the hydrogens on its
 * centre, with the Fourier table as second choice. Angles found in neither are listed in the log.
 */
#include "engine/setup/valence_parameters.h"

#include <algorithm>
#include <array>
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

constexpr std::string_view kClassRefusal = " KANGLE  --  Too many Atom Classes; Increase MAXCLASS";
constexpr std::array<std::string_view, 3> kHydrogenTags = {"0-H's", "1-H's", "2-H's"};
// The tables hold ideal angles for up to two hydrogens on the centre besides
// the end atoms; a centre with more takes the angle for two.
constexpr int kLastIdealColumn = 3;

struct AngleRecord {
  int a = 0;
  int b = 0;
  int c = 0;
  AngleValues values;
};

// Returns the record still open, so that the caller can append a hydrogen tag to the row.
Record angleEcho(const AngleRecord& r, double ideal, std::string_view ring_label) {
  Record record;
  record.x(4).i(r.a, 4).i(r.b, 4).i(r.c, 4).x(2).f(r.values.force_constant, 12, 3).f(ideal, 12, 3);
  if (!ring_label.empty()) record.x(3).a(ring_label);
  return record;
}

// An ideal angle of 0.0 means not given, here and in the lookups.
bool singleIdealAngle(const AngleValues& values) { return values.ideal[1] == 0.0 && values.ideal[2] == 0.0; }

void echoAngle(Engine& e, const AngleRecord& r, std::string_view ring_label) {
  const int log = e.io_units.output;
  if (singleIdealAngle(r.values)) {
    e.files.write(log, angleEcho(r, r.values.ideal[0], ring_label).str());
    return;
  }
  // One row per ideal angle given: 109.5, 0.0 and 107.8 print two rows, tagged 0-H's and 2-H's.
  for (std::size_t k = 0; k < kHydrogenTags.size(); ++k) {
    if (r.values.ideal[k] == 0.0) continue;
    e.files.write(log, angleEcho(r, r.values.ideal[k], ring_label).x(3).a(kHydrogenTags[k]).str());
  }
}

template <typename Table>
void addAngle(Engine& e, Table& table, const AngleRecord& r, std::string_view ring_label, std::string_view too_many) {
  // Echoed before the classes are checked, so a refused record still shows in the log next to its
  // message.
  echoAngle(e, r, ring_label);
  if (!acceptClasses(e, {r.a, r.b, r.c}, kClassRefusal)) return;
  storeParameter(e, table, angleKey(r.a, r.b, r.c), r.values, too_many);
}

void addAngleRecords(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  Heading heading(" Additional Angle Bending Parameters :",
                  Record().x(5).a("Atom Classes").x(9).a("K(B)").x(7).a("Angle").str());
  forEachRecord(e, {"ANGLE ", "ANGLE5 ", "ANGLE4 ", "ANGLE3 "}, [&](const KeywordLine& line) {
    AngleRecord r;
    FreeFormat(line.rest)
        .readAll(r.a, r.b, r.c, r.values.force_constant, r.values.ideal[0], r.values.ideal[1], r.values.ideal[2]);
    // The heading appears with the first record, so a run without such key lines prints none.
    heading.writeOnce(e);
    if (line.is("ANGLE ")) {
      addAngle(e, t.angle, r, "", " KANGLE  --  Too many Bond Angle Bending Parameters");
    } else if (line.is("ANGLE5 ")) {
      addAngle(e, t.angle5, r, ringLabel(5), " KANGLE  --  Too many 5-Ring Angle Bending Parameters");
    } else if (line.is("ANGLE4 ")) {
      addAngle(e, t.angle4, r, ringLabel(4), " KANGLE  --  Too many 4-Ring Angle Bending Parameters");
    } else {
      // Only ANGLE3 can arrive here, because the list given to forEachRecord admits four keywords;
      // a fifth added there needs its own branch.
      addAngle(e, t.angle3, r, ringLabel(3), " KANGLE  --  Too many 3-Ring Angle Bending Parameters");
    }
  });
}

void addFourierRecords(Engine& e) {
  Heading heading(" Additional Fourier Angle Bending Parameters :",
                  Record().x(5).a("Atom Classes").x(9).a("K(B)").x(7).a("Shift").x(6).a("Period").str());
  forEachRecord(e, {"ANGLEF "}, [&](const KeywordLine& line) {
    int a = 0, b = 0, c = 0;
    FourierAngleValues values;
    FreeFormat(line.rest).readAll(a, b, c, values.force_constant, values.ideal_angle, values.fold);
    heading.writeOnce(e);
    Record record;
    record.x(4).i(a, 4).i(b, 4).i(c, 4).x(2);
    record.f(values.force_constant, 12, 3).f(values.ideal_angle, 12, 3).f(values.fold, 12, 3);
    e.files.write(e.io_units.output, record.str());
    if (!acceptClasses(e, {a, b, c}, kClassRefusal)) return;
    storeParameter(e, e.forcefield_tables.anglef, angleKey(a, b, c), values,
                   " KANGLE  --  Too many Fourier Angle Bending Parameters");
  });
}

// A record with a single ideal angle serves every hydrogen count.
template <typename Table>
void serveEveryHydrogenCount(Table& table, int length) {
  for (int k = 1; k <= length; ++k) {
    AngleValues& values = table.entry(k).values;
    // 109.5 alone becomes 109.5 for all three counts. A record that gives 109.5 and 107.8 with 0.0
    // between them is left as it is, and the lookup passes over it for one hydrogen.
    if (singleIdealAngle(values)) values.ideal[1] = values.ideal[2] = values.ideal[0];
  }
}

// Table lengths and the ring tables in use, taken once before the angles are assigned. The lengths
// bound the searches, so they must be taken again if a table grows.
struct AngleTables {
  int length = 0;
  int length5 = 0;
  int length4 = 0;
  int length3 = 0;
  int lengthf = 0;
  bool use5 = false;
  bool use4 = false;
  bool use3 = false;
};

AngleTables prepareTables(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  // The values fill the lengths in the order they are declared; the three use flags stay false
  // until set below.
  AngleTables tables{t.angle.length(), t.angle5.length(), t.angle4.length(), t.angle3.length(), t.anglef.length()};
  serveEveryHydrogenCount(t.angle, tables.length);
  serveEveryHydrogenCount(t.angle5, tables.length5);
  serveEveryHydrogenCount(t.angle4, tables.length4);
  serveEveryHydrogenCount(t.angle3, tables.length3);
  tables.use5 = useRingTable(e, 5, tables.length5);
  tables.use4 = useRingTable(e, 4, tables.length4);
  tables.use3 = useRingTable(e, 3, tables.length3);
  return tables;
}

bool terminal(const Engine& e, int atom) { return bondedNeighbours(e, atom).size() == 1; }

// The centre's hydrogens besides the end atoms, plus one: the number of the
// ideal angle that applies.
int hydrogenColumn(const Engine& e, int a, int b, int c) {
  // For C-C-C in propane the centre has two further hydrogens, so the column is 3. For H-C-H on
  // that same centre both hydrogens are end atoms, so it is 1.
  const auto neighbours = bondedNeighbours(e, b);
  const auto hydrogens = std::count_if(neighbours.begin(), neighbours.end(), [&](int d) {
    return d != a && d != c && e.atom_identities.atomic_number[static_cast<std::size_t>(d)] == 1;
  });
  return std::min(1 + static_cast<int>(hydrogens), kLastIdealColumn);
}

// The size of the small ring the angle a-b-c is found in (0 for none), tried
// only for the ring tables in use, smallest first.
int angleRing(const Engine& e, int a, int b, int c, const AngleTables& tables) {
  // An end atom with a single bond cannot be part of a ring, so the searches below are spared.
  if (terminal(e, a) || terminal(e, c)) return 0;
  const auto of_a = bondedNeighbours(e, a);
  // Asks whether some neighbour of a other than the centre satisfies the given test for reaching
  // c.
  const auto beyond_a = [&](auto&& reaches_c) {
    return std::any_of(of_a.begin(), of_a.end(), [&](int d) { return d != b && reaches_c(d); });
  };
  // A direct bond a-c closes three atoms. Below, one atom d bonded to both closes four, and a d
  // two bonds from c closes five. Trying the smallest first gives an angle that fits several rings
  // the smallest in use.
  if (tables.use3 && bonded(e, a, c)) return 3;
  if (tables.use4 && beyond_a([&](int d) { return bonded(e, c, d); })) return 4;
  if (tables.use5 && beyond_a([&](int d) { return partner13(e, c, d); })) return 5;
  return 0;
}

// The first entry with the key whose ideal angle for the hydrogen count is set.
template <typename Table>
const AngleValues* findHarmonic(const Table& table, int length, const FixedText<9>& key, int column) {
  for (int k = 1; k <= length; ++k) {
    const auto& entry = table.entry(k);
    // An entry with the right classes but no angle for this column does not end the search, so a
    // later entry with the same key can still serve.
    if (entry.key == key && entry.values.ideal[static_cast<std::size_t>(column - 1)] != 0.0) return &entry.values;
  }
  return nullptr;
}

const AngleValues* findHarmonic(const Engine& e, const AngleTables& tables, int ring, const FixedText<9>& key,
                                int column) {
  const ForcefieldTables& t = e.forcefield_tables;
  // Only one table is searched. An angle in a ring does not fall back to the general table when
  // its ring table has no match; it goes on to the Fourier table.
  switch (ring) {
    case 3: return findHarmonic(t.angle3, tables.length3, key, column);
    case 4: return findHarmonic(t.angle4, tables.length4, key, column);
    case 5: return findHarmonic(t.angle5, tables.length5, key, column);
    default: return findHarmonic(t.angle, tables.length, key, column);
  }
}

std::string undefinedAngleRow(const Engine& e, std::string_view label, const std::array<int, 3>& atoms) {
  const AtomIdentities& identities = e.atom_identities;
  Record record;
  record.x(1).a(label, 6).x(5);
  for (int atom : atoms) record.i(atom, 6).a("-").a(identities.name[static_cast<std::size_t>(atom)].view());
  record.x(7);
  for (int atom : atoms) record.i(identities.atom_class[static_cast<std::size_t>(atom)], 5);
  return record.str();
}

void assignAngles(Engine& e, const AngleTables& tables) {
  UndefinedListing undefined(" Undefined Angle Bending Parameters :",
                             Record().a(" Type").x(18).a("Atom Names").x(19).a("Atom Classes").str());
  AngleList& list = e.angle_list;
  const auto& classes = e.atom_identities.atom_class;
  for (int i = 1; i <= list.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const std::array<int, 3> atoms = {list.atoms[slot][0], list.atoms[slot][1], list.atoms[slot][2]};
    const auto [a, b, c] = atoms;
    const FixedText<9> key = angleKey(classes[static_cast<std::size_t>(a)], classes[static_cast<std::size_t>(b)],
                                      classes[static_cast<std::size_t>(c)]);
    // Cleared first, so an angle without parameters keeps a force constant of 0 and its type reads
    // HARMONIC.
    list.force_constant[slot] = 0.0;
    list.ideal_angle[slot] = 0.0;
    list.fourier_fold[slot] = 0.0;
    list.type[slot].assign("HARMONIC");
    const int column = hydrogenColumn(e, a, b, c);
    const int ring = angleRing(e, a, b, c, tables);
    if (const AngleValues* harmonic = findHarmonic(e, tables, ring, key, column)) {
      list.force_constant[slot] = harmonic->force_constant;
      // Columns count from 1 and the array from 0. The value is not 0.0, since the search skips
      // unset angles.
      list.ideal_angle[slot] = harmonic->ideal[static_cast<std::size_t>(column - 1)];
    } else if (const FourierAngleValues* fourier = findParameter(e.forcefield_tables.anglef, tables.lengthf, key)) {
      list.force_constant[slot] = fourier->force_constant;
      list.ideal_angle[slot] = fourier->ideal_angle;
      list.fourier_fold[slot] = fourier->fold;
      list.type[slot].assign("FOURIER");
    } else if (!hasUnknownElement(e, atoms)) {
      undefined.report(e, undefinedAngleRow(e, ring == 0 ? "Angle " : ringLabel(ring), atoms));
    }
  }
}

}  // namespace

void kangle(Engine& e) {
  addAngleRecords(e);
  addFourierRecords(e);
  const AngleTables tables = prepareTables(e);
  assignAngles(e, tables);
  // A system without angles switches the whole energy term off.
  if (e.angle_list.count == 0) e.potential_switches.angle = 0;
}

}  // namespace vlt::engine
