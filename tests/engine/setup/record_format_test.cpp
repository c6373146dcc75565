/*
 * Checks that numbers and text land in fixed-width columns the way Fortran edit descriptors place
 * them. A table drives the first test: formatted() turns each row into one call on a fresh Record,
 * and the text it returns is compared with a string worked out by hand. The two tests after it
 * cover what single rows cannot show, namely that the free functions give the same fields as the
 * Record calls, and that chained calls put their fields side by side in call order.
 */
#include "engine/setup/record_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace {

using vlt::engine::formatA;
using vlt::engine::formatD;
using vlt::engine::formatE;
using vlt::engine::formatF;
using vlt::engine::formatI;
using vlt::engine::Record;

// Non-finite values take no decimals, only a word set to the right. Infinity is spelled out from 8
// columns on, or 9 with a minus sign, and shortened to Inf below that; NaN in 2 columns leaves
// only stars.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FieldCase {
  char field;  // I, F, D, E, A (with width), a (A without width), X
  double value;
  std::string_view text;
  int width;
  int decimals;
  std::string_view expected;
};

// Expectations worked out by hand from the exact binary value of each
// number (rounded to nearest, ties to even).
const FieldCase kCases[] = {
    {'I', 42, "", 6, 0, "    42"},
    {'I', 0, "", 6, 0, "     0"},
    {'I', -12345, "", 6, 0, "-12345"},
    {'I', 1234567, "", 6, 0, "******"},
    {'I', -123456, "", 6, 0, "******"},
    {'I', 123456789012, "", 20, 0, "        123456789012"},

    // Typical coordinates.
    {'F', -12.3456789, "", 12, 6, "  -12.345679"},
    {'F', 12345.123, "", 12, 6, "12345.123000"},
    {'F', 123456.5, "", 12, 6, "************"},
    {'F', 1.23456789012, "", 14, 8, "    1.23456789"},
    {'F', -98.7654321, "", 14, 8, "  -98.76543210"},
    {'F', 123.4567890123456, "", 16, 10, "  123.4567890123"},
    {'F', -0.5, "", 16, 10, "   -0.5000000000"},
    // Zero and signs that survive rounding to zero.
    {'F', 0.0, "", 12, 6, "    0.000000"},
    {'F', -0.0, "", 12, 6, "   -0.000000"},
    {'F', -0.0000004, "", 12, 6, "   -0.000000"},
    // Ties on exact binary values go to even; others to nearest, with carries.
    {'F', 0.125, "", 5, 2, " 0.12"},
    {'F', 0.375, "", 5, 2, " 0.38"},
    {'F', 2.5, "", 3, 0, " 2."},
    {'F', 3.5, "", 3, 0, " 4."},
    {'F', 9.995, "", 6, 2, "  9.99"},  // binary 9.99499999...
    {'F', 9.996, "", 6, 2, " 10.00"},
    {'F', 9.9996, "", 5, 3, "*****"},
    // The leading zero goes only when it must.
    {'F', 0.5, "", 5, 3, "0.500"},
    {'F', 0.5, "", 4, 3, ".500"},
    {'F', -0.5, "", 5, 3, "-.500"},
    {'F', -0.5, "", 4, 3, "****"},
    {'F', kNaN, "", 8, 3, "     NaN"},
    {'F', kInf, "", 8, 3, "Infinity"},
    {'F', kInf, "", 7, 3, "    Inf"},
    {'F', -kInf, "", 9, 3, "-Infinity"},
    {'F', -kInf, "", 8, 3, "    -Inf"},
    {'F', kNaN, "", 2, 1, "**"},

    // Restart-file numbers, exponents near +-100 and three-digit exponents.
    {'D', 1.0e100, "", 26, 16, "    0.1000000000000000+101"},
    {'D', 9.9e99, "", 26, 16, "    0.9900000000000001+100"},  // binary 9.90000000000000072e99
    {'D', 1.0e-99, "", 26, 16, "    0.1000000000000000D-98"},
    {'D', 1.0e-100, "", 26, 16, "    0.1000000000000000D-99"},
    {'D', 1.0e-101, "", 26, 16, "    0.1000000000000000-100"},
    {'D', -1.0, "", 26, 16, "   -0.1000000000000000D+01"},
    {'D', 0.0, "", 26, 16, "    0.0000000000000000D+00"},
    {'D', -0.0, "", 26, 16, "   -0.0000000000000000D+00"},
    {'D', 1.5, "", 25, 16, "   0.1500000000000000D+01"},
    {'D', -123.456, "", 25, 16, "  -0.1234560000000000D+03"},
    {'D', 0.001, "", 22, 14, "  0.10000000000000D-02"},
    {'D', 2.0 / 3.0, "", 22, 14, "  0.66666666666667D+00"},
    // Rounding carries into the exponent, also into three digits.
    {'D', 0.99999, "", 10, 3, " 0.100D+01"},
    {'D', 9.99999e99, "", 12, 3, "   0.100+101"},
    {'D', 5e-324, "", 12, 3, "   0.494-323"},
    // Too narrow: first the leading zero goes, then the whole field.
    {'D', 1.0, "", 8, 3, ".100D+01"},
    {'D', 1.0, "", 7, 3, "*******"},
    {'D', -1.0, "", 9, 3, "-.100D+01"},
    {'D', -1.0, "", 8, 3, "********"},
    {'D', 1.0, "", 10, 0, "**********"},
    {'E', 12345.678, "", 15, 5, "    0.12346E+05"},
    {'E', 1.0e-150, "", 12, 5, " 0.10000-149"},
    {'E', -0.0, "", 12, 5, "-0.00000E+00"},
    {'E', kNaN, "", 10, 3, "       NaN"},

    {'a', 0, "water ", 0, 0, "water "},
    {'A', 0, "abcdef", 3, 0, "abc"},
    {'A', 0, "abc", 3, 0, "abc"},
    {'A', 0, "ab", 5, 0, "   ab"},
    {'X', 0, "", 2, 0, "  "},
};

// The record starts empty on each call, so the result is exactly one field. A letter the switch
// does not know adds nothing, and its row then fails against the expected text.
std::string formatted(const FieldCase& c) {
  Record record;
  switch (c.field) {
    case 'I':
      // The table keeps integers as doubles. They are whole numbers far below 2^53, 123456789012
      // being the largest, so the cast back loses nothing.
      record.i(static_cast<long long>(c.value), c.width);
      break;
    case 'F':
      record.f(c.value, c.width, c.decimals);
      break;
    case 'D':
      record.d(c.value, c.width, c.decimals);
      break;
    case 'E':
      record.e(c.value, c.width, c.decimals);
      break;
    case 'A':
      record.a(c.text, c.width);
      break;
    case 'a':
      record.a(c.text);
      break;
    case 'X':
      record.x(c.width);
      break;
  }
  return record.str();
}

TEST(RecordFormat, FieldsMatchTheirHandWrittenText) {
  for (const FieldCase& c : kCases) {
    // The trace names the row, for example F12.6 of -0.5, since a failing comparison alone shows
    // only the two strings. EXPECT_EQ lets the rows after a failure run too.
    SCOPED_TRACE(testing::Message() << c.field << c.width << "." << c.decimals << " of " << c.value << " '"
                                    << c.text << "'");
    EXPECT_EQ(formatted(c), c.expected);
  }
}

TEST(RecordFormat, FreeFunctionsAgreeWithRecordFields) {
  EXPECT_EQ(formatI(-7, 4), "  -7");
  EXPECT_EQ(formatF(1.25, 6, 3), " 1.250");
  // The mantissa lies between 0.1 and 1, so 1.25 becomes 0.125 times ten to the first. That text
  // takes 9 columns, which leaves one blank in a width of 10.
  EXPECT_EQ(formatD(1.25, 10, 3), " 0.125D+01");
  EXPECT_EQ(formatE(1.25, 10, 3), " 0.125E+01");
  // Text longer than its field keeps its left end, whereas a number that does not fit turns into
  // stars.
  EXPECT_EQ(formatA("xyz", 2), "xy");
}

TEST(RecordFormat, FieldsAppendInOrder) {
  Record atom;
  // This is the shape of one atom line: the widths add up to 6 + 2 + 3 + 3 x 12 + 2 x 6 = 59
  // columns. The blank after Ow is part of the text and fills the third column of its field.
  atom.i(3, 6).x(2).a("Ow ", 3).f(1.0, 12, 6).f(-2.0, 12, 6).f(0.25, 12, 6).i(1, 6).i(2, 6);
  EXPECT_EQ(atom.str(), "     3  Ow     1.000000   -2.000000    0.250000     1     2");
}

}  // namespace
