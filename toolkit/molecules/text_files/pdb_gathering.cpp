/*
 * Turns a stream of PDB lines into the growing vectors of one GatheredAtoms, which the readers
 * then copy into named arrays. gather_pdb_lines takes lines from a PdbLineReader, sorts them by
 * kind and passes the wanted ones to helpers that parse and append. Nothing is cleared first, so
 * several files can be gathered into the same object one after another. gathered_fits has to be
 * asked before the sizes are cast to int.
 */
#include "toolkit/molecules/text_files/pdb_gathering.h"

#include <climits>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/text_files/pdb_line_reader.h"

namespace vlt::toolkit {

namespace {

// Meant for atom and hetatm only: any other kind would come out as HETATM, and the switch in
// gather_pdb_lines keeps those away.
std::int32_t record_kind_of(PdbLineKind kind) { return kind == PdbLineKind::atom ? kRecordAtom : kRecordHetatm; }

void add_atom(std::string_view line, PdbLineKind kind, int number, const char* path, const GatherRules& rules,
              GatheredAtoms& into) {
  const bool with_values = rules.mode.kind == 1;
  ParsedAtom atom;
  switch (parse_atom_line(line, record_kind_of(kind), rules.names, with_values, atom)) {
    case AtomLineFault::coordinates:
      warning_printf("line %d of %s: columns 27-54 do not hold three coordinates; atom skipped\n", number, path);
      return;
    case AtomLineFault::radius_and_charge:
      warning_printf("line %d of %s: no radius and charge after column 54; atom skipped\n", number, path);
      return;
    case AtomLineFault::none:
      break;
  }
  // Reached only once the whole line has parsed, so a skipped atom leaves no half entry and
  // records, radii and charges stay equally long for kind 1.
  into.records.push_back(atom.record);
  if (with_values) {
    into.radii.push_back(atom.radius);
    into.charges.push_back(atom.charge);
  }
  if (rules.names == NameColumns::fixed) {
    into.missing_atom_names += atom.atom_name_missing ? 1 : 0;
    into.missing_residue_names += atom.residue_name_missing ? 1 : 0;
  }
}

void add_ter(const GatherRules& rules, GatheredAtoms& into) {
  into.records.push_back(ter_record());
  if (rules.mode.kind == 1) {
    // A TER record takes up an index like an atom does; without these zeros the values of later
    // atoms would shift against their records.
    into.radii.push_back(0);
    into.charges.push_back(0);
  }
}

void add_conect(std::string_view line, int number, const char* path, GatheredAtoms& into) {
  std::string bad_token;
  if (!parse_conect_pairs(line, into.pairs, bad_token))
    warning_printf("line %d of %s: CONECT field %s is not an integer; rest of the line skipped\n", number, path,
                   bad_token.c_str());
}

void add_title(std::string_view line, GatheredAtoms& into) {
  into.titles += compnd_title(line);
  // The terminator separates the packed titles. compnd_title cuts at a NUL, so title_count equals
  // the number of terminators, and an empty title still counts as one.
  into.titles += '\0';
  ++into.title_count;
}

}  // namespace

void gather_pdb_lines(std::FILE* stream, const char* path, const GatherRules& rules, GatheredAtoms& into) {
  const char* shown = path != nullptr ? path : "";
  PdbLineReader reader(stream);
  // One buffer serves the whole stream; the helpers get views of it that the next read
  // invalidates, so they must copy what they keep.
  std::string line;
  while (reader.next(line)) {
    const PdbLineKind kind = pdb_line_kind(line);
    switch (kind) {
      case PdbLineKind::atom:
      case PdbLineKind::hetatm:
        add_atom(line, kind, reader.line_number(), shown, rules, into);
        break;
      case PdbLineKind::ter:
        if (rules.mode.keep_ter) add_ter(rules, into);
        break;
      case PdbLineKind::conect:
        if (rules.conect) add_conect(line, reader.line_number(), shown, into);
        break;
      case PdbLineKind::compnd:
        if (rules.titles) add_title(line, into);
        break;
      case PdbLineKind::other:
        break;
    }
  }
  // The reader sets this flag only when next() returns false, so it is asked after the loop.
  if (reader.dropped_last_line()) warning_printf("last line of %s has no newline and was not read\n", shown);
}

bool gathered_fits(const GatheredAtoms& gathered, const char* path) {
  // The limits are on bytes, not elements: with 4-byte ints, pairs may hold 536870911 numbers.
  // Radii and charges need no test of their own, as there is at most one float per larger record.
  const bool fits = gathered.records.size() <= INT_MAX / sizeof(pdb_atom_record) &&
                    gathered.pairs.size() <= INT_MAX / sizeof(int) && gathered.titles.size() <= INT_MAX;
  if (!fits) error_printf("%s holds more than a memory table can take\n", path != nullptr ? path : "");
  return fits;
}

void report_missing_names(int handle, const GatheredAtoms& gathered) {
  if (gathered.missing_atom_names == 1)
    vq_printf(handle, "NB: One atom had no name field and so was given the name U by default\n");
  else if (gathered.missing_atom_names > 1)
    vq_printf(handle, "NB: %d atoms had no name fields and so were given the name U by default\n",
              gathered.missing_atom_names);
  if (gathered.missing_residue_names == 1)
    vq_printf(handle, "NB: One atom had no residue name field and so was given the name UNK by default\n");
  else if (gathered.missing_residue_names > 1)
    vq_printf(handle, "NB: %d atoms had no residue name fields and so were given the name UNK by default\n",
              gathered.missing_residue_names);
}

float* named_zeros(int handle, int count, const char* name) {
  if (count < 1) return nullptr;
  return static_cast<float*>(calloc_Z_array(handle, count, sizeof(float), name, nullptr));
}

}  // namespace vlt::toolkit
