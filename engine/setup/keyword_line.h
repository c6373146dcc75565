#pragma once
// How every keyword routine reads a key line (and readprm a parameter-file
// line): the first word (at most 20 characters, upper-cased) and the rest of
// the line after it.

#include <cstddef>
#include <string_view>

#include "engine/setup/fixed_text.h"

namespace vlt::engine {

inline constexpr std::size_t kKeywordLength = 20;

struct KeywordLine {
  FixedText<kKeywordLength> word;
  int next = 1;           // position (from 1) of the character right after the word
  std::string_view rest;  // the line from there on

  // line is the whole blank-padded text; rest points into it.
  explicit KeywordLine(std::string_view line);
  template <std::size_t N>
  explicit KeywordLine(const FixedText<N>& line) : KeywordLine(line.view()) {}

  // Compares the word on the literal's length: with a trailing blank in the
  // literal ("A-AXIS ") the word must equal it exactly.
  bool is(std::string_view keyword) const { return word.view().substr(0, keyword.size()) == keyword; }
};

}  // namespace vlt::engine
