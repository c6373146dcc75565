/*
 * Turns mol2 text into atom records and, for kind 1, charges and radii, then hands them back as
 * named arrays. A Mol2FileReader walks the stream line by line: a molecule header supplies the
 * atom count that the following atom section consumes, and each atom line goes through record_of
 * and add. The Mol2Gathered belongs to the caller, so several files can be gathered into one, with
 * records and molecule count running on. hand_back_mol2 comes last, after gathering has succeeded.
 */
#include "toolkit/molecules/text_files/mol2_gathering.h"

#include <climits>
#include <string>
#include <string_view>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/file_io/free_format_numbers.h"
#include "toolkit/molecules/text_files/mol2_lines.h"
#include "toolkit/molecules/text_files/mol2_reader.h"

namespace vlt::toolkit {

namespace {

// The lines of a molecule header after its own: name, counts, molecule
// type, charge type.
constexpr int kMoleculeHeaderLines = 4;
constexpr std::size_t kAtomNameWidth = 4;
constexpr std::size_t kResidueNameWidth = 3;

std::string cut(std::string_view text, std::size_t width) { return std::string(text.substr(0, width)); }

// Atom names fill their four columns with blanks, as in a PDB line.
std::string blank_filled(std::string_view text) {
  // Longer names lose their tail and shorter ones are padded on the right: "CA" becomes "CA" and
  // two blanks.
  std::string name = cut(text, kAtomNameWidth);
  name.resize(kAtomNameWidth, ' ');
  return name;
}

// A type without a dot makes find return npos, which keeps the whole text: "C.3" gives "C", while
// "H" stays "H".
std::string element_of_type(std::string_view type) { return cut(type, type.find('.')); }

// The serial comes from the caller's position in the section; the id in the file is parsed but not
// carried into the record.
pdb_atom_record record_of(const Mol2AtomLine& line, int serial, bool protein, const char* chain) {
  const std::string name = cut(line.name, kMol2FieldWidth);
  const std::string type = cut(line.type, kMol2FieldWidth);
  const std::string substructure_id = cut(line.substructure_id, kMol2FieldWidth);
  const std::string substructure_name = cut(line.substructure_name, kMol2FieldWidth);
  pdb_atom_record record{};
  record.x = static_cast<float>(line.x);
  record.y = static_cast<float>(line.y);
  record.z = static_cast<float>(line.z);
  set_field(record.chain, chain);
  record.serial_number = serial;
  if (protein) {
    set_field(record.atom_name, blank_filled(name));
    set_field(record.residue_name, substructure_name.empty() ? "UNK" : cut(substructure_name, kResidueNameWidth));
    record.residue_number = leading_integer(substructure_id, 1);
    record.record_kind = kRecordAtom;
  } else {
    set_field(record.atom_name, blank_filled(element_of_type(type)));
    set_field(record.residue_name, "UNK");
    record.residue_number = 1;
    // Small molecules are hetero atoms in PDB terms.
    record.record_kind = kRecordHetatm;
  }
  return record;
}

// For kind 1 the three vectors grow together, so one index means the same record in each; other
// kinds leave charges and radii empty. TER records pass radius_wanted as false and so get radius 0
// without a lookup.
void add(int handle, const pdb_atom_record& record, float charge, bool radius_wanted, const Mol2Rules& rules,
         Mol2Gathered& into) {
  into.records.push_back(record);
  if (rules.mode.kind != 1) return;
  float radius = 0;
  // The lookup sees the name as stored in the record, so outside protein mode it goes by the
  // element and not by the file's atom name.
  if (radius_wanted) radius_from_atom_name(handle, record.atom_name, &radius);
  into.charges.push_back(charge);
  into.radii.push_back(radius);
}

class Mol2FileReader {
 public:
  Mol2FileReader(int handle, std::FILE* stream, const char* path, const Mol2Rules& rules, Mol2Gathered& into)
      : handle_(handle), lines_(stream, kMol2ReaderLineWidth), path_(path), rules_(rules), into_(into) {}

  bool read() {
    while (lines_.next(line_)) {
      // Blank and "#" lines are skipped only between sections; inside a header or an atom section
      // every line counts.
      if (line_.empty() || line_[0] == '#') continue;
      if (rules_.protein_switch && line_.starts_with("PROTEIN")) protein_ = true;
      if (is_molecule_header(line_)) {
        if (!read_molecule_header()) return false;
      } else if (is_atom_header(line_) && atom_count_ > 0) {
        if (!read_atom_section()) return false;
      }
    }
    return true;
  }

 private:
  bool read_molecule_header() {
    const int header = lines_.line_number();
    std::string counts;
    for (int i = 0; i < kMoleculeHeaderLines; ++i) {
      // A section line here means the header was cut short; taking it as a header line would hide
      // the section it opens.
      if (!lines_.next(line_) || is_section_line(line_)) {
        error_printf("%s: the molecule header of line %d lacks its %d lines; file not read\n", path_, header,
                     kMoleculeHeaderLines);
        return false;
      }
      if (i == 1) counts = line_;
    }
    atom_count_ = mol2_atom_count(counts);
    // The increment is evaluated only when TER records are wanted. The first molecule makes the
    // count 1 and adds nothing; the second makes it 2 and puts a TER record before its atoms.
    if (rules_.mode.keep_ter && ++into_.molecules > 1) add(handle_, ter_record(), 0, false, rules_, into_);
    return true;
  }

  bool read_atom_section() {
    const int header = lines_.line_number();
    // The count decides where the section ends, so lines after the last counted atom go back to
    // the loop in read().
    for (int k = 0; k < atom_count_; ++k) {
      if (!lines_.next(line_) || is_section_line(line_)) {
        error_printf("%s: the atom section of line %d ends after %d of its %d atoms; file not read\n", path_, header, k,
                     atom_count_);
        return false;
      }
      const auto atom = parse_mol2_atom_line(line_);
      if (!atom) {
        error_printf("%s: line %d is not an atom line (id, name, x, y, z, type[, ...]); file not read\n", path_,
                     lines_.line_number());
        return false;
      }
      add(handle_, record_of(*atom, k + 1, protein_, rules_.chain), static_cast<float>(atom->charge), true, rules_,
          into_);
    }
    return true;
  }

  int handle_;
  Mol2Lines lines_;
  const char* path_;
  const Mol2Rules& rules_;
  Mol2Gathered& into_;
  std::string line_;
  int atom_count_ = 0;  // of the last counts line
  bool protein_ = false;
};

}  // namespace

bool gather_mol2_lines(int handle, std::FILE* stream, const char* path, const Mol2Rules& rules, Mol2Gathered& into) {
  return Mol2FileReader(handle, stream, path, rules, into).read();
}

OwnedFile open_mol2_or_end(const char* path) {
  OwnedFile file(std::fopen(path, "r"));
  if (!file) {
    std::printf("Cannot open file %s\n", path);
    fatal_end(kExitMol2Unopenable);
  }
  return file;
}

bool hand_back_mol2(int handle, const Mol2Gathered& gathered, ReadMode mode, const char* path,
                    pdb_atom_record** records, int* count, float** charges, float** radii) {
  // Keeps the byte size of the records within an int, which also makes the cast of the count below
  // lossless. It runs before any output is written.
  if (gathered.records.size() > INT_MAX / sizeof(pdb_atom_record)) {
    error_printf("%s holds more atoms than a memory table can take\n", path);
    return false;
  }
  const int n = static_cast<int>(gathered.records.size());
  *records = named_copy(handle, gathered.records, "atoms");
  *count = n;
  if (mode.kind == 1) {
    if (charges != nullptr) *charges = named_copy(handle, gathered.charges, "charge");
    if (radii != nullptr) *radii = named_copy(handle, gathered.radii, "radii");
  } else if (mode.kind == 2) {
    if (charges != nullptr) *charges = named_zeros(handle, n, "charge");
    if (radii != nullptr) *radii = named_zeros(handle, n, "radii");
  }
  return true;
}

}  // namespace vlt::toolkit
