#pragma once
// Fields of the engine's formatted records, with exact widths:
//   Iw      integer, right-justified; w asterisks when it does not fit
//   Fw.d    fixed point, rounded at the last decimal
//   Dw.d    exponent form 0.ddddD+ee (Ew.d with the letter E); exponents of
//           three digits drop the letter: 0.dddd+100
//   A, Aw   text; Aw right-justifies a shorter text and cuts a longer one
//   nX      blanks
// A record is built field by field and written whole.
//
// Rounding is to nearest on the exact binary value, ties to even (as the C
// library's conversions do), so 0.125 in F5.2 is " 0.12" and 0.375 is
// " 0.38"; a rounding may carry into a new digit or into the exponent.
// The zero before the decimal point is dropped only when the field would
// otherwise overflow (F4.3 of 0.5 is ".500"); a field that still does not
// fit is all asterisks. Negative values keep their sign also when they
// round to zero, and so does a negative zero ("-0.000"). NaN and infinities
// are written right-justified as "NaN", "Infinity" or, when that does not
// fit, "Inf" (with "-" when negative). D and E fields need at least one
// decimal; with none they are asterisks.

#include <string>
#include <string_view>

namespace vlt::engine {

std::string formatI(long long value, int width);
std::string formatF(double value, int width, int decimals);
std::string formatD(double value, int width, int decimals);
std::string formatE(double value, int width, int decimals);
std::string formatA(std::string_view text, int width);

class Record {
 public:
  Record& i(long long value, int width);
  Record& f(double value, int width, int decimals);
  Record& d(double value, int width, int decimals);
  Record& e(double value, int width, int decimals);
  Record& a(std::string_view text);             // A: the text as it is
  Record& a(std::string_view text, int width);  // Aw
  Record& x(int blanks);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vlt::engine
