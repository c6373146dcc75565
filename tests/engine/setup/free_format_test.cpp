/*
 * Checks a reader that takes integers, reals and texts one after another from a line of
 * free-format text. A table gives the text, the kinds of value to ask for and the variables
 * expected afterwards; readAccordingTo does the reads and joins the results into one string for
 * comparison. Separate tests cover the lasting failure state, looking ahead and fixed-width texts.
 */
#include "engine/setup/free_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>

namespace {

using vlt::engine::FixedText;
using vlt::engine::FreeFormat;

struct ReadCase {
  std::string_view text;
  std::string_view kinds;     // one letter per read: i int, d double, s text
  std::string_view expected;  // the variables afterwards, joined by '|'; unread: -1, -1, ?
  bool ok;
};

// Running out of text, a null value and a slash leave the variable alone and still count as
// success; a malformed or too large number is a failure, and the reads after it change nothing. So
// "1 2 / 3" gives 1|2|-1 with ok true, but "3 x 4" gives 3|-1|-1 with ok false.
const ReadCase kCases[] = {
    {"  12  -3 +7", "iii", "12|-3|7", true},
    {"1, 2,3", "iii", "1|2|3", true},
    {"1\t2", "ii", "1|2", true},
    // Missing values at the end of the text are no failure.
    {"12", "iii", "12|-1|-1", true},
    {"", "i", "-1", true},
    {"1,", "ii", "1|-1", true},
    // Null values.
    {"1,,3", "iii", "1|-1|3", true},
    {"1 , , 3", "iii", "1|-1|3", true},
    {",5", "ii", "-1|5", true},
    // A slash ends the list.
    {"1 2 / 3", "iii", "1|2|-1", true},
    {"1/3", "ii", "1|-1", true},
    {"/ 5", "i", "-1", true},
    // Integers: 32 bits, digits only; after a failure nothing changes.
    {"2147483647 -2147483648", "ii", "2147483647|-2147483648", true},
    {"2147483648", "i", "-1", false},
    {"-2147483649", "i", "-1", false},
    {"99999999999999999999", "i", "-1", false},
    {"1.5", "i", "-1", false},
    {"1e3", "i", "-1", false},
    {"12a 4", "ii", "-1|-1", false},
    {"- 5", "ii", "-1|-1", false},
    {"3 x 4", "iii", "3|-1|-1", false},
    // Reals.
    {"1.5D3 -2.5d-1 3E+2 4e0", "dddd", "1500|-0.25|300|4", true},
    {".5 5. -0 7", "dddd", "0.5|5|-0|7", true},
    {"0.1234567890123456D+01", "d", "1.234567890123456", true},
    {"1e-400 -1e-400", "dd", "0|-0", true},
    {"1e400", "d", "-1", false},
    // Exponents of three digits come without their letter, as the formatter writes them.
    {"1.5+3 0.1250000000000000+101 0.9900000000000001-100", "ddd", "1500|1.25e+100|9.900000000000001e-101", true},
    {"1.5+", "d", "-1", false},
    {"inf", "d", "-1", false},
    {"nan", "d", "-1", false},
    {"1e", "d", "-1", false},
    {".", "d", "-1", false},
    {"1.2.3", "d", "-1", false},
    {"e5", "d", "-1", false},
    {"3*1.5", "d", "-1", false},
    // Texts: words and quoted texts.
    {"'two words', \"it's\" 'don''t'", "sss", "two words|it's|don't", true},
    {"word,next/more", "sss", "word|next|?", true},
    {"'' 5", "si", "|5", true},
    {"x1 2.5 7", "sdi", "x1|2.5|7", true},
    {"'open", "si", "?|-1", false},
};

// Writes the shortest digits that read back as the same double, so comparing the strings is exact
// and tells -0 from 0. to_chars adds no terminating zero, hence the length from result.ptr.
std::string shown(double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

struct Outcome {
  std::string values;
  bool ok = true;
};

Outcome readAccordingTo(const ReadCase& c) {
  FreeFormat format(c.text);
  Outcome outcome;
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    const char kind = c.kinds[k];
    if (k > 0) outcome.values += '|';
    if (kind == 'i') {
      int value = -1;
      // The read stands to the left of && so that it still runs after an earlier failure; the
      // other way round, the later variables would go untested.
      outcome.ok = format.read(value) && outcome.ok;
      outcome.values += std::to_string(value);
    } else if (kind == 'd') {
      double value = -1.0;
      outcome.ok = format.read(value) && outcome.ok;
      outcome.values += shown(value);
    } else {
      std::string value = "?";
      outcome.ok = format.read(value) && outcome.ok;
      outcome.values += value;
    }
  }
  return outcome;
}

TEST(FreeFormat, ReadsValuesAsTheTableSays) {
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "' read as " << c.kinds);
    const Outcome outcome = readAccordingTo(c);
    EXPECT_EQ(outcome.values, c.expected);
    EXPECT_EQ(outcome.ok, c.ok);
  }
}

// The 5 could be read on its own, but the failure on x lasts, so the second read also fails and
// leaves value at 0.
TEST(FreeFormat, FailureIsRemembered) {
  FreeFormat format("x 5");
  int value = 0;
  EXPECT_FALSE(format.read(value));
  EXPECT_TRUE(format.failed());
  EXPECT_FALSE(format.read(value));
  EXPECT_EQ(value, 0);
}

// The first comma only ends the 5; the second follows with nothing between, which makes a null
// value. Reading that one succeeds and moves on to the slash, where nothing is present although 6
// follows.
TEST(FreeFormat, PresentLooksAheadWithoutTaking) {
  FreeFormat values("  5 , ,/ 6");
  EXPECT_TRUE(values.present());
  int value = 0;
  ASSERT_TRUE(values.read(value));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(values.present());  // a null value follows
  ASSERT_TRUE(values.read(value));
  EXPECT_FALSE(values.present());  // the slash
  EXPECT_FALSE(FreeFormat("   ").present());
}

// A text longer than its variable is cut, here Carbon to Carb. The list ends after 12, so weight
// and kept keep their values and readAll still reports success.
TEST(FreeFormat, FixedTextsAndReadAll) {
  FixedText<4> name("old");
  FixedText<4> kept("kept");
  int count = 0;
  double weight = 0.0;
  FreeFormat format("\"Carbon\" 12 , ");
  EXPECT_TRUE(format.readAll(name, count, weight, kept));
  EXPECT_EQ(name.view(), "Carb");
  EXPECT_EQ(count, 12);
  EXPECT_EQ(weight, 0.0);
  EXPECT_EQ(kept.view(), "kept");

  FixedText<4> unchanged("same");
  FreeFormat null_first(", abc");
  EXPECT_TRUE(null_first.read(unchanged));
  EXPECT_EQ(unchanged.view(), "same");
}

}  // namespace
