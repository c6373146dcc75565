#pragma once
// The text of ATOM-line files, built in memory before anything is written.

#include <span>
#include <string>
#include <string_view>

#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// What follows column 54 of an ATOM line.
enum class LineTail { none = 0, narrow = 1, wide = 2 };

struct GraspLayout {
  std::string_view header;
  LineTail tail = LineTail::none;
};

// The header lines and line tail of a write_grasp_pdb mode.
GraspLayout grasp_layout(int mode);

// One ATOM line per record. The radii and charges are read only for a tail
// other than none. False, with a queued error naming the first atom whose
// value does not fit its columns, and nothing appended.
bool append_atom_lines(std::string& text, std::span<const pdb_atom_record> records, LineTail tail,
                       const float* radii, const float* charges);

// Prints a real as "%<width>.<precision>f" into exactly width characters;
// false when it needs more or is not finite.
bool put_fixed_real(char* at, int width, int precision, double value);

}  // namespace vlt::toolkit
