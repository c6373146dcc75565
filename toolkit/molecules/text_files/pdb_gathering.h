#pragma once
// What the PDB readers share: the mode word, the gathering of one file's
// lines, and the hand-back of what was gathered as named arrays.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"
#include "toolkit/molecules/text_files/pdb_line_parser.h"

namespace vlt::toolkit {

// kind 0 plain PDB, 1 with a radius and a charge per atom, 2 plain with
// zero-filled radii and charges handed back; a negative mode is the kind of
// its complement with TER lines kept as records.
struct ReadMode {
  int kind = 0;
  bool keep_ter = false;
};

inline ReadMode read_mode(int mode) { return mode < 0 ? ReadMode{~mode, true} : ReadMode{mode, false}; }

struct GatherRules {
  ReadMode mode;
  NameColumns names = NameColumns::fixed;
  bool conect = false;  // CONECT lines into pairs
  bool titles = false;  // COMPND lines into titles
};

// Gathered in growing vectors and copied once into named arrays at the end,
// so nothing is re-allocated per atom in the tables.
struct GatheredAtoms {
  std::vector<pdb_atom_record> records;
  std::vector<float> radii;  // kind 1 only, one per record
  std::vector<float> charges;
  std::vector<int> pairs;  // CONECT pairs, two serial numbers each
  std::string titles;      // COMPND titles, each with its terminator
  int title_count = 0;
  int missing_atom_names = 0;
  int missing_residue_names = 0;
};

// Every line of the stream into `into`. Atom lines that cannot be read and
// CONECT fields that are not integers are warned about with the path and
// the line number.
void gather_pdb_lines(std::FILE* stream, const char* path, const GatherRules& rules, GatheredAtoms& into);

// Whether the gathered arrays fit a memory table; false after a queued error.
bool gathered_fits(const GatheredAtoms& gathered, const char* path);

// The "NB: ..." notes on names given by default, at the handle's verbosity.
void report_missing_names(int handle, const GatheredAtoms& gathered);

// A new named array holding the values; nullptr for none.
template <class T>
T* named_copy(int handle, const std::vector<T>& values, const char* name) {
  if (values.empty()) return nullptr;
  const auto count = table_count(static_cast<std::int64_t>(values.size()), sizeof(T));
  if (!count) return nullptr;
  auto* array = static_cast<T*>(malloc_Z_array(handle, *count, sizeof(T), name, nullptr));
  if (array != nullptr) std::copy(values.begin(), values.end(), array);
  return array;
}

// A new zero-filled named array of count floats; nullptr for none.
float* named_zeros(int handle, int count, const char* name);

}  // namespace vlt::toolkit
