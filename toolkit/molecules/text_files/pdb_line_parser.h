#pragma once
// One PDB line taken apart. Columns are 1-based; a column past the end of a
// line reads as a blank, so nothing is read past a line however short.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

enum class PdbLineKind { other, atom, hetatm, ter, conect, compnd };

// By the line's first characters: ATOM, HETA, TER, CON, COMP.
PdbLineKind pdb_line_kind(std::string_view line);

// Where the two names are looked for: each in its own columns (the single
// file readers), or the residue name relative to the atom name's start
// (the reader of several files).
enum class NameColumns { fixed, relative };

struct ParsedAtom {
  pdb_atom_record record{};
  float radius = 0;
  float charge = 0;
  bool atom_name_missing = false;     // counted only in fixed columns
  bool residue_name_missing = false;
};

enum class AtomLineFault { none, coordinates, radius_and_charge };

// An ATOM or HETATM line into a record of the given kind; with_values also
// reads a radius and a charge after column 54. A line whose coordinate
// columns do not hold three numbers, or whose tail does not hold the two
// values, gives its fault and no atom.
AtomLineFault parse_atom_line(std::string_view line, std::int32_t record_kind, NameColumns names, bool with_values,
                              ParsedAtom& atom);

// At most this many pairs come from one line of 80 columns: 37 numbers
// between blanks from column 7 on, the first bonded to each later one.
inline constexpr int kMaxConectPairsPerLine = 36;

// The pairs of a CONECT line appended to pairs (two numbers each). A zero
// ends the line. A token that is not an integer ends it too: false, with
// the token in bad_token and the pairs before it kept.
bool parse_conect_pairs(std::string_view line, std::vector<int>& pairs, std::string& bad_token);

// A COMPND line's title: from its first non-blank at or after column 7 to
// the end of the line (cut at a NUL byte, which would split packed names).
std::string compnd_title(std::string_view line);

}  // namespace vlt::toolkit
