/*
 * Splits a stream into lines and takes mol2 lines apart. Mol2Lines::next delivers the text, the
 * header tests tell what a line opens, and parse_mol2_atom_line turns an atom line into typed
 * fields through words_of and real_word. Malformed atom lines come back as nullopt without a
 * message, so the caller words the error.
 */
#include "toolkit/molecules/text_files/mol2_lines.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include "toolkit/molecules/file_io/free_format_numbers.h"

namespace vlt::toolkit {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The white-space-separated words of a line, as "%s" conversions take them.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into the line and hold only as long as its text does.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_white(line[at])) ++at;
    const std::size_t first = at;
    while (at < line.size() && !is_white(line[at])) ++at;
    if (at > first) words.push_back(line.substr(first, at - first));
  }
  return words;
}

// The whole word as a real that single precision can hold ("%lf" also
// takes a leading plus sign).
std::optional<double> real_word(std::string_view word) {
  // std::from_chars takes no leading plus, so one is dropped here. A second sign keeps it in
  // place, so that "+-1" is still refused.
  if (word.size() >= 2 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
  double value = 0;
  const char* const end = word.data() + word.size();
  const auto [next, error] = std::from_chars(word.data(), end, value);
  // Text left over, as in "1.5x", is refused, and so are "inf" and "nan", which from_chars
  // accepts. The range test lets callers narrow the value to float.
  if (error != std::errc() || next != end || !std::isfinite(value) ||
      std::fabs(value) > std::numeric_limits<float>::max())
    return std::nullopt;
  return value;
}

}  // namespace

bool Mol2Lines::next(std::string& line) {
  line.clear();
  int c = std::getc(stream_);
  // Text ending in a newline yields no extra empty line after it.
  if (c == EOF) return false;
  while (c != EOF && c != '\n' && c != '\r') {
    if (line.size() < width_) line.push_back(static_cast<char>(c));
    c = std::getc(stream_);
  }
  if (c == '\r') {
    const int after = std::getc(stream_);
    // After a lone CR this character starts the next line, so it is put back.
    if (after != '\n' && after != EOF) std::ungetc(after, stream_);
  }
  ++line_number_;
  return true;
}

bool is_molecule_header(std::string_view line) {
  return line.starts_with("@<TRIPOS>MOLECULE") || line.starts_with("@MOLECULE");
}

bool is_atom_header(std::string_view line) { return line.starts_with("@<TRIPOS>ATOM") || line.starts_with("@ATOM"); }

bool is_section_line(std::string_view line) {
  return line.starts_with("@<TRIPOS>") || is_molecule_header(line) || is_atom_header(line);
}

std::optional<Mol2AtomLine> parse_mol2_atom_line(std::string_view line) {
  const std::vector<std::string_view> words = words_of(line);
  if (words.size() < 6) return std::nullopt;
  Mol2AtomLine atom;
  const auto x = real_word(words[2]);
  const auto y = real_word(words[3]);
  const auto z = real_word(words[4]);
  if (!integer_token(words[0], atom.id) || !x || !y || !z) return std::nullopt;
  atom.x = *x;
  atom.y = *y;
  atom.z = *z;
  atom.name = words[1];
  atom.type = words[5];
  if (words.size() > 6) atom.substructure_id = words[6];
  if (words.size() > 7) atom.substructure_name = words[7];
  // A ninth word, when there is one, must be a number; later words are ignored.
  if (words.size() > 8) {
    const auto charge = real_word(words[8]);
    if (!charge) return std::nullopt;
    atom.charge = *charge;
  }
  return atom;
}

int mol2_atom_count(std::string_view counts_line) {
  const int n = leading_integer(counts_line, 0);
  return n > 0 ? n : 0;
}

}  // namespace vlt::toolkit
