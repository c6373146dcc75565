/*
 * Formats in two passes: the first only measures, the second fills a string of that size. The
 * measuring pass uses up its argument list, so it gets a copy. A failed or zero measurement gives
 * an empty string.
 */
#include "toolkit/foundation/text/text_format.h"

#include <cstdio>

namespace vlt::toolkit {

std::string format_text_v(const char* format, std::va_list arguments) {
  std::va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

std::string format_text(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = format_text_v(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace vlt::toolkit
