// Reading connection-table files into lists of molecules.

#include "toolkit/molecules/text_files/connection_table_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/file_io/binary_file_io.h"
#include "toolkit/molecules/file_io/free_format_numbers.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// Longer lines are cut here before parsing, so a field beyond this width counts as absent.
constexpr std::size_t kUsedLineWidth = 119;
constexpr int kNeighbourSlots = 6;
// 17 fields of at least one character, 16 separators, and a newline for all
// but the last line.
constexpr std::int64_t kShortestAtomLine = 33;

// A table built at compile time and indexed by atom type. Filling it with "" first matters: a slot
// left null would be undefined behaviour when read_atoms appends it to a string.
constexpr std::array<const char*, 64> kTypeNames = [] {
  std::array<const char*, 64> names{};
  names.fill("");
  names[0] = "Ca";
  for (const int t : {1, 2, 3, 10, 11, 12}) names[t] = "C";
  for (const int t : {15, 16, 18, 20, 23}) names[t] = "O";
  for (const int t : {24, 25, 26, 29, 32, 35, 36}) names[t] = "N";
  for (const int t : {41, 42, 43, 44, 45}) names[t] = "H";
  names[48] = "D";
  for (const int t : {49, 52}) names[t] = "S";
  names[53] = "P";
  for (const int t : {54, 55}) names[t] = "B";
  names[56] = "F";
  names[57] = "Cl";
  names[58] = "Br";
  names[59] = "I";
  names[60] = "Si";
  for (const int t : {61, 62}) names[t] = "Du";
  names[63] = "Lp";
  return names;
}();

// Types outside 0 to 63 get the same empty name as unnamed ones, so an unknown type does not
// refuse the file.
const char* type_name(int type) {
  return type >= 0 && type < static_cast<int>(kTypeNames.size()) ? kTypeNames[static_cast<std::size_t>(type)] : "";
}

// The file's lines, each without its newline and cut to the width used.
class Lines {
 public:
  // Only a view is kept, so the bytes must outlive this object and any line taken from it.
  explicit Lines(std::span<const unsigned char> bytes)
      : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

  // A last line without a newline is still returned, and a final newline does not yield an extra
  // empty line. The position steps past the newline even when there is none: for "a\nb" it goes 0,
  // 2, 4 although the text has 3 characters.
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, std::min(end - at_, kUsedLineWidth));
    at_ = end + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }
  // The comparison comes first because the position can lie one past the size, where the unsigned
  // subtraction would wrap to a huge number.
  std::int64_t remaining() const { return at_ >= text_.size() ? 0 : static_cast<std::int64_t>(text_.size() - at_); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
};

// The carriage return counts as blank, so lines ending in CR LF parse like the others. A newline
// need not be listed, as Lines has removed it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated word of the text from *at, which moves past it.
std::string_view next_word(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  const std::size_t first = at;
  while (at < text.size() && !is_blank(text[at])) ++at;
  // At the end of the text this is an empty view, which callers take as no word left.
  return text.substr(first, at - first);
}

struct AtomLine {
  int type = 0;
  std::array<int, kNeighbourSlots> neighbours{};
  std::array<int, kNeighbourSlots> orders{};
  std::array<float, 4> values{};  // x, y, z, charge
};

// Thirteen integers, then four reals read as "%f" reads them.
bool parse_atom_line(std::string_view line, AtomLine& atom) {
  std::array<int, 1 + 2 * kNeighbourSlots> integers{};
  std::size_t at = 0;
  for (int& value : integers)
    if (!integer_token(next_word(line, at), value)) return false;
  atom.type = integers[0];
  // The integers after the type alternate neighbour and order: slot 0 comes from positions 1 and
  // 2, slot 5 from 11 and 12.
  for (int k = 0; k < kNeighbourSlots; ++k) {
    atom.neighbours[static_cast<std::size_t>(k)] = integers[static_cast<std::size_t>(1 + 2 * k)];
    atom.orders[static_cast<std::size_t>(k)] = integers[static_cast<std::size_t>(2 + 2 * k)];
  }
  // Reading goes on where the thirteenth integer ended, and fewer than four reals fail the line.
  return scan_reals(line.substr(at), atom.values) == static_cast<int>(atom.values.size());
}

struct Molecule {
  std::string title;
  int n = 0;
  std::vector<float> xyz;
  std::vector<float> charges;
  std::string names;       // packed, each with its terminator
  std::vector<int> bonds;  // first atom, second atom (0-based), order
};

// Goes through the lines once, header then atoms, and stops at the first error. Molecules read
// before the error stay in the caller's vector, so the caller must discard them when read_all
// gives false.
class Reader {
 public:
  Reader(std::span<const unsigned char> bytes, const char* path) : lines_(bytes), path_(path) {}

  // Every molecule of the file; false after the queued error.
  bool read_all(std::vector<Molecule>& molecules) {
    std::string_view line;
    while (lines_.next(line)) {
      std::size_t at = 0;
      const std::string_view count_word = next_word(line, at);
      if (count_word.empty()) continue;
      Molecule molecule;
      if (!integer_token(count_word, molecule.n) || molecule.n < 0) return refuse("the header has no atom count");
      // The title is a single word; anything after it on the header line is ignored.
      molecule.title = next_word(line, at);
      // Checked before read_atoms reserves memory by this count, so a wrong header cannot ask for
      // far more than the file's size justifies. With 70 bytes left, 70 / 33 allows at most 2
      // atoms.
      if (molecule.n > lines_.remaining() / kShortestAtomLine)
        return refuse("the atom count is more than the file holds");
      if (!read_atoms(molecule)) return false;
      molecules.push_back(std::move(molecule));
    }
    return true;
  }

 private:
  // Returns false in every case, so a caller can report and leave in one statement. The line named
  // is the last one read.
  bool refuse(const char* why) const {
    error_printf("connection table %s line %d refused: %s\n", path_, lines_.number(), why);
    return false;
  }

  bool read_atoms(Molecule& molecule) {
    const auto n = static_cast<std::size_t>(molecule.n);
    molecule.xyz.reserve(3 * n);
    molecule.charges.reserve(n);
    std::string_view line;
    // Counts from 1 to match the neighbour numbers in the file.
    for (int i = 1; i <= molecule.n; ++i) {
      AtomLine atom;
      if (!lines_.next(line)) return refuse("the file ends inside the molecule's atoms");
      if (!parse_atom_line(line, atom)) return refuse("an atom line has fewer than 17 fields");
      molecule.xyz.insert(molecule.xyz.end(), atom.values.begin(), atom.values.begin() + 3);
      molecule.charges.push_back(atom.values[3]);
      molecule.names += type_name(atom.type);
      // Added even after an empty name; without it the names of the following atoms would move up
      // by one atom.
      molecule.names += '\0';
      for (int k = 0; k < kNeighbourSlots; ++k) {
        const int j = atom.neighbours[static_cast<std::size_t>(k)];
        // Zero passes, as it marks an unused slot; the test below then skips it.
        if (j < 0 || j > molecule.n) return refuse("a neighbour is not an atom of the molecule");
        // Keeps a bond only where the neighbour has the higher number. Atom 2 listing 5 stores
        // atoms 1 and 4; atom 5 listing 2 stores nothing, and neither does an atom listing itself.
        if (j > i)
          molecule.bonds.insert(molecule.bonds.end(), {i - 1, j - 1, atom.orders[static_cast<std::size_t>(k)]});
      }
    }
    return true;
  }

  Lines lines_;
  const char* path_;
};

// Sets both counts before the arrays, because the arrays are passed as bare pointers whose lengths
// follow from those counts. Arrays that would be empty are not set at all.
int make_molecule(const Molecule& molecule) {
  const int handle = vq_make_molecule();
  vq_set_molecule_atom_number(molecule.n, handle);
  vq_set_molecule_bond_number(static_cast<int>(molecule.bonds.size() / 3), handle);
  if (!molecule.title.empty()) vq_set_molecule_name(molecule.title.c_str(), handle);
  if (molecule.n > 0) {
    vq_set_molecule_coordinates(molecule.xyz.data(), handle);
    vq_set_molecule_charges(molecule.charges.data(), handle);
    vq_set_molecule_atom_names(molecule.names.c_str(), handle);
  }
  if (!molecule.bonds.empty()) vq_set_molecule_bonds(molecule.bonds.data(), handle);
  return handle;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_connection_table_file(const char* path, int* list) {
  if (list == nullptr) return 0;
  std::optional<std::vector<unsigned char>> bytes;
  {
    // The block ends the file object's life once the bytes are in memory; parsing needs only the
    // bytes.
    tk::RegisteredFile file(path, "r");
    if (!file) {
      vq_printf(0, "Cannot open file %s\n", path != nullptr ? path : "");
      return 0;
    }
    bytes = tk::read_to_end(file.get());
  }
  if (!bytes) {
    error_printf("reading %s failed\n", path);
    return 0;
  }
  std::vector<tk::Molecule> molecules;
  // Handles are made only after the whole file has parsed, so a refusal leaves no list or
  // molecules to free, and *list is untouched.
  if (!tk::Reader(*bytes, path).read_all(molecules)) return 0;
  const int made = vq_make_list();
  for (const tk::Molecule& molecule : molecules) vq_add_to_list(tk::make_molecule(molecule), made);
  *list = made;
  return 1;
}
