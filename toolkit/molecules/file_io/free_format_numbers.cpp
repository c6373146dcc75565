/*
 * The scanners share one from_chars wrapper that also accepts a leading plus sign, and differ in
 * what may surround a number. Values are parsed into locals first, so a failed conversion leaves
 * the caller's variable as it was.
 */
#include "toolkit/molecules/file_io/free_format_numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vlt::toolkit {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// from_chars takes a minus sign but not a plus sign; "%f" and "%d" take both.
const char* after_plus(const char* first, const char* last) {
  // "+5" is passed on as "5"; "+-5" and "++5" keep their plus, which from_chars then refuses.
  if (last - first >= 2 && first[0] == '+' && first[1] != '+' && first[1] != '-') return first + 1;
  return first;
}

template <class Number>
std::from_chars_result parse(const char* first, const char* last, Number& value) {
  return std::from_chars(after_plus(first, last), last, value);
}

}  // namespace

int scan_reals(std::string_view text, std::span<float> out) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  int read = 0;
  for (float& value : out) {
    while (at < end && is_white(*at)) ++at;
    float parsed = 0;
    const auto [next, error] = parse(at, end, parsed);
    // With room for three values, "1.5-2.0x" gives 1.5 and -2, then stops at the x with the third
    // element untouched.
    if (error != std::errc() || !std::isfinite(parsed)) break;
    value = parsed;
    at = next;
    ++read;
  }
  return read;
}

bool integer_token(std::string_view token, int& value) {
  const char* const end = token.data() + token.size();
  int parsed = 0;
  const auto [next, error] = parse(token.data(), end, parsed);
  if (error != std::errc() || next != end) return false;
  value = parsed;
  return true;
}

int leading_integer(std::string_view text, int otherwise) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end && is_white(*at)) ++at;
  int parsed = 0;
  const auto [next, error] = parse(at, end, parsed);
  // Trailing text is accepted, so "12abc" gives 12; a value outside int gives otherwise.
  return error == std::errc() ? parsed : otherwise;
}

}  // namespace vlt::toolkit
