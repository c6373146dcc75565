#pragma once
// Radius and charge tables of name patterns. Each pattern gives an atom
// name, a residue name and a chain, in which "?" stands for any character,
// and a value; every atom record gets the value of the most specific
// pattern that matches it.

#include <cstdint>

#include "toolkit/molecules/atoms/pdb_atom_record.h"

struct radius_pattern {
  char atom_name[4];
  char residue_name[4];  // the fourth character is kept but never compared
  char chain;
  float value;
  // Bit k for a fixed atom-name character k (0..3), bit 4 + k for a fixed
  // residue character k (0..2), bit 7 for a fixed chain: compared as a
  // number, a fixed chain outweighs all names, a residue character all
  // atom-name characters, and a later character the earlier ones.
  std::int32_t specificity;
};

namespace vlt::toolkit {

inline constexpr int kPatternModeCharge = 0;
inline constexpr int kPatternModeRadius = 1;
inline constexpr int kPatternGrowth = 100;
// Only this many characters of a pattern line are read.
inline constexpr int kPatternLineWidth = 21;

}  // namespace vlt::toolkit

// Reads a radius file (mode 1: atom name columns 1-4, residue 7-10, value
// from 13) or a charge file (mode 0: the same names, chain 14, value from
// 16) into the handle's named array "r". Lines with "!" in column 1 and the
// first other line (the title) are skipped, as are blank lines; an "!" later
// on a line ends it. 1 with the patterns and their count handed back; 0
// with nothing handed back for a file that does not open ("Cannot open file
// %s"), a pattern line without a readable value, or another mode.
int read_pattern_file(int handle, const char* path, radius_pattern** patterns, int* count, int mode);

// values[i] is the value of the matching pattern of highest specificity for
// record i (the earliest of equals), 0.0 when none matches. Names compare
// byte for byte, blanks and terminators included.
void match_radius_patterns(const pdb_atom_record* records, int record_count, const radius_pattern* patterns,
                           int pattern_count, float* values);
