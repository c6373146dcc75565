#include "engine/setup/keyword_line.h"

#include "engine/setup/text_scanners.h"

namespace vlt::engine {

KeywordLine::KeywordLine(const FixedText<kKeyLineLength>& line) {
  gettext(line.view(), word.chars, next);
  upcase(word.chars);
  rest = line.view().substr(static_cast<std::size_t>(next - 1));
}

}  // namespace vlt::engine
