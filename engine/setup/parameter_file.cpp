/*
 * Settles which force-field parameter file to use, empties the tables and fills them one record at
 * a time. getprm runs these stages in that order, and readprm hands each line first to prmkey and
 * then to the one reader whose keyword matches. Keyed tables are filled from entry 1 in file
 * order, with Counts holding how far each has got; type, class and biotype data are stored
 * directly under their number. A number out of range or a full table ends the run through
 * fatalWith.
 */
#include "engine/setup/parameter_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/setup/class_keys.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/fold_records.h"
#include "engine/setup/forcefield_keywords.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/record_files.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

using KeyLine = FixedText<kKeyLineLength>;
using Line = FixedText<kParameterLineLength>;
using FileName = FixedText<kFileNameLength>;

// Works on the name in place: after a false result the caller holds the completed form, no longer
// the text it passed in.
bool completeName(FileName& name) {
  suffix(name.chars, "prm");
  version(name, "old");
  return RecordFiles::exists(name.view());
}

// The loop does not stop at the first match. Each PARAMETERS line writes into the same name, so
// with several of them the last one decides.
void takeParametersKeyword(const Engine& e, FileName& name) {
  for (int i = 1; i <= e.key_lines.count; ++i) {
    const KeyLine& line = e.key_lines.lines[static_cast<std::size_t>(i)];
    const KeywordLine keyword(line);
    if (!keyword.is("PARAMETERS ")) continue;
    int next = keyword.next;
    gettext(line.view(), name.chars, next);
  }
}

// Only the first four characters count, in either case, because completeName has already worked on
// the name by now: "none.prm" still means NONE.
bool namesNone(const FileName& name) {
  FixedText<4> start(name.view());
  upcase(start.chars);
  return start == FixedText<4>("NONE");
}

// Takes a single argument. False when there is none or when it names no file, and resolveName then
// falls back on the prompt.
bool takeArgument(Engine& e, FileName& name) {
  FixedText<kArgumentLength> argument;
  bool exist = false;
  nextarg(e, argument.chars, exist);
  if (!exist) return false;
  name.assign(argument.trimmed());
  return completeName(name);
}

// Asks the input unit for names until one names a file; the end of the
// input leaves nothing to ask and ends the run.
void promptForFile(Engine& e, FileName& name) {
  bool exist = false;
  while (!exist) {
    e.files.write(e.io_units.output, "");
    e.files.prompt(e.io_units.output, " Enter Potential Parameter File Name :  ");
    std::string answer;
    // A read error ends the run just as the end of the input does; otherwise the loop would ask
    // for ever.
    if (e.files.read(e.io_units.input, answer, kFileNameLength) != ReadResult::ok) {
      fatalWith(e, " GETPRM  --  Unable to Find the Potential Parameter File");
    }
    name.assign(answer);
    exist = completeName(name);
  }
}

// The name of the file to read; false when the name says NONE.
bool resolveName(Engine& e, FileName& name) {
  name.assign(std::string(e.file_names.base()) + ".prm");
  takeParametersKeyword(e, name);
  // Existence is tested before NONE, so a real file whose name begins with "none" is read rather
  // than skipped.
  if (completeName(name)) return true;
  if (namesNone(name)) return false;
  // promptForFile comes back only with a name that exists, so true holds on either path.
  if (!takeArgument(e, name)) promptForFile(e, name);
  return true;
}

// 0 and kMaxClasses are both accepted. The callers test a number before using it as an index or
// building a key from it.
void checkClass(Engine& e, int number) {
  if (number < 0 || number > kMaxClasses) fatalWith(e, " READPRM  --  Too many Atom Classes; Increase MAXCLASS");
}

void checkType(Engine& e, int number) {
  if (number < 0 || number > kMaxTypes) fatalWith(e, " READPRM  --  Too many Atom Types; Increase MAXTYP");
}

void checkBiotype(Engine& e, int number) {
  if (number < 0 || number > kMaxBiotypes) {
    fatalWith(e, " READPRM  --  Too many Biopolymer Types; Increase MAXBIO");
  }
}

template <typename... Classes>
void checkClasses(Engine& e, Classes... numbers) {
  (checkClass(e, numbers), ...);
}

// Appends after the entries this file has given the table so far; a full
// table ends the run rather than losing the record.
template <typename Table>
void append(Engine& e, Table& table, int& count, std::string_view name, const typename Table::Key& key,
            const decltype(Table::Entry::values)& values) {
  // count is the number of entries in use and entries start at 1, so the first record goes to
  // entry 1 and the last possible one to entry kCapacity. Keys are not compared: a repeated key
  // gets a second entry, and a look-up that stops at the first match, as findParameter does, sees
  // the earlier record. storeParameter differs, since it overwrites the entry with the equal key.
  if (count >= Table::kCapacity) fatalWith(e, " READPRM  --  Too many " + std::string(name) + " Parameters");
  ++count;
  table.entry(count) = {key, values};
}

// Entries stored by this file so far, per keyed table.
struct Counts {
  // Starts at zero in every readprm call, so a second file read without initprm in between would
  // overwrite the keyed tables from entry 1.
  int vdwpr = 0, hbond = 0;
  int bond = 0, bond5 = 0, bond4 = 0, bond3 = 0;
  int electneg = 0;
  int angle = 0, angle5 = 0, angle4 = 0, angle3 = 0, anglef = 0;
  int ureybrad = 0, improper = 0, imptors = 0;
  int torsion = 0, torsion5 = 0, torsion4 = 0;
};

// Bundles what a record reader needs. It holds only references, so it is valid just for the line
// being handled and must not be kept.
struct Reading {
  Engine& e;
  const Line& line;
  const KeywordLine& keyword;
  Counts& counts;

  // Every call starts a new reader at the first value after the keyword. To go on from where a
  // read stopped, keep the returned object, as readBiotype does.
  FreeFormat values() const { return FreeFormat(keyword.rest); }
};

// The blank line comes before the first echo only. echoed belongs to readprm, so each file read
// gets its own blank line.
void readEcho(Engine& e, std::string_view rest, bool& echoed) {
  if (!echoed) e.files.write(e.io_units.output, "");
  echoed = true;
  e.files.write(e.io_units.output, rest.substr(0, static_cast<std::size_t>(trimtext(rest))));
}

bool readRequired(FreeFormat& input, int& value) { return input.present() && input.read(value); }

// Goes over the line twice. The first pass reads the biotype number in free format; the second
// starts behind the keyword and uses getword and getstring just to move next past the name and
// description, whose text is not kept, to the type number after them. A line lacking either number
// is skipped without a message.
void readBiotype(const Reading& r) {
  FreeFormat first = r.values();
  int biotype = 0;
  if (!readRequired(first, biotype)) return;
  int next = r.keyword.next;
  FixedText<kKeywordLength> name;
  getword(r.line.view(), name.chars, next);
  Line description;
  getstring(r.line.view(), description.chars, next);
  // next is a column counted from 1, while substr counts from 0: with next at 31 the reading
  // starts at offset 30.
  FreeFormat after(r.line.view().substr(static_cast<std::size_t>(next - 1)));
  int type = 0;
  if (!readRequired(after, type)) return;
  checkBiotype(r.e, biotype);
  checkType(r.e, type);
  r.e.forcefield_tables.biotype[static_cast<std::size_t>(biotype)] = type;
}

// The fields are taken strictly from left to right, each call moving next on, so the order of the
// calls is the order of the columns.
void readAtom(const Reading& r) {
  const std::string_view text = r.line.view();
  int next = r.keyword.next;
  int type = 0;
  int atom_class = 0;
  getnumb(text, type, next);
  getnumb(text, atom_class, next);
  // A class of 0 means that the type is its own class: type 12 with class 0 is stored with class
  // 12. This must come before the range tests, which then cover the substituted number too.
  if (atom_class == 0) atom_class = type;
  if (type < 0 || type >= kMaxTypes) fatalWith(r.e, " READPRM  --  Too many Atom Types; Increase MAXTYP");
  if (atom_class < 0 || atom_class >= kMaxClasses) {
    fatalWith(r.e, " READPRM  --  Too many Atom Classes; Increase MAXCLASS");
  }
  ForcefieldTables& t = r.e.forcefield_tables;
  // Per-type data are stored under the type number itself, so a later ATOM record for the same
  // type replaces the earlier one.
  const auto slot = static_cast<std::size_t>(type);
  gettext(text, t.type_symbol[slot].chars, next);
  getstring(text, t.type_description[slot].chars, next);
  int atomic_number = 0;
  double mass = 0.0;
  int valence = 0;
  FreeFormat(text.substr(static_cast<std::size_t>(next - 1))).readAll(atomic_number, mass, valence);
  t.type_class[slot] = atom_class;
  t.type_atomic_number[slot] = atomic_number;
  t.type_mass[slot] = mass;
  t.type_valence[slot] = valence;
}

void readVdw(const Reading& r) {
  int number = 0;
  double radius = 0.0, depth = 0.0, reduction = 0.0;
  r.values().readAll(number, radius, depth, reduction);
  checkClass(r.e, number);
  ForcefieldTables& t = r.e.forcefield_tables;
  const auto slot = static_cast<std::size_t>(number);
  t.vdw_radius[slot] = radius;
  t.vdw_depth[slot] = depth;
  t.vdw_reduction[slot] = reduction;
  // Kept in step with the depth just stored: exactly 0.0 sets the flag and any other depth clears
  // it, so a later record for the class corrects both.
  r.e.vdw_pair_tables.zero_depth[slot] = depth == 0.0 ? 1 : 0;
}

// The 1-4 values have columns of their own, so the order of VDW and VDW14 records for a class does
// not matter.
void readVdw14(const Reading& r) {
  int number = 0;
  double radius = 0.0, depth = 0.0;
  r.values().readAll(number, radius, depth);
  checkClass(r.e, number);
  const auto slot = static_cast<std::size_t>(number);
  r.e.forcefield_tables.vdw_radius14[slot] = radius;
  r.e.forcefield_tables.vdw_depth14[slot] = depth;
}

void readCharge(const Reading& r) {
  int type = 0;
  double charge = 0.0;
  r.values().readAll(type, charge);
  checkType(r.e, type);
  r.e.forcefield_tables.type_charge[static_cast<std::size_t>(type)] = charge;
}

// VDWPR, HBOND and the BOND family: two classes and two values.
template <typename Table>
void readPair(const Reading& r, Table& table, int& count, std::string_view name) {
  int a = 0, b = 0;
  double first = 0.0, second = 0.0;
  r.values().readAll(a, b, first, second);
  // Must come before pairKey, since a key can only hold classes that have passed the range test.
  checkClasses(r.e, a, b);
  append(r.e, table, count, name, pairKey(a, b), {first, second});
}

// Serves ANGLE and its three ring variants. A record carries one force constant and up to three
// ideal values, which stay together in one entry.
template <typename Table>
void readAngle(const Reading& r, Table& table, int& count, std::string_view name) {
  int a = 0, b = 0, c = 0;
  AngleValues values;
  r.values().readAll(a, b, c, values.force_constant, values.ideal[0], values.ideal[1], values.ideal[2]);
  checkClasses(r.e, a, b, c);
  append(r.e, table, count, name, angleKey(a, b, c), values);
}

void readElectneg(const Reading& r) {
  int a = 0, b = 0, c = 0;
  ElectronegativityValue value;
  r.values().readAll(a, b, c, value.correction);
  checkClasses(r.e, a, b, c);
  // The key is built from three classes as for an angle, but the single correction goes to a table
  // of its own.
  append(r.e, r.e.forcefield_tables.electneg, r.counts.electneg, "Electronegativity", angleKey(a, b, c), value);
}

void readAnglef(const Reading& r) {
  int a = 0, b = 0, c = 0;
  FourierAngleValues values;
  r.values().readAll(a, b, c, values.force_constant, values.ideal_angle, values.fold);
  checkClasses(r.e, a, b, c);
  append(r.e, r.e.forcefield_tables.anglef, r.counts.anglef, "Fourier Angle Bending", angleKey(a, b, c), values);
}

void readUreybrad(const Reading& r) {
  int a = 0, b = 0, c = 0;
  UreyValues values;
  r.values().readAll(a, b, c, values.force_constant, values.ideal_distance);
  checkClasses(r.e, a, b, c);
  append(r.e, r.e.forcefield_tables.ureybrad, r.counts.ureybrad, "Urey-Bradley Interaction", angleKey(a, b, c),
         values);
}

void readImproper(const Reading& r) {
  int a = 0, b = 0, c = 0, d = 0;
  ImproperValues values;
  r.values().readAll(a, b, c, d, values.force_constant, values.ideal_angle);
  checkClasses(r.e, a, b, c, d);
  // Improper records build their key with writtenKey, torsions with torsionKey. A look-up has to
  // build its key with the same function or it will not find the entry.
  append(r.e, r.e.forcefield_tables.improper, r.counts.improper, "Improper Dihedral", writtenKey(a, b, c, d),
         values);
}

// Range-tests all four classes here, so that readImptors and readTorsion can build their keys
// straight away.
FoldRecord readFolds(const Reading& r) {
  const FoldRecord record = readFoldRecord(r.keyword.rest);
  for (const int number : record.classes) checkClass(r.e, number);
  return record;
}

// Copies amplitude and phase of folds 1 to Folds; anything the record holds beyond that is
// dropped. IMPTORS keeps three folds and the TORSION family six, both from the same FoldRecord.
template <int Folds>
FoldValues<Folds> firstFolds(const FoldRecord& record) {
  FoldValues<Folds> values;
  std::copy_n(record.amplitude.begin(), Folds, values.amplitude.begin());
  std::copy_n(record.phase.begin(), Folds, values.phase.begin());
  return values;
}

void readImptors(const Reading& r) {
  const FoldRecord record = readFolds(r);
  const auto& [a, b, c, d] = record.classes;
  append(r.e, r.e.forcefield_tables.imptors, r.counts.imptors, "Improper Torsion", writtenKey(a, b, c, d),
         firstFolds<3>(record));
}

template <typename Table>
void readTorsion(const Reading& r, Table& table, int& count, std::string_view name) {
  const FoldRecord record = readFolds(r);
  const auto& [a, b, c, d] = record.classes;
  append(r.e, table, count, name, torsionKey(a, b, c, d), firstFolds<6>(record));
}

// The result says whether the keyword belongs to this family, not whether a value was stored;
// readRecord uses it to decide whether to try the next family. Each keyword includes its trailing
// blank, so "BOND " does not take a BOND5 line and the order of the tests is free.
bool readStretchRecord(const Reading& r) {
  ForcefieldTables& t = r.e.forcefield_tables;
  Counts& n = r.counts;
  const KeywordLine& k = r.keyword;
  if (k.is("VDWPR ")) {
    readPair(r, t.vdwpr, n.vdwpr, "Special VDW Pair");
  } else if (k.is("HBOND ")) {
    readPair(r, t.hbond, n.hbond, "Hydrogen Bonding Pair");
  } else if (k.is("BOND ")) {
    readPair(r, t.bond, n.bond, "Bond Stretching");
  } else if (k.is("BOND5 ")) {
    readPair(r, t.bond5, n.bond5, "5-Ring Stretching");
  } else if (k.is("BOND4 ")) {
    readPair(r, t.bond4, n.bond4, "4-Ring Stretching");
  } else if (k.is("BOND3 ")) {
    readPair(r, t.bond3, n.bond3, "3-Ring Stretching");
  } else if (k.is("ELECTNEG ")) {
    readElectneg(r);
  } else {
    return false;
  }
  return true;
}

// Same contract as readStretchRecord: false leaves the line untouched for the next family.
bool readAngleRecord(const Reading& r) {
  ForcefieldTables& t = r.e.forcefield_tables;
  Counts& n = r.counts;
  const KeywordLine& k = r.keyword;
  if (k.is("ANGLE ")) {
    readAngle(r, t.angle, n.angle, "Bond Angle Bending");
  } else if (k.is("ANGLE5 ")) {
    readAngle(r, t.angle5, n.angle5, "5-Ring Angle Bending");
  } else if (k.is("ANGLE4 ")) {
    readAngle(r, t.angle4, n.angle4, "4-Ring Angle Bending");
  } else if (k.is("ANGLE3 ")) {
    readAngle(r, t.angle3, n.angle3, "3-Ring Angle Bending");
  } else if (k.is("ANGLEF ")) {
    readAnglef(r);
  } else if (k.is("UREYBRAD ")) {
    readUreybrad(r);
  } else {
    return false;
  }
  return true;
}

// Last family to be tried, so false here means that no reader knows the keyword.
bool readTorsionRecord(const Reading& r) {
  ForcefieldTables& t = r.e.forcefield_tables;
  Counts& n = r.counts;
  const KeywordLine& k = r.keyword;
  if (k.is("IMPROPER ")) {
    readImproper(r);
  } else if (k.is("IMPTORS ")) {
    readImptors(r);
  } else if (k.is("TORSION ")) {
    readTorsion(r, t.torsion, n.torsion, "Torsional Angle");
  } else if (k.is("TORSION5 ")) {
    readTorsion(r, t.torsion5, n.torsion5, "5-Ring Torsional");
  } else if (k.is("TORSION4 ")) {
    readTorsion(r, t.torsion4, n.torsion4, "4-Ring Torsional");
  } else {
    return false;
  }
  return true;
}

void readRecord(const Reading& r, bool& echoed) {
  const KeywordLine& k = r.keyword;
  if (k.is("ECHO ")) {
    readEcho(r.e, k.rest, echoed);
  } else if (k.is("BIOTYPE ")) {
    readBiotype(r);
  } else if (k.is("ATOM ")) {
    readAtom(r);
  } else if (k.is("VDW ")) {
    readVdw(r);
  } else if (k.is("VDW14 ")) {
    readVdw14(r);
  } else if (k.is("CHARGE ")) {
    readCharge(r);
  } else if (!readStretchRecord(r) && !readAngleRecord(r)) {
    // Reached only when neither earlier family claimed the keyword. The result is dropped on
    // purpose: other lines, such as settings handled by prmkey, are passed over in silence.
    readTorsionRecord(r);
  }
}

template <typename... Tables>
void clearTables(Tables&... tables) {
  (tables.clear(), ...);
}

}  // namespace

void getprm(Engine& e) {
  FileName name;
  const bool use_file = resolveName(e, name);
  // Comes before the NONE test, so a run without a file starts from empty tables and not from old
  // contents.
  initprm(e);
  if (!use_file) return;
  const int unit = freeunit(e);
  e.files.open(unit, name.view(), FileStatus::old_file);
  e.files.rewind(unit);
  readprm(e, unit);
  e.files.close(unit);
}

void initprm(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  t.forcefield.clear();
  t.type_mass.fill(0.0);
  t.type_class.fill(0);
  t.type_atomic_number.fill(0);
  t.type_valence.fill(0);
  t.type_charge.fill(0.0);
  for (auto& symbol : t.type_symbol) symbol.clear();
  for (auto& description : t.type_description) description.clear();
  t.biotype.fill(0);
  // The columns are visited through pointers so that the arrays themselves are filled; a list of
  // values would fill copies.
  for (auto* column : {&t.vdw_radius, &t.vdw_depth, &t.vdw_radius14, &t.vdw_depth14, &t.vdw_reduction}) {
    column->fill(0.0);
  }
  // Clearing makes the keys blank, and a blank key is what storeParameter takes as a free entry. A
  // new keyed table has to be added here as well as to Counts.
  clearTables(t.vdwpr, t.hbond, t.bond, t.bond5, t.bond4, t.bond3, t.electneg, t.angle, t.angle5, t.angle4,
              t.angle3, t.anglef, t.ureybrad, t.improper, t.imptors, t.torsion, t.torsion5, t.torsion4);
}

void readprm(Engine& e, int unit) {
  Counts counts;
  bool echoed = false;
  std::string record;
  // Stops at the end of the file and equally at a read error, keeping the records stored so far.
  while (e.files.read(unit, record, kParameterLineLength) == ReadResult::ok) {
    const Line line(record);
    const KeywordLine keyword(line);
    prmkey(e, line.view());
    // The Reading lives only for this call, and the line and keyword it refers to outlast it.
    readRecord(Reading{e, line, keyword, counts}, echoed);
  }
}

}  // namespace vlt::engine
