/*
 * Finds the first word with gettext, then upper-cases it; next counts from 1, substr from 0.
 */
#include "engine/setup/keyword_line.h"

#include "engine/setup/text_scanners.h"

namespace vlt::engine {

KeywordLine::KeywordLine(std::string_view line) {
  gettext(line, word.chars, next);
  upcase(word.chars);
  rest = line.substr(static_cast<std::size_t>(next - 1));
}

}  // namespace vlt::engine
