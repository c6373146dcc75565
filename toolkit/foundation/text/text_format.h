#pragma once
// printf-style formatting into a string of any length, for the printer and
// the message queues. Formats are always the toolkit's own literals; texts
// from callers or files travel as "%s" arguments.

#include <cstdarg>
#include <string>

namespace vlt::toolkit {

std::string format_text_v(const char* format, std::va_list arguments);
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vlt::toolkit
