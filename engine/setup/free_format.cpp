/*
 * Walks once through a text and hands out its values one read at a time. Each read asks nextItem
 * whether a value, a null or the end comes next, takes the word or quoted text, and converts it
 * into a local before storing it, so a failed read leaves its variable unchanged. The position
 * moves forward only, and the ended and failed marks, once set, stay set and decide what later
 * reads return.
 */
#include "engine/setup/free_format.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace vlt::engine {
namespace {

// The cast matters where char is signed: bytes above 127 would be negative there and would count
// as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool endsWord(char c) { return isBlank(c) || c == ',' || c == '/'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }

bool parseInteger(std::string_view token, int& value) {
  std::size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) ++i;
  if (i == token.size()) return false;
  // The negative range reaches one further, so -2147483648 is accepted while 2147483648 is
  // refused.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
  std::int64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    if (!isDigit(token[i])) return false;
    magnitude = magnitude * 10 + (token[i] - '0');
    // Testing after each digit also keeps the 64-bit sum from overflowing, however long the run of
    // digits is.
    if (magnitude > limit) return false;
  }
  value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

// The shape of a real value, checked before it is converted.
struct RealShape {
  bool valid = false;
  bool negative = false;
  std::size_t mantissa_begin = 0;
  std::size_t mantissa_end = 0;
  std::size_t exponent_begin = 0;  // sign or first digit of the exponent; 0 when none
  int leading_order = 0;           // decimal order of the first non-zero digit, before the exponent
  bool all_zero = true;
};

// Checks the whole token and notes where its parts lie. An early return leaves valid false, so the
// other fields count only when valid is true.
RealShape realShape(std::string_view token) {
  RealShape shape;
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) shape.negative = token[i++] == '-';
  shape.mantissa_begin = i;
  int integer_digits = 0;
  int fraction_zeros = 0;
  bool any_digit = false;
  for (; i < token.size() && isDigit(token[i]); ++i) {
    any_digit = true;
    if (token[i] != '0' || !shape.all_zero) {
      shape.all_zero = false;
      ++integer_digits;
    }
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && isDigit(token[i]); ++i) {
      any_digit = true;
      if (token[i] != '0') shape.all_zero = false;
      if (shape.all_zero) ++fraction_zeros;
    }
  }
  shape.mantissa_end = i;
  if (!any_digit) return shape;
  // For 250.0 three integer digits give order 2; for 0.0031 two zeros after the point give -3.
  // Leading zeros of the integer part are not counted.
  shape.leading_order = integer_digits > 0 ? integer_digits - 1 : -(fraction_zeros + 1);
  if (i < token.size()) {
    // The exponent letter may be missing before a signed exponent: the
    // record formatter writes exponents of three digits as 0.1250+101.
    const char letter = token[i];
    const bool signed_exponent = letter == '-' || letter == '+';
    if (!signed_exponent && letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return shape;
    // In 1.5D+3 this is the sign after the letter, in 0.1250+101 the sign itself. A digit has come
    // before it either way, so the index cannot be 0 and 0 is free to mean no exponent.
    shape.exponent_begin = signed_exponent ? i : ++i;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    if (i == token.size()) return shape;
    for (; i < token.size(); ++i) {
      if (!isDigit(token[i])) return shape;
    }
  }
  shape.valid = true;
  return shape;
}

// The exponent's value, held within a range that keeps the sum with the
// mantissa's order free of overflow.
int exponentValue(std::string_view token, std::size_t begin) {
  if (begin == 0) return 0;
  const bool negative = token[begin] == '-';
  if (token[begin] == '-' || token[begin] == '+') ++begin;
  int value = 0;
  for (std::size_t i = begin; i < token.size(); ++i) {
    // Growth stops once the value has reached 100000, so it never exceeds 999999; the remaining
    // digits no longer matter to the sign of the sum.
    if (value < 100000) value = value * 10 + (token[i] - '0');
  }
  return negative ? -value : value;
}

bool parseReal(std::string_view token, double& value) {
  const RealShape shape = realShape(token);
  if (!shape.valid) return false;
  // from_chars takes neither a leading "+" nor the letter D.
  std::string normal;
  normal.reserve(token.size() + 1);
  if (shape.negative) normal.push_back('-');
  normal.append(token.substr(shape.mantissa_begin, shape.mantissa_end - shape.mantissa_begin));
  if (shape.exponent_begin != 0) {
    normal.push_back('e');
    normal.append(token.substr(shape.exponent_begin));
  }
  double parsed = 0.0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
  // from_chars reports too large and too small with the same code, so the decimal order decides.
  // 1e400 has order 0 + 400 and fails; 0.001e-400 has -3 - 400 and reads as zero, with the sign of
  // the text kept.
  if (result.ec == std::errc::result_out_of_range) {
    const bool overflow = !shape.all_zero && shape.leading_order + exponentValue(token, shape.exponent_begin) > 0;
    if (overflow) return false;
    parsed = shape.negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace

void FreeFormat::skipBlanks() {
  while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
}

// The comma after a value is taken along with it. In "1,,2" the first comma goes with the 1, and
// the second is left for nextItem to report as null.
void FreeFormat::skipSeparator() {
  skipBlanks();
  if (position_ < text_.size() && text_[position_] == ',') ++position_;
}

// On a value the position is left at its first character; a null uses up its comma. A slash is not
// passed, but ended_ makes later calls return none.
FreeFormat::Item FreeFormat::nextItem() {
  if (ended_) return Item::none;
  skipBlanks();
  if (position_ >= text_.size() || text_[position_] == '/') {
    ended_ = true;
    return Item::none;
  }
  if (text_[position_] == ',') {
    ++position_;
    return Item::null;
  }
  return Item::value;
}

// The word is a view into the text given to the constructor, so it must be used while that text
// lives.
std::string_view FreeFormat::takeWord() {
  const std::size_t begin = position_;
  while (position_ < text_.size() && !endsWord(text_[position_])) ++position_;
  const std::string_view word = text_.substr(begin, position_ - begin);
  skipSeparator();
  return word;
}

// Blanks, commas and slashes between the quotes are plain characters, and 'it''s' yields it's. The
// result is stored only once the closing quote is found.
bool FreeFormat::takeQuoted(std::string& text) {
  const char quote = text_[position_++];
  std::string taken;
  while (position_ < text_.size()) {
    const char c = text_[position_++];
    if (c != quote) {
      taken.push_back(c);
    } else if (position_ < text_.size() && text_[position_] == quote) {
      taken.push_back(quote);
      ++position_;
    } else {
      skipSeparator();
      text = std::move(taken);
      return true;
    }
  }
  return false;
}

bool FreeFormat::fail() {
  failed_ = true;
  return false;
}

// Skips blanks but no comma, so the read that follows finds the same item. It is false for a null
// too, which lets the FixedText read tell a null from an empty quoted text.
bool FreeFormat::present() {
  if (failed_ || ended_) return false;
  skipBlanks();
  return position_ < text_.size() && text_[position_] != ',' && text_[position_] != '/';
}

// True does not prove that a value was stored: nulls and the end of the list return it as well.
bool FreeFormat::read(int& value) {
  if (failed_) return false;
  if (nextItem() != Item::value) return true;
  int parsed = 0;
  if (!parseInteger(takeWord(), parsed)) return fail();
  value = parsed;
  return true;
}

bool FreeFormat::read(double& value) {
  if (failed_) return false;
  if (nextItem() != Item::value) return true;
  double parsed = 0.0;
  if (!parseReal(takeWord(), parsed)) return fail();
  value = parsed;
  return true;
}

bool FreeFormat::read(std::string& word) {
  if (failed_) return false;
  if (nextItem() != Item::value) return true;
  // An unclosed quote goes through fail so that later reads fail too.
  if (isQuote(text_[position_])) return takeQuoted(word) || fail();
  word = std::string(takeWord());
  return true;
}

}  // namespace vlt::engine
