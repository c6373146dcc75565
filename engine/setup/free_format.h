#pragma once
// Free-format (list-directed) reads from a text: values separated by blanks
// or commas, in any columns. A value that is missing (the text ends first)
// or null (two separators in a row) leaves its variable as it was; a value
// that cannot be read as its type makes the read fail. Reading stops at a
// slash.
//
// The rules in detail:
// - Any character with a code of 32 or less is a blank. A value ends at a
//   blank, a comma, a slash or the end of the text; blanks around it are
//   skipped and one comma after it belongs to it.
// - A comma where a value should start (a leading comma, or a second comma
//   with only blanks since the last one) is a null value.
// - A slash ends the list: it and every later read leave their variables
//   as they were. The end of the text does the same.
// - Integers: an optional sign and one or more digits, within 32 bits. A
//   point, an exponent or any other character is a failure.
// - Reals: an optional sign, digits with an optional point and fraction (at
//   least one digit in all), and an optional exponent: E, e, D or d, an
//   optional sign and one or more digits. "inf", "nan", an exponent without
//   letter ("1.5+3") and a value beyond the double range are failures; a
//   value too small for a double reads as zero.
// - Texts: a word up to the next blank, comma or slash, or a text between
//   quotes ('...' or "..."), in which the quote itself is written twice; a
//   quote that is never closed is a failure.
// - After a failure every later read fails too and changes nothing.
// No repeat counts (3*1.5) are accepted: the "*" makes the value unreadable.

#include <string>
#include <string_view>

#include "engine/setup/fixed_text.h"

namespace vlt::engine {

class FreeFormat {
 public:
  explicit FreeFormat(std::string_view text) : text_(text) {}

  // Each returns false once the read has failed; a missing value is no failure.
  bool read(int& value);
  bool read(double& value);
  bool read(std::string& word);  // a word or a quoted text
  template <std::size_t N>
  bool read(FixedText<N>& text) {
    std::string word;
    const bool was_present = present();
    if (!read(word)) return false;
    if (was_present) text.assign(word);
    return true;
  }

  template <typename... Values>
  bool readAll(Values&... values) {
    return (read(values) && ...);
  }

  bool failed() const { return failed_; }
  // True when the next read would find a value (not the end or a slash).
  bool present();

 private:
  enum class Item { value, null, none };
  Item nextItem();
  void skipBlanks();
  void skipSeparator();
  std::string_view takeWord();
  bool takeQuoted(std::string& text);
  bool fail();

  std::string_view text_;
  std::size_t position_ = 0;
  bool failed_ = false;
  bool ended_ = false;
};

}  // namespace vlt::engine
