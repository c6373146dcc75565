/*
 * Hands out newline-ended lines from a stream, cut to the PDB width, and notes an unfinished last
 * one.
 */
#include "toolkit/molecules/text_files/pdb_line_reader.h"

#include <algorithm>
#include <cctype>

namespace vlt::toolkit {

namespace {

bool holds_text(const std::string& line) {
  return std::ranges::any_of(line, [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; });
}

}  // namespace

bool PdbLineReader::next(std::string& line) {
  line.clear();
  std::size_t length = 0;
  int last = EOF;
  for (int c = std::getc(stream_); c != EOF; c = std::getc(stream_)) {
    if (c == '\n') {
      // length counts the CR too. At 81 the CR was never stored, so popping then would remove the
      // real character of column 80.
      if (last == '\r' && length <= static_cast<std::size_t>(kPdbLineWidth)) line.pop_back();
      ++line_number_;
      return true;
    }
    if (length < static_cast<std::size_t>(kPdbLineWidth)) line.push_back(static_cast<char>(c));
    ++length;
    last = c;
  }
  dropped_last_line_ = holds_text(line);
  line.clear();
  return false;
}

}  // namespace vlt::toolkit
