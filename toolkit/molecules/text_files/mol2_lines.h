#pragma once
// mol2 text taken apart the way the mol2 readers and the re-writer see it.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vlt::toolkit {

// The readers keep this many characters of a line, as read_text_line does.
inline constexpr std::size_t kMol2ReaderLineWidth = 200;
// Atom line text fields are kept to this many characters.
inline constexpr std::size_t kMol2FieldWidth = 7;

// Lines ended by LF, CR or CR LF (or by the end of the stream), of which
// the first `width` characters are kept (the rest is read and dropped).
class Mol2Lines {
 public:
  explicit Mol2Lines(std::FILE* stream, std::size_t width = std::string::npos) : stream_(stream), width_(width) {}
  // The next line without its ending; false at the end with nothing read.
  bool next(std::string& line);
  // 1-based number of the line last handed out.
  int line_number() const { return line_number_; }

 private:
  std::FILE* stream_;
  std::size_t width_;
  int line_number_ = 0;
};

bool is_molecule_header(std::string_view line);
bool is_atom_header(std::string_view line);
// A line that opens a section: no atom line and no line of a molecule
// header can be one.
bool is_section_line(std::string_view line);

// The fields of one atom line, whole (callers cut them as they need).
struct Mol2AtomLine {
  int id = 0;
  std::string name;
  double x = 0, y = 0, z = 0;
  std::string type;
  std::string substructure_id;    // empty when the line has none
  std::string substructure_name;  // empty when the line has none
  double charge = 0;              // 0 when the line has none
};

// nullopt for fewer than six fields, an id that is no integer, coordinates
// that are no finite single-precision reals, or a charge field that is no
// such real.
std::optional<Mol2AtomLine> parse_mol2_atom_line(std::string_view line);

// The atom count of a molecule's counts line (its first integer); 0 when it
// has none or a negative one.
int mol2_atom_count(std::string_view counts_line);

}  // namespace vlt::toolkit
