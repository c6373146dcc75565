/*
 * Checks v3StrToInt and v3StrToFloat with tables of byte and 16-bit texts. Each row holds a text,
 * the options, and the expected result, stored value and end position; expectInt and expectFloat
 * make the call and compare the three. Both first fill the outputs with marker values, so an
 * output that was never written shows up as a mismatch. The two parsers fail differently: a
 * refused integer text leaves zero and a null end, while a float that overflows reports -1 but
 * still stores infinity and the end position.
 */
#include "runtime/number_parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/int128.h"
#include "runtime/text_self_test.h"

namespace {

using u128 = unsigned __int128;

constexpr long kNoEnd = -1;  // the end position is left null
// A non-null address that lies in none of the tested texts, so both a null end and a correct end
// prove that the call wrote the pointer.
const void* const kSentinel = "sentinel";

// Builds expected values without the parser under test, since C++ has no 128-bit literals. It
// checks nothing: the text must hold decimal digits alone and fit in 128 bits.
u128 parseU128(const char* digits) {
  u128 value = 0;
  for (; *digits != 0; ++digits) value = value * 10 + static_cast<unsigned>(*digits - '0');
  return value;
}

// The stored bits, zero-extended from the value width, so one expectation
// type serves every width and signedness.
u128 storedBits(const unsigned char* bytes, int width) {
  // The copy goes into an unsigned type of the exact width, so no sign extension takes place: -5
  // in four bytes comes back as 0xFFFFFFFB. It also avoids reading the byte array through a
  // pointer of another type.
  if (width == 4) {
    std::uint32_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  if (width == 8) {
    std::uint64_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  // Any width other than 4 and 8 is read as 16 bytes, so callers must pass one of these three.
  v3U128 v;
  std::memcpy(&v, bytes, sizeof v);
  return (u128{v.high} << 64) | v.low;
}

// Two's complement of magnitude in `width` bytes.
u128 negated(u128 magnitude, int width) {
  // Sixteen bytes need their own mask, because shifting a 128-bit value by 128 is undefined. For
  // width 4 the mask is 2^32 - 1, and negated(5, 4) gives 0xFFFFFFFB.
  const u128 mask = width == 16 ? ~u128{0} : (u128{1} << (8 * width)) - 1;
  return (~magnitude + 1) & mask;
}

// One call of v3StrToInt and what it must leave behind. A failing row expects bits of 0 and
// kNoEnd, since failure clears both outputs.
struct IntCase {
  const char* text;
  int width;
  int is_signed;
  int base;
  int result;
  u128 bits;  // as stored, zero-extended
  long end;   // offset of the end position in characters, or kNoEnd
};

// The text comes from the parameter and not from c.text, which lets 16-bit rows reuse IntCase.
// char_width is the argument for the parser, char_size the step for the end check.
void expectInt(const IntCase& c, const void* text, int char_width, std::size_t char_size) {
  unsigned char value[16];
  // With 0xA5 in every byte, a value stored in too few bytes leaves markers inside the compared
  // width. Bytes beyond c.width are not compared.
  std::memset(value, 0xA5, sizeof value);
  const void* end = kSentinel;
  EXPECT_EQ(v3StrToInt(value, c.width, c.is_signed, &end, text, c.base, char_width), c.result);
  const u128 bits = storedBits(value, c.width);
  // The message prints just the low 64 bits. Two values that differ in the high half look equal
  // there although the check fails.
  EXPECT_TRUE(bits == c.bits) << "stored low half " << static_cast<std::uint64_t>(bits)
                              << ", expected " << static_cast<std::uint64_t>(c.bits);
  if (c.end == kNoEnd) {
    EXPECT_EQ(end, nullptr);
  } else {
    // c.end counts characters while the pointer arithmetic is in bytes: end 5 in a 16-bit text
    // lies 10 bytes in.
    EXPECT_EQ(end, static_cast<const char*>(text) + c.end * static_cast<long>(char_size));
  }
}

TEST(NumberParsing, IntegersFromByteText) {
  const u128 u32max = 0xFFFFFFFFu;
  const u128 u64max = 0xFFFFFFFFFFFFFFFFu;
  const u128 u128max = ~u128{0};
  const u128 s128max = u128max >> 1;
  // The end offset includes blanks, sign and prefix: " 0xfF" gives 255 and ends at 5. Reading
  // stops at the first character that is no digit of the base, so "1012" in base 2 reads 101,
  // which is 5, and ends at 3. A prefix with no digit after it fails as a whole and does not fall
  // back to the 0. Limits are tested on both sides, such as 4294967295 and 4294967296, and an
  // unsigned target refuses a minus sign.
  const IntCase cases[] = {
      {" 0xfF", 4, 0, 0, 0, 255, 5},
      {"0X1a", 8, 1, 0, 0, 26, 4},
      {"017", 4, 0, 0, 0, 15, 3},
      {"0", 4, 0, 0, 0, 0, 1},   // the octal prefix is itself the digit
      {"09", 4, 0, 0, 0, 0, 1},
      {"-012", 4, 1, 0, 0, negated(10, 4), 4},
      {"0x", 4, 0, 0, -1, 0, kNoEnd},
      {"0xg", 4, 0, 0, -1, 0, kNoEnd},
      {"123", 4, 0, 0, 0, 123, 3},
      {"zz", 4, 0, 36, 0, 1295, 2},
      {"1011", 4, 0, 2, 0, 11, 4},
      {"1012", 4, 0, 2, 0, 5, 3},
      {"0x1F", 4, 0, 16, 0, 0, 1},  // a prefix is taken only in base 0
      {"1F", 4, 0, 16, 0, 31, 2},
      {"08", 4, 0, 10, 0, 8, 2},
      {"  +42abc", 4, 1, 10, 0, 42, 5},
      {"\b\t\n\v\f\r 7", 4, 0, 10, 0, 7, 8},
      {"\xA0-7", 8, 1, 10, 0, negated(7, 8), 3},
      {"-5", 4, 1, 10, 0, negated(5, 4), 2},
      {"-1", 4, 0, 10, -1, 0, kNoEnd},
      {"+1", 4, 0, 10, 0, 1, 2},
      {"", 4, 0, 10, -1, 0, kNoEnd},
      {"   ", 4, 0, 0, -1, 0, kNoEnd},
      {"+", 4, 1, 10, -1, 0, kNoEnd},
      {"- 5", 4, 1, 10, -1, 0, kNoEnd},
      {"4294967295", 4, 0, 10, 0, u32max, 10},
      {"4294967296", 4, 0, 10, -1, 0, kNoEnd},
      {"42949672950", 4, 0, 10, -1, 0, kNoEnd},
      {"ffffffff", 4, 0, 16, 0, u32max, 8},
      {"100000000", 4, 0, 16, -1, 0, kNoEnd},
      {"2147483647", 4, 1, 10, 0, 0x7FFFFFFF, 10},
      {"2147483648", 4, 1, 10, -1, 0, kNoEnd},
      {"-2147483647", 4, 1, 10, 0, negated(0x7FFFFFFF, 4), 11},
      {"-2147483648", 4, 1, 10, -1, 0, kNoEnd},  // magnitudes share the positive limit
      {"18446744073709551615", 8, 0, 10, 0, u64max, 20},
      {"18446744073709551616", 8, 0, 10, -1, 0, kNoEnd},
      {"9223372036854775807", 8, 1, 10, 0, u64max >> 1, 19},
      {"9223372036854775808", 8, 1, 10, -1, 0, kNoEnd},
      {"-1", 8, 1, 10, 0, u64max, 2},
      {"340282366920938463463374607431768211455", 16, 0, 10, 0, u128max, 39},
      {"340282366920938463463374607431768211456", 16, 0, 10, -1, 0, kNoEnd},
      {"0xffffffffffffffffffffffffffffffff", 16, 0, 0, 0, u128max, 34},
      {"0x100000000000000000000000000000000", 16, 0, 0, -1, 0, kNoEnd},
      {"170141183460469231731687303715884105727", 16, 1, 10, 0, s128max, 39},
      {"170141183460469231731687303715884105728", 16, 1, 10, -1, 0, kNoEnd},
      {"-170141183460469231731687303715884105727", 16, 1, 10, 0, negated(s128max, 16), 40},
      {"-1", 16, 1, 10, 0, u128max, 2},
      {"18446744073709551616", 16, 0, 10, 0, u128{1} << 64, 20},
      {"1", 4, 0, 1, -1, 0, kNoEnd},
      {"1", 4, 0, 37, -1, 0, kNoEnd},
      {"1", 4, 0, -2, -1, 0, kNoEnd},
  };
  for (const IntCase& c : cases) {
    // Names the row in failure messages, which would otherwise point only into the shared helper.
    SCOPED_TRACE(std::string("text \"") + c.text + "\" width " + std::to_string(c.width) +
                 " base " + std::to_string(c.base));
    expectInt(c, c.text, 1, 1);
  }
}

TEST(NumberParsing, IntegerMagnitudesUpToEachLimit) {
  // Every prefix of the limit's digits reads, and one more than the limit fails.
  const char* const limits[] = {"4294967295", "18446744073709551615",
                                "340282366920938463463374607431768211455"};
  const int widths[] = {4, 8, 16};
  for (int i = 0; i < 3; ++i) {
    const std::string all = limits[i];
    for (std::size_t n = 1; n <= all.size(); ++n) {
      const std::string digits = all.substr(0, n);
      // Each prefix must be read to its end, n characters, and match the value from parseU128.
      const IntCase c{digits.c_str(), widths[i], 0, 10, 0, parseU128(digits.c_str()),
                      static_cast<long>(n)};
      SCOPED_TRACE(digits);
      expectInt(c, digits.c_str(), 1, 1);
    }
    // The extra zero multiplies the limit by ten, 4294967295 to 42949672950, so the overflow comes
    // with the very last digit, after a value that still fits exactly.
    const std::string over = all + "0";
    const IntCase c{over.c_str(), widths[i], 0, 10, -1, 0, kNoEnd};
    SCOPED_TRACE(over);
    expectInt(c, over.c_str(), 1, 1);
  }
}

// Holds the text as UTF-16. The other fields are copied into an IntCase for expectInt, so they
// mean the same there.
struct WideIntCase {
  std::u16string text;
  int width;
  int is_signed;
  int base;
  int result;
  u128 bits;
  long end;
};

// Digits count by their value whatever their script, even mixed within one number: Latin 1, Thai 2
// and Khmer 9 give 129. Greek capital alpha and beta are 10 and 11, so in base 36 they make 10 *
// 36 + 11 = 371. U+0131 has the low byte of '1' and must still fail, which catches a parser that
// cuts units to 8 bits.
TEST(NumberParsing, IntegersFromWideText) {
  const WideIntCase cases[] = {
      // Ogham space mark, "0x", Greek capital zeta and Hebrew vav (both 15)
      {u"\u16800x\u0396\u05D5", 4, 0, 0, 0, 255, 5},
      {u"\u0661\u0662\u0663", 4, 0, 10, 0, 123, 3},           // Arabic-Indic
      {u"\u3000-\u0967\u0966", 4, 1, 10, 0, negated(10, 4), 4},  // ideographic space, Devanagari
      {u"1\u0E52\u17E9", 4, 0, 10, 0, 129, 3},                // Latin, Thai and Khmer mixed
      {u"\u0BE7\u0BEF", 4, 0, 10, 0, 19, 2},                  // Tamil one and nine
      {u"\u0966\u0967\u0967", 4, 0, 0, 0, 9, 3},             // Devanagari zero as octal prefix
      {u"0\u03A7\u0391", 4, 0, 0, 0, 0, 1},                   // Greek capital chi has no class
      {u"0\u03C3f", 4, 0, 0, 0, 15, 3},                       // Greek small sigma (value 33) as 'x'
      {u"\u0391\u0392", 4, 0, 36, 0, 10 * 36 + 11, 2},        // Greek letters as base-36 digits
      {u"\u0131", 4, 0, 10, -1, 0, kNoEnd},                   // low byte '1' is not a digit
      {u"\uFEFF\u2002\u200B42", 4, 0, 10, 0, 42, 5},
  };
  for (const WideIntCase& c : cases) {
    SCOPED_TRACE("case of " + std::to_string(c.text.size()) + " units, first " +
                 std::to_string(static_cast<unsigned>(c.text[0])));
    // The text stays empty because expectInt takes the real one as its own argument.
    const IntCase narrow{"", c.width, c.is_signed, c.base, c.result, c.bits, c.end};
    expectInt(narrow, c.text.c_str(), 2, sizeof(char16_t));
  }
}

// A missing output or text must still reset whatever can be reset: the end pointer becomes null in
// the first call, the value 0 in the second.
TEST(NumberParsing, IntegerArgumentsRefused) {
  std::uint32_t value = 7;
  const void* end = kSentinel;
  EXPECT_EQ(v3StrToInt(nullptr, 4, 0, &end, "1", 10, 1), -1);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(v3StrToInt(&value, 4, 0, nullptr, nullptr, 10, 1), -1);
  EXPECT_EQ(value, 0u);
  value = 7;
  // For an unsupported width it is not known how many bytes belong to the caller, so the value has
  // to keep its 7 and not be cleared.
  for (const int width : {0, 2, 3, 5, 12, 32}) {
    EXPECT_EQ(v3StrToInt(&value, width, 0, nullptr, "1", 10, 1), -1) << "width " << width;
    EXPECT_EQ(value, 7u) << "an unknown width is never written";
  }
  EXPECT_EQ(v3StrToInt(&value, 4, 0, nullptr, "12", 10, 1), 0);  // the end is optional
  EXPECT_EQ(value, 12u);
}

// Signedness 1 alone means signed. With 2 the text "-1" is refused, and with -1 the value
// 4294967295 is accepted, although a signed 4-byte target ends at 2147483647.
TEST(NumberParsing, IntegerSignednessOtherThanOneIsUnsigned) {
  std::uint32_t value = 0;
  EXPECT_EQ(v3StrToInt(&value, 4, 2, nullptr, "-1", 10, 1), -1);
  EXPECT_EQ(v3StrToInt(&value, 4, -1, nullptr, "4294967295", 10, 1), 0);
  EXPECT_EQ(value, 0xFFFFFFFFu);
}

// A row for v3StrToFloat. Expected values are doubles even for width 4, where the stored float is
// widened before the comparison; that conversion is exact.
struct FloatCase {
  const char* text;
  int width;
  int result;
  double expected;   // exact unless tolerance is set
  double tolerance;  // relative
  long end;          // offset, or kNoEnd
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Note the order of the last two parameters: char_size comes before char_width, the reverse of
// expectInt.
void expectFloat(const FloatCase& c, const void* text, std::size_t char_size, int char_width) {
  unsigned char value[8];
  std::memset(value, 0xA5, sizeof value);
  const void* end = kSentinel;
  EXPECT_EQ(v3StrToFloat(value, &end, text, c.width, char_width), c.result);
  double got;
  if (c.width == 4) {
    float narrow;
    std::memcpy(&narrow, value, sizeof narrow);
    got = narrow;
  } else {
    std::memcpy(&got, value, sizeof got);
  }
  // An infinite expectation must be compared directly, because inf minus inf is NaN and no margin
  // would ever accept it. For finite values the margin is relative: 1E38 with 1e-7 allows 1e31, a
  // little more than the rounding of a float needs.
  if (std::isinf(c.expected) || c.tolerance == 0.0) {
    EXPECT_EQ(got, c.expected);
  } else {
    EXPECT_NEAR(got, c.expected, c.tolerance * std::fabs(c.expected));
  }
  if (c.end == kNoEnd) {
    EXPECT_EQ(end, nullptr);
  } else {
    EXPECT_EQ(end, static_cast<const char*>(text) + c.end * static_cast<long>(char_size));
  }
}

TEST(NumberParsing, FloatsFromByteText) {
  // Unlike the integer parser, a text without a number succeeds with 0: "Plain Cookie." ends at 0,
  // and "  -" ends after the sign. An exponent mark without digits is an error, so "5e" fails
  // instead of stopping after the 5. In "3.E-3.3" the exponent is a whole number, which gives
  // 0.003 and leaves ".3" unread at offset 5.
  const FloatCase cases[] = {
      {"1.25", 8, 0, 1.25, 0, 4},
      {" \t  1.5Cookie.", 8, 0, 1.5, 0, 7},
      {"1E1", 8, 0, 10.0, 0, 3},
      {"2.5E-1", 8, 0, 0.25, 0, 6},
      {"1.25E25.", 8, 0, 1.25e25, 1e-15, 7},
      {"7.923941E5.", 8, 0, 792394.1, 1e-14, 10},
      {"1234582.24321E2", 4, 0, 123458224.321, 1e-7, 15},
      {"1234582.24321E2", 8, 0, 123458224.321, 1e-14, 15},
      {"3.E-3.3", 8, 0, 0.003, 1e-15, 5},
      {"-2.5", 8, 0, -2.5, 0, 4},
      {"+0.5", 4, 0, 0.5, 0, 4},
      {"1e+2", 8, 0, 100.0, 0, 4},
      {"42", 4, 0, 42.0, 0, 2},
      {"\xA0 42x", 8, 0, 42.0, 0, 4},
      {"1.2.3", 8, 0, 1.2, 1e-15, 3},
      {".0-", 8, 0, 0.0, 0, 2},
      {".E5Cookie", 8, 0, 0.0, 0, 3},
      {"Plain Cookie.", 8, 0, 0.0, 0, 0},
      {"", 8, 0, 0.0, 0, 0},
      {"  -", 8, 0, 0.0, 0, 3},  // no digit: the end follows the white space and sign
      {" .", 8, 0, 0.0, 0, 1},
      {"1E-400", 8, 0, 0.0, 0, 6},  // underflow is zero, not a failure
      {".E-", 8, -1, 0.0, 0, kNoEnd},
      {"5e", 8, -1, 0.0, 0, kNoEnd},
      {"5E+x", 4, -1, 0.0, 0, kNoEnd},
      {"1E400", 8, -1, kInf, 0, 5},
      {"-1E400", 8, -1, -kInf, 0, 6},
      {"1E99999999999999999999", 8, -1, kInf, 0, 22},
      {"1E39", 4, -1, kInf, 0, 4},  // finite as a double, too large for a float
      {"-1E39", 4, -1, -kInf, 0, 5},
      {"1E38", 4, 0, 1e38, 1e-7, 4},
      {"0E400", 8, -1, 0.0, 0, 5},  // zero times an infinite power is not a number
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\" width " + std::to_string(c.width));
    expectFloat(c, c.text, 1, 1);
  }
}

// The text stands for 10^400, beyond the largest double of about 1.8e308, without using an
// exponent. The end must still be after all 401 digits, so reading goes on once the value is
// infinite.
TEST(NumberParsing, FloatMantissaTooLongOverflows) {
  const std::string text = "1" + std::string(400, '0');
  const FloatCase c{"", 8, -1, kInf, 0, static_cast<long>(text.size())};
  expectFloat(c, text.c_str(), 1, 1);
}

// The FloatCase inside each row has an empty text, since the 16-bit text is passed separately.
// Letters serve as exponent marks but not as mantissa digits: Greek capital epsilon turns "1",
// mark, "2" into 100, while a lone alpha reads as 0 and ends at 0.
TEST(NumberParsing, FloatsFromWideText) {
  struct WideFloatCase {
    std::u16string text;
    FloatCase expected;
  };
  const WideFloatCase cases[] = {
      {u"\u0661.\u0665", {"", 8, 0, 1.5, 0, 3}},               // Arabic-Indic 1.5
      {u"\u1680-\u0968\u0966", {"", 4, 0, -20.0, 0, 4}},       // Ogham space, Devanagari 20
      {u"1\u03952", {"", 8, 0, 100.0, 0, 3}},                  // Greek capital epsilon marks the exponent
      {u"\u0AE7\u0AE6e-\u0AE7", {"", 8, 0, 1.0, 1e-15, 5}},   // Gujarati 10e-1
      {u"\u0BE7\u0BEF", {"", 8, 0, 19.0, 0, 2}},               // Tamil one and nine
      {u"\u0131", {"", 8, 0, 0.0, 0, 0}},                      // low byte '1' is not a digit
      {u"\u0391", {"", 8, 0, 0.0, 0, 0}},                      // a letter is no mantissa digit
  };
  for (const WideFloatCase& c : cases) {
    SCOPED_TRACE("case of " + std::to_string(c.text.size()) + " units, first " +
                 std::to_string(static_cast<unsigned>(c.text[0])));
    expectFloat(c.expected, c.text.c_str(), sizeof(char16_t), 2);
  }
}

// Follows the same rules as the integer parser: null arguments reset the other output, and an
// unknown width leaves the value at 7.
TEST(NumberParsing, FloatArgumentsRefused) {
  double value = 7.0;
  const void* end = kSentinel;
  EXPECT_EQ(v3StrToFloat(nullptr, &end, "1", 8, 1), -1);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(v3StrToFloat(&value, nullptr, nullptr, 8, 1), -1);
  EXPECT_EQ(value, 0.0);
  value = 7.0;
  for (const int width : {0, 2, 16}) {
    EXPECT_EQ(v3StrToFloat(&value, nullptr, "1", width, 1), -1) << "width " << width;
    EXPECT_EQ(value, 7.0) << "an unknown width is never written";
  }
  EXPECT_EQ(v3StrToFloat(&value, nullptr, "2.5", 8, 1), 0);  // the end is optional
  EXPECT_EQ(value, 2.5);
}

TEST(NumberParsing, TextSelfTestPasses) { EXPECT_EQ(v3PrintTest(), 0); }

}  // namespace
