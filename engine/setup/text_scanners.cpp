/*
 * Scans and edits fixed-width text: pulls words, quoted strings and integers out of a line, writes
 * integers as digits, changes case and completes file names. The line scanners share a cursor,
 * next, which counts from 1; they advance it on success and leave it unmoved otherwise, so a
 * caller can tell the two apart. Text results are blank-padded, and longer text is cut to the
 * buffer. nextarg hands out command arguments in the same padded form.
 */
#include "engine/setup/text_scanners.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/setup/engine_context.h"
#include "engine/setup/record_files.h"

namespace vlt::engine {
namespace {

constexpr int kNumberWidth = 10;  // digits that number and getnumb take

// The cast keeps bytes above 127 from counting as blank where char is signed; control characters
// such as tab and NUL do count.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool endsNumber(char c) { return isBlank(c) || c == ',' || c == ';' || c == '_'; }

// The character at 1-based position p.
char at(std::string_view s, int p) { return s[static_cast<std::size_t>(p - 1)]; }
int lengthOf(std::string_view s) { return static_cast<int>(s.size()); }
int startOf(int next) { return std::max(next, 1); }

// Copies positions first..last of s into text, cut and blank-padded.
void copyPadded(std::string_view s, int first, int last, std::span<char> text) {
  std::fill(text.begin(), text.end(), ' ');
  const std::size_t count = std::min(static_cast<std::size_t>(last - first + 1), text.size());
  std::copy_n(s.begin() + (first - 1), count, text.begin());
}

// Callers pass at most ten digits, so the 64-bit sum cannot overflow; fitsInt then decides whether
// int can hold it.
std::int64_t digitsValue(std::string_view s, int first, int last) {
  std::int64_t value = 0;
  for (int p = first; p <= last; ++p) value = value * 10 + (at(s, p) - '0');
  return value;
}

bool fitsInt(std::int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

bool hasExtension(std::string_view name) {
  // Only a dot after the last separator counts: run.1/water has no extension, water.xyz has one.
  const std::size_t separator = name.find_last_of("/\\]:~");
  const std::size_t from = separator == std::string_view::npos ? 0 : separator + 1;
  return name.find('.', from) != std::string_view::npos;
}

}  // namespace

void gettext(std::string_view string, std::span<char> text, int& next) {
  std::fill(text.begin(), text.end(), ' ');
  const int length = lengthOf(string);
  int p = startOf(next);
  while (p <= length && isBlank(at(string, p))) ++p;
  const int first = p;
  while (p <= length && !isBlank(at(string, p))) ++p;
  // A word counts only when a blank follows it within the string.
  if (p > length) return;
  copyPadded(string, first, p - 1, text);
  next = p;
}

// A word starts at a letter, so digits and signs before it are skipped, and a comma that ends it
// is consumed. In "12 gbsa,hct" from position 1 the word is gbsa and next becomes 9.
void getword(std::string_view string, std::span<char> word, int& next) {
  std::fill(word.begin(), word.end(), ' ');
  const int length = lengthOf(string);
  int p = startOf(next);
  while (p <= length && !isLetter(at(string, p))) ++p;
  const int first = p;
  while (p <= length && !isBlank(at(string, p)) && at(string, p) != ',') ++p;
  if (p > length) return;
  copyPadded(string, first, p - 1, word);
  next = at(string, p) == ',' ? p + 1 : p;
}

void getstring(std::string_view string, std::span<char> text, int& next) {
  std::fill(text.begin(), text.end(), ' ');
  const std::size_t from = static_cast<std::size_t>(startOf(next) - 1);
  if (from >= string.size()) return;
  const std::size_t open = string.find('"', from);
  if (open == std::string_view::npos) return;
  const std::size_t close = string.find('"', open + 1);
  if (close == std::string_view::npos) return;
  // find counts from 0 but positions here from 1: quotes at offsets 2 and 5 give characters 4 to 5
  // and next = 7.
  const int first = static_cast<int>(open) + 2;
  copyPadded(string, first, static_cast<int>(close), text);
  next = static_cast<int>(close) + 2;
}

void getnumb(std::string_view string, int& value, int& next) {
  value = 0;
  const int last = trimtext(string);
  int p = startOf(next);
  bool negative = false;
  for (; p <= last; ++p) {
    const char c = at(string, p);
    if (c == '-') {
      // The sign may stand apart from the digits, so "- 12" reads as -12.
      negative = true;
    } else if (!isBlank(c)) {
      break;
    }
  }
  if (p > last || !isDigit(at(string, p))) return;
  const int first = p;
  while (p <= last && !endsNumber(at(string, p))) {
    // One stray character rejects the whole number: 12a gives 0 and next stays.
    if (!isDigit(at(string, p))) return;
    ++p;
  }
  // Digits after the tenth are passed over but not counted, so 12345678901 reads as 1234567890
  // with next just past the last digit.
  const int counted_last = std::min(p - 1, first + kNumberWidth - 1);
  const std::int64_t magnitude = digitsValue(string, first, counted_last);
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (!fitsInt(signed_value)) return;
  value = static_cast<int>(signed_value);
  next = p;
}

// A result of 0 can mean zero, blank, too long, non-numeric or too large. Leading blanks count
// towards the limit of ten, and a sign is non-numeric.
int number(Engine& e, std::string_view string) {
  const int length = trimtext(string);
  if (length > kNumberWidth) {
    e.files.write(e.io_units.output, " NUMBER  --  Input Text String is Too Long");
    return 0;
  }
  int first = 1;
  while (first <= length && isBlank(at(string, first))) ++first;
  for (int p = first; p <= length; ++p) {
    if (isDigit(at(string, p))) continue;
    if (e.output_switches.debug != 0) {
      e.files.write(e.io_units.output, "");
      e.files.write(e.io_units.output, " NUMBER  --  Non-Numeric Characters Found in Numeral String");
    }
    return 0;
  }
  if (first > length) return 0;
  const std::int64_t value = digitsValue(string, first, length);
  return fitsInt(value) ? static_cast<int>(value) : 0;
}

// size chooses the layout on entry and returns the digits written: 7 in six columns gives 007 at
// the left for size 3, and a lone 7 at the right for size 0. Set size again before each call that
// wants right alignment.
void numeral(int& value, std::span<char> string, int& size) {
  const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  if (fitsInt(magnitude)) value = static_cast<int>(magnitude);

  int own_digits = 1;
  for (std::int64_t rest = magnitude / 10; rest > 0; rest /= 10) ++own_digits;
  const int width = static_cast<int>(string.size());
  int digits = std::min(own_digits, width);
  if (size > digits) digits = std::min(size, width);

  std::fill(string.begin(), string.end(), ' ');
  const int first = size > 0 ? 0 : width - digits;
  std::int64_t rest = magnitude;
  // Filled from the last digit back, so spare places become leading zeros and a number too wide
  // keeps its low digits: 12345 in three columns gives 345.
  for (int k = first + digits - 1; k >= first; --k) {
    string[static_cast<std::size_t>(k)] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  size = digits;
}

int trimtext(std::string_view string) {
  string = string.substr(0, string.find('\0'));
  for (int p = lengthOf(string); p >= 1; --p) {
    if (!isBlank(at(string, p))) return p;
  }
  return 0;
}

int nexttext(std::string_view string) {
  for (int p = 1; p <= lengthOf(string); ++p) {
    if (!isBlank(at(string, p))) return p;
  }
  return 0;
}

void upcase(std::span<char> string) {
  for (char& c : string) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void lowcase(std::span<char> string) {
  for (char& c : string) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void suffix(std::span<char> filename, std::string_view extension) {
  const std::string_view whole(filename.data(), filename.size());
  const std::size_t length = static_cast<std::size_t>(trimtext(whole));
  const std::string_view name = whole.substr(0, length);
  // A name that already exists as a file is kept as it is, even without an extension.
  if (hasExtension(name) || RecordFiles::exists(name)) return;

  const std::string_view added = extension.substr(0, static_cast<std::size_t>(trimtext(extension)));
  std::size_t p = length;
  if (p < filename.size()) filename[p++] = '.';
  // When the buffer is full, no room is left and nothing more is copied.
  const std::size_t count = std::min(added.size(), filename.size() - p);
  std::copy_n(added.begin(), count, filename.begin() + static_cast<std::ptrdiff_t>(p));
}

void nextarg(Engine& e, std::span<char> string, bool& exist) {
  std::fill(string.begin(), string.end(), ' ');
  exist = false;
  CommandArgs& args = e.command_args;
  const int count = std::min(args.count, kMaxArguments);
  for (int i = 1; i <= count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (args.taken[k] != 0) continue;
    // Marking the entry makes successive calls walk through the arguments in order.
    args.taken[k] = 1;
    const std::string_view entry = args.entries[k].view();
    std::copy_n(entry.begin(), std::min(entry.size(), string.size()), string.begin());
    exist = true;
    return;
  }
}

}  // namespace vlt::engine
