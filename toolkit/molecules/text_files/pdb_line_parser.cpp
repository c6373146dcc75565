/*
 * Takes single PDB lines apart without keeping any state between them. pdb_line_kind picks the
 * kind from the first characters, and the caller then chooses parse_atom_line, parse_conect_pairs
 * or compnd_title. Fields are cut out through column and columns, which turn 1-based columns into
 * string positions and tolerate short lines. The atom and residue names follow one of two rules,
 * chosen by NameColumns, while the chain, the numbers and the coordinates are read the same way
 * for both.
 */
#include "toolkit/molecules/text_files/pdb_line_parser.h"

#include <algorithm>

#include "toolkit/foundation/text/character_text.h"
#include "toolkit/molecules/file_io/free_format_numbers.h"
#include "toolkit/molecules/text_files/pdb_line_reader.h"

namespace vlt::toolkit {

namespace {

char column(std::string_view line, int c) {
  return c >= 1 && static_cast<std::size_t>(c) <= line.size() ? line[static_cast<std::size_t>(c - 1)] : ' ';
}

// Columns first to last, as far as the line reaches.
std::string_view columns(std::string_view line, int first, int last) {
  // Both ends are clamped, so a line of 30 characters asked for columns 27 to 54 gives substr(26,
  // 4), and one that ends before column 27 gives an empty view instead of a throw from substr.
  const auto from = std::min(static_cast<std::size_t>(first - 1), line.size());
  const auto to = std::min(static_cast<std::size_t>(last), line.size());
  return line.substr(from, to - from);
}

// The first non-blank column of first..last; 0 when all are blank.
int first_non_blank(std::string_view line, int first, int last) {
  for (int c = first; c <= last; ++c)
    if (column(line, c) != ' ') return c;
  // Columns start at 1, so 0 cannot be mistaken for a position.
  return 0;
}

// count characters from column start; columns past `limit` read as blanks.
std::string taken(std::string_view line, int start, int count, int limit) {
  std::string text;
  for (int c = start; c < start + count; ++c) text.push_back(c <= limit ? column(line, c) : ' ');
  return text;
}

// The atom name may start anywhere in columns 12 to 17. With the first non-blank in column 14 it
// is columns 14 to 17; with it in column 16, columns 16 and 17 and two blanks, so the residue name
// is never drawn in.
void fixed_names(std::string_view line, ParsedAtom& atom) {
  if (const int start = first_non_blank(line, 12, 17); start != 0) {
    set_field(atom.record.atom_name, taken(line, start, 4, 17));
  } else {
    set_field(atom.record.atom_name, "U");
    atom.atom_name_missing = true;
  }
  if (const int start = first_non_blank(line, 18, 20); start != 0) {
    set_field(atom.record.residue_name, columns(line, start, 20));
  } else {
    set_field(atom.record.residue_name, "UNK");
    atom.residue_name_missing = true;
  }
}

// The residue name's "UNK" is not written into the line: there it could
// reach column 22 and become the chain.
void relative_names(std::string_view line, ParsedAtom& atom) {
  // The name's start decides where the residue name is looked for: a start in column 14 gives
  // columns 18 to 20, one in column 12 gives 16 to 20. The missing flags are not set under this
  // rule.
  int start = first_non_blank(line, 12, 16);
  if (start != 0) {
    set_field(atom.record.atom_name, taken(line, start, 4, kPdbLineWidth));
  } else {
    // Columns 12 to 16 are blank, so the name is "U" and the three blanks
    // of columns 13 to 15.
    start = 12;
    set_field(atom.record.atom_name, "U   ");
  }
  if (const int residue = first_non_blank(line, start + 4, 20); residue != 0)
    set_field(atom.record.residue_name, taken(line, residue, 3, kPdbLineWidth));
  else
    set_field(atom.record.residue_name, "UNK");
}

bool is_separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PdbLineKind pdb_line_kind(std::string_view line) {
  // No prefix here begins another, so the order of the tests does not matter. Case does: a
  // lower-case line is of kind other.
  if (line.starts_with("ATOM")) return PdbLineKind::atom;
  if (line.starts_with("HETA")) return PdbLineKind::hetatm;
  if (line.starts_with("TER")) return PdbLineKind::ter;
  if (line.starts_with("CON")) return PdbLineKind::conect;
  if (line.starts_with("COMP")) return PdbLineKind::compnd;
  return PdbLineKind::other;
}

AtomLineFault parse_atom_line(std::string_view line, std::int32_t record_kind, NameColumns names, bool with_values,
                              ParsedAtom& atom) {
  // Clears what an earlier line left. After a fault the atom is only partly filled and must be
  // dropped by the caller.
  atom = ParsedAtom{};
  pdb_atom_record& record = atom.record;
  record.record_kind = record_kind;
  if (names == NameColumns::fixed)
    fixed_names(line, atom);
  else
    relative_names(line, atom);
  const char chain = column(line, 22);
  // A blank chain, or a line shorter than 22 columns, gives chain U.
  set_field(record.chain, chain == ' ' ? std::string_view("U") : std::string_view(&chain, 1));
  record.serial_number = leading_integer(columns(line, 7, 11), 0);
  record.residue_number = leading_integer(columns(line, 23, 26), 1);

  // An insertion code in column 27 would run into x.
  std::string coordinates(columns(line, 27, 54));
  // Only a letter is blanked; a digit or a sign in column 27 stays part of x. The text is copied
  // first because the view cannot be written to.
  if (!coordinates.empty() && is_letter(static_cast<unsigned char>(coordinates[0])) != 0) coordinates[0] = ' ';
  float xyz[3] = {};
  if (scan_reals(coordinates, xyz) != 3) return AtomLineFault::coordinates;
  record.x = xyz[0];
  record.y = xyz[1];
  record.z = xyz[2];
  if (!with_values) return AtomLineFault::none;
  float values[2] = {};
  if (scan_reals(columns(line, 55, kPdbLineWidth), values) != 2) return AtomLineFault::radius_and_charge;
  atom.radius = values[0];
  atom.charge = values[1];
  return AtomLineFault::none;
}

// The first number is held in atom and repeated for each later one: "CONECT 1 2 3" appends 1, 2,
// 1, 3. A line with only one number appends nothing.
bool parse_conect_pairs(std::string_view line, std::vector<int>& pairs, std::string& bad_token) {
  std::string_view rest = columns(line, 7, kPdbLineWidth);
  bool have_atom = false;
  int atom = 0;
  while (true) {
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return true;
    const auto end = std::min(std::ranges::find_if(rest, is_separator) - rest.begin(),
                              static_cast<std::ptrdiff_t>(rest.size()));
    const std::string_view token = rest.substr(0, static_cast<std::size_t>(end));
    // The token is taken off before it is judged, so each pass shortens rest and the loop ends.
    rest.remove_prefix(token.size());
    int number = 0;
    if (!integer_token(token, number)) {
      bad_token.assign(token);
      return false;
    }
    if (number == 0) return true;
    if (have_atom) {
      pairs.push_back(atom);
      pairs.push_back(number);
    } else {
      atom = number;
      have_atom = true;
    }
  }
}

std::string compnd_title(std::string_view line) {
  std::string_view rest = columns(line, 7, kPdbLineWidth);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Without a NUL, find gives npos and the minimum keeps the whole rest. Trailing blanks stay in
  // the title.
  return std::string(rest.substr(0, std::min(rest.find('\0'), rest.size())));
}

}  // namespace vlt::toolkit
