/*
 * Gives every atom its class, element, mass, valence and description, and reports atoms that
 * remain undefined or oddly bonded. The ATOM key lines are scanned twice, and the sign of their
 * number decides which pass uses them: positive numbers fill the type tables, negative ones
 * describe a single atom. Between the two passes the tables are copied to the atoms, so a line for
 * one atom overrides what its type gave. The listings come last and judge the final values.
 */
#include "engine/setup/atom_types.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/log_listing.h"
#include "engine/setup/record_format.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kUndefinedDescription = "Undefined Atom Type ";

// One ATOM key line as written; the class is 0 when the line gives none.
struct AtomLine {
  // Positive for an atom type, negative for one atom: -12 means atom 12.
  int number = 0;
  int atom_class = 0;
  FixedText<3> symbol;
  FixedText<20> description;
  int atomic_number = 0;
  double mass = 0.0;
  int valence = 0;
};

// Gives nothing for another keyword or when the last three values cannot all be read. The scanners
// share one position, so the calls must follow the order of the fields on the line.
std::optional<AtomLine> readAtomLine(const FixedText<kKeyLineLength>& line) {
  const KeywordLine keyword(line);
  if (!keyword.is("ATOM ")) return std::nullopt;
  AtomLine atom;
  int next = keyword.next;
  const std::string_view text = line.view();
  getnumb(text, atom.number, next);
  getnumb(text, atom.atom_class, next);
  gettext(text, atom.symbol.chars, next);
  getstring(text, atom.description.chars, next);
  // The position counts from 1 and the text from 0, hence the shift by one.
  FreeFormat values(text.substr(static_cast<std::size_t>(next - 1)));
  if (!values.readAll(atom.atomic_number, atom.mass, atom.valence)) return std::nullopt;
  return atom;
}

bool isType(int type) { return type >= 1 && type <= kMaxTypes; }
bool isClass(int atom_class) { return atom_class >= 1 && atom_class <= kMaxClasses; }
std::size_t at(int index) { return static_cast<std::size_t>(index); }

void write(Engine& e, std::string_view text) { e.files.write(e.io_units.output, text); }

void writeTypeHeading(Engine& e, std::string_view title) {
  writeHeading(e, title,
               Record()
                   .x(4)
                   .a("Type  Class  Symbol")
                   .x(4)
                   .a("Description")
                   .x(12)
                   .a("Atomic #")
                   .x(4)
                   .a("Mass")
                   .x(3)
                   .a("Valence")
                   .str());
}

// The number and class are passed apart from the line, because the line may hold a negated atom
// number and a class of 0.
void writeTypeRow(Engine& e, int number, int atom_class, const AtomLine& atom) {
  write(e, Record()
               .i(number, 7)
               .i(atom_class, 7)
               .x(5)
               .a(atom.symbol.view())
               .x(5)
               .a(atom.description.view())
               .i(atom.atomic_number, 8)
               .f(atom.mass, 12, 3)
               .i(atom.valence, 6)
               .str());
}

// A class of 0 stands for the line's own (type or atom) number.
int classFor(const AtomLine& atom, int number) { return atom.atom_class == 0 ? number : atom.atom_class; }

// Both passes go on to the next key line after this call, so several bad lines can be reported in
// one run.
void refuseClass(Engine& e) { reportAndAbort(e, " KATOM   --  Too many Atom Classes; Increase MAXCLASS"); }

// Numbers are checked before they index the tables, and a refused line changes nothing. A line for
// type 12 with class 0 gets class 12. When two lines name the same type, the later one wins.
void addTypes(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  bool listed = false;
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const std::optional<AtomLine> atom = readAtomLine(e.key_lines.lines[at(k)]);
    if (!atom || atom->number <= 0) continue;
    if (atom->number > kMaxTypes) {
      reportAndAbort(e, " KATOM   --  Too many Atom Types; Increase MAXTYP");
      continue;
    }
    const int type = atom->number;
    const int atom_class = classFor(*atom, type);
    if (!isClass(atom_class)) {
      refuseClass(e);
      continue;
    }
    // The heading waits for the first accepted line, so no empty table is printed.
    if (!listed) writeTypeHeading(e, " Additional Atom Type Parameters :");
    listed = true;
    t.type_class[at(type)] = atom_class;
    t.type_symbol[at(type)] = atom->symbol;
    t.type_description[at(type)] = atom->description;
    t.type_atomic_number[at(type)] = atom->atomic_number;
    t.type_mass[at(type)] = atom->mass;
    t.type_valence[at(type)] = atom->valence;
    writeTypeRow(e, type, atom_class, *atom);
  }
}

void assignFromTypes(Engine& e) {
  const ForcefieldTables& t = e.forcefield_tables;
  AtomIdentities& id = e.atom_identities;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const int type = e.atom_coordinates.type[at(i)];
    // The type is used as an index below, so a number out of range must leave the loop here. The
    // class of 0 is outside the valid range too, and the atom's name stays as it was.
    if (!isType(type)) {
      id.atom_class[at(i)] = 0;
      id.atomic_number[at(i)] = 0;
      id.mass[at(i)] = 0.0;
      id.valence[at(i)] = 0;
      id.description[at(i)].assign(kUndefinedDescription);
      continue;
    }
    id.atom_class[at(i)] = t.type_class[at(type)];
    id.atomic_number[at(i)] = t.type_atomic_number[at(type)];
    id.mass[at(i)] = t.type_mass[at(type)];
    id.valence[at(i)] = t.type_valence[at(type)];
    id.description[at(i)] = t.type_description[at(type)];
    // A type whose symbol was not set leaves the atom with the name it already has.
    if (t.type_symbol[at(type)] != FixedText<3>{}) id.name[at(i)] = t.type_symbol[at(type)];
  }
}

void assignSpecificAtoms(Engine& e) {
  AtomIdentities& id = e.atom_identities;
  const int n = e.atom_coordinates.count;
  bool listed = false;
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const std::optional<AtomLine> atom = readAtomLine(e.key_lines.lines[at(k)]);
    // Only -1 down to -n pass, so the negated number is a valid atom index. Numbers below -n are
    // passed over without a message.
    if (!atom || atom->number >= 0 || atom->number < -n) continue;
    const int i = -atom->number;
    // Here a class of 0 becomes the atom number, not the atom's type: a line for -12 without a
    // class gives class 12.
    const int atom_class = classFor(*atom, i);
    if (!isClass(atom_class)) {
      refuseClass(e);
      continue;
    }
    if (!listed) writeTypeHeading(e, " Additional Atom Types for Specific Atoms :");
    listed = true;
    id.atom_class[at(i)] = atom_class;
    id.name[at(i)] = atom->symbol;
    id.description[at(i)] = atom->description;
    id.atomic_number[at(i)] = atom->atomic_number;
    id.mass[at(i)] = atom->mass;
    id.valence[at(i)] = atom->valence;
    writeTypeRow(e, i, atom_class, *atom);
  }
}

// Both type and class must be in range. A line for one atom can repair its class but not its type,
// so such an atom is still listed. Each listed atom sets the abort flag, while the loop goes on to
// show them all.
void listUndefined(Engine& e) {
  bool listed = false;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const int type = e.atom_coordinates.type[at(i)];
    const int atom_class = e.atom_identities.atom_class[at(i)];
    if (isType(type) && isClass(atom_class)) continue;
    e.output_switches.abort = 1;
    if (!listed) {
      writeHeading(e, " Undefined Atom Types or Classes :",
                   Record().a(" Type").x(10).a("Atom Number").x(5).a("Atom Type").x(5).a("Atom Class").str());
    }
    listed = true;
    write(e, Record().a(" Atom").x(12).i(i, 5).x(10).i(type, 5).x(10).i(atom_class, 5).str());
  }
}

// Compares the expected valence with the neighbour counts, which must therefore be filled before
// katom runs. A mismatch is only listed and does not set the abort flag.
void listUnusualValences(Engine& e) {
  const AtomIdentities& id = e.atom_identities;
  bool listed = false;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const int found = e.connectivity_lists.count[at(i)];
    if (found == id.valence[at(i)]) continue;
    if (!listed) {
      const std::string columns =
          Record().a(" Type").x(11).a("Atom Name").x(6).a("Atom Type").x(7).a("Expected").x(4).a("Found").str();
      writeHeading(e, " Atoms with an Unusual Number of Attached Atoms :", columns);
    }
    listed = true;
    write(e, Record()
                 .a(" Valence")
                 .x(7)
                 .i(i, 5)
                 .a("-")
                 .a(id.name[at(i)].view())
                 .x(8)
                 .i(e.atom_coordinates.type[at(i)], 5)
                 .x(10)
                 .i(id.valence[at(i)], 5)
                 .x(5)
                 .i(found, 5)
                 .str());
  }
}

}  // namespace

// The order matters: the tables must be complete before atoms copy from them, and the lines for
// single atoms must follow that copy or it would overwrite them.
void katom(Engine& e) {
  addTypes(e);
  assignFromTypes(e);
  assignSpecificAtoms(e);
  listUndefined(e);
  listUnusualValences(e);
}

}  // namespace vlt::engine
