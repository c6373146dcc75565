/*
 * Exercises the engine's text helpers: scanners that take a word, a quoted text or an integer from
 * a string, conversions between digits and integers, trimming, case change, file name extensions
 * and the hand-out of command arguments. The scanners share a 1-based position that moves past
 * what was taken and stays put when nothing is found. Functions that may log run on a fixture that
 * sends the output unit to a file, and the log is read back once the calls are done. The extension
 * tests work in a temporary directory, because the result depends on which files exist.
 */
#include "engine/setup/text_scanners.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/record_files.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using namespace std::literals;
using vlt::engine::Engine;
using vlt::engine::FileStatus;
using vlt::engine::FixedText;
using vlt_test::readFile;
using vlt_test::RecordingHost;
using vlt_test::TempDir;
using vlt_test::WorkingDirectory;
using vlt_test::writeFile;

// Positions count bytes from 1. In "  ATOM  12" the word fills positions 3 to 6, so a scan from 1
// leaves next at 7.
struct ScanCase {
  std::string_view string;
  int next;
  std::string_view expected;  // blank-padded to the output width
  int next_after;
};

template <std::size_t Width>
void runScanner(void (*scanner)(std::string_view, std::span<char>, int&), const ScanCase& c) {
  // The old contents must vanish: a scanner that finds nothing still has to blank the text, and a
  // short word has to be padded over them.
  FixedText<Width> text("garbage!");
  int next = c.next;
  scanner(c.string, text.chars, next);
  EXPECT_EQ(text, FixedText<Width>(c.expected)) << "\"" << c.string << "\" from " << c.next;
  EXPECT_EQ(next, c.next_after) << "\"" << c.string << "\" from " << c.next;
}

TEST(Gettext, TakesBlankDelimitedWords) {
  // A start beyond the end finds nothing, while a start of 0 works like 1. The accented letter
  // takes two bytes, so the word after it ends at byte 3 and next becomes 4.
  const ScanCase cases[] = {
      {"  ATOM  12", 1, "ATOM", 7},
      // The last word reaches the end of the string: not taken.
      {"  ATOM  12", 7, "", 7},
      {"    ", 1, "", 1},
      {"", 1, "", 1},
      {"\tC1\tX", 1, "C1", 4},
      {"a,b; c ", 1, "a,b;", 5},
      {"\xC3\xA9t ", 1, "\xC3\xA9t", 4},
      {"x y ", 9, "", 9},
      {"x y ", 0, "x", 2},
  };
  for (const ScanCase& c : cases) runScanner<8>(vlt::engine::gettext, c);
}

TEST(Gettext, CutsTheWordToTheText) {
  // The text keeps four letters, but next moves past the whole twelve-letter word to 13, so the
  // cut-off rest is not read as another word.
  runScanner<4>(vlt::engine::gettext, {"ABCDEFGHIJKL ", 1, "ABCD", 13});
}

TEST(Getword, StartsAtALetterAndStopsAtBlankOrComma) {
  // Anything before the first letter is skipped, digits included; after that only a blank or comma
  // ends the word, so "x1=abc" stays whole. A word that runs to the end of the string is not
  // taken, but the comma in "NONE," is enough to close it.
  const ScanCase cases[] = {
      {"NONE, x     ", 1, "NONE", 6},
      {"  12 ONLY   ", 1, "ONLY", 10},
      {"12 ONLY", 1, "", 1},
      {"x1=abc def ", 1, "x1=abc", 7},
      {"(- C2H6) ", 1, "C2H6)", 9},
      {"123 456 ", 1, "", 1},
      {"NONE,", 1, "NONE", 6},
  };
  for (const ScanCase& c : cases) runScanner<8>(vlt::engine::getword, c);
}

TEST(Getstring, TakesTheTextBetweenTwoDoubleQuotes) {
  // An unclosed quote takes nothing and leaves next alone. An empty pair of quotes also gives a
  // blank text, and only the move of next to 3 tells the two apart. Overlong text is cut to twelve
  // characters, with next still behind the closing quote.
  const ScanCase cases[] = {
      {"ATOM 1 \"Carbon alpha\" 6 ", 1, "Carbon alpha", 22},
      {"ATOM 1 \"Carbon alpha 6 ", 1, "", 1},
      {"\"\" x", 1, "", 3},
      {"\"a\" \"bc\"", 4, "bc", 9},
      {"\"abc\"", 9, "", 9},
      {"\"a much longer text\"", 1, "a much longe", 21},
  };
  for (const ScanCase& c : cases) runScanner<12>(vlt::engine::getstring, c);
}

TEST(Getnumb, ReadsTheNextInteger) {
  struct Case {
    std::string_view string;
    int next;
    int value;
    int next_after;
  };
  // Only the first ten digits form the value, but next passes the whole run: twelve digits end at
  // 13. A value outside the int range counts as no number. The sv suffix keeps the embedded NUL in
  // the view, where it ends the scan.
  const Case cases[] = {
      {" -12,5", 1, -12, 5},
      {" abc", 1, 0, 1},
      {"123456789012", 1, 1234567890, 13},
      {"  42", 1, 42, 5},
      {"  42      ", 1, 42, 5},
      {"7;8", 1, 7, 2},
      {"7_8", 1, 7, 2},
      {"1 2 3", 2, 2, 4},
      {"--5 ", 1, -5, 4},
      {"- 5 ", 1, -5, 4},
      {"+5", 1, 0, 1},
      {"-", 1, 0, 1},
      {"    ", 1, 0, 1},
      {"12a3 ", 1, 0, 1},
      {"2147483647", 1, INT_MAX, 11},
      {"-2147483648", 1, INT_MIN, 12},
      {"2147483648", 1, 0, 1},
      {"9999999999", 1, 0, 1},
      {"-2147483649", 1, 0, 1},
      // Only the first ten digits count, so this one fits.
      {"214748364799", 1, 2147483647, 13},
      {" 5\0 7"sv, 1, 5, 3},
      {"  \0 7"sv, 1, 0, 1},
  };
  for (const Case& c : cases) {
    // The rows without a usable number expect 0, not 99, so getnumb must write the value on
    // failure too.
    int value = 99;
    int next = c.next;
    vlt::engine::getnumb(c.string, value, next);
    EXPECT_EQ(value, c.value) << "\"" << c.string << "\"";
    EXPECT_EQ(next, c.next_after) << "\"" << c.string << "\"";
  }
}

// Members are built in this order and destroyed in reverse: the engine is made from an existing
// host and goes away before the host and the directory that holds its log.
class EngineTextTest : public ::testing::Test {
 protected:
  static constexpr int kLogUnit = 6;

  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    engine_->io_units.output = kLogUnit;
    ASSERT_TRUE(engine_->files.open(kLogUnit, dir_ / "engine.log", FileStatus::replace));
  }
  // Closes the unit first so that the file is complete when read. Nothing reopens it, so call this
  // after the last engine call that may log.
  std::string log() {
    engine_->files.close(kLogUnit);
    return readFile(dir_ / "engine.log");
  }

  TempDir dir_;
  RecordingHost host_;
  std::unique_ptr<Engine> engine_ = vlt::engine::makeEngine(host_);
};

TEST_F(EngineTextTest, NumberConvertsPlainDigitStrings) {
  struct Case {
    std::string_view string;
    int value;
  };
  // The two values above INT_MAX have only ten digits, so they pass the length limit and give 0
  // without a message.
  const Case cases[] = {
      {"  42", 42},    {"0000000042", 42}, {"7", 7},    {"2147483647", INT_MAX},
      {"2147483648", 0}, {"4294967296", 0}, {"", 0},     {"     ", 0},
      {"42  \0 9"sv, 42},
  };
  for (const Case& c : cases) EXPECT_EQ(vlt::engine::number(*engine_, c.string), c.value) << c.string;
  EXPECT_EQ(log(), "");
}

TEST_F(EngineTextTest, NumberRefusesOtherCharactersQuietlyWithoutDebug) {
  EXPECT_EQ(vlt::engine::number(*engine_, "4 2"), 0);
  EXPECT_EQ(vlt::engine::number(*engine_, "-5"), 0);
  EXPECT_EQ(vlt::engine::number(*engine_, "1.5"), 0);
  EXPECT_EQ(log(), "");
}

TEST_F(EngineTextTest, NumberReportsNonNumericCharactersWhenDebugging) {
  engine_->output_switches.debug = 1;
  EXPECT_EQ(vlt::engine::number(*engine_, "4 2"), 0);
  EXPECT_EQ(vlt::engine::number(*engine_, "  "), 0);
  // Two calls but one message: an all-blank text gives 0 without counting as non-numeric.
  EXPECT_EQ(log(), "\n NUMBER  --  Non-Numeric Characters Found in Numeral String\n");
}

TEST_F(EngineTextTest, NumberReportsTooLongTextsWhateverTheDebugFlag) {
  EXPECT_EQ(vlt::engine::number(*engine_, "12345678901"), 0);
  // Leading blanks count towards the length: ten digits behind two blanks are refused, although
  // ten characters alone are accepted.
  EXPECT_EQ(vlt::engine::number(*engine_, "  1234567890"), 0);
  EXPECT_EQ(log(), " NUMBER  --  Input Text String is Too Long\n NUMBER  --  Input Text String is Too Long\n");
}

TEST(Numeral, WritesDigitsWithTheRequestedSize) {
  struct Case {
    int value;
    std::size_t width;
    int size;
    std::string_view expected;
    int size_after;
    int value_after;
  };
  // Size 0 right-aligns the digits behind blanks; a positive size left-aligns them with zeros up
  // to that many digits. A narrow text keeps the last digits, so 12345 in three columns gives
  // "345". The size comes back as the digits written, and the value without its sign, except
  // INT_MIN, which has no positive int.
  const Case cases[] = {
      {12, 4, 4, "0012", 4, 12},
      {-5, 6, 0, "     5", 1, 5},
      {7, 3, 3, "007", 3, 7},
      {42, 6, 3, "042   ", 3, 42},
      {42, 6, 1, "42    ", 2, 42},
      {0, 4, 0, "   0", 1, 0},
      {12345, 3, 0, "345", 3, 12345},
      {12345, 3, 2, "345", 3, 12345},
      {9999999, 8, 0, " 9999999", 7, 9999999},
      {12345678, 10, 0, "  12345678", 8, 12345678},
      {5, 3, 6, "005", 3, 5},
      {INT_MIN, 12, 0, "  2147483648", 10, INT_MIN},
      {3, 0, 0, "", 0, 3},
  };
  for (const Case& c : cases) {
    std::string text(c.width, '#');
    int value = c.value;
    int size = c.size;
    vlt::engine::numeral(value, text, size);
    EXPECT_EQ(text, c.expected) << c.value << " size " << c.size;
    EXPECT_EQ(size, c.size_after) << c.value << " size " << c.size;
    EXPECT_EQ(value, c.value_after);
  }
}

TEST(TrimAndNextText, FindTheNonBlankEnds) {
  struct Case {
    std::string_view string;
    int last;
    int first;
  };
  // A result of 0 means no such character. The two treat NUL differently: trimtext stops at the
  // first one, while nexttext passes over it, so "\0\0x" gives 0 and 3.
  const Case cases[] = {
      {"ab\0cd"sv, 2, 1}, {"  x  ", 3, 3}, {"   ", 0, 0}, {"", 0, 0},
      {"ab\t\n", 2, 1},   {"\t\nz", 3, 3}, {"\0\0x"sv, 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vlt::engine::trimtext(c.string), c.last);
    EXPECT_EQ(vlt::engine::nexttext(c.string), c.first);
  }
}

TEST(UpcaseLowcase, ChangeOnlyLetters) {
  std::string text = "aZ9_\xE9 m";
  vlt::engine::upcase(text);
  EXPECT_EQ(text, "AZ9_\xE9 M");
  vlt::engine::lowcase(text);
  EXPECT_EQ(text, "az9_\xE9 m");
}

// The names given to suffix are relative, so the temporary directory has to be the current one.
// The directory is declared first because here_ takes its path.
class SuffixTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  std::string suffixed(std::string_view name, std::string_view extension) {
    FixedText<40> text(name);
    vlt::engine::suffix(text.chars, extension);
    return text.str();
  }

  TempDir dir_;
  WorkingDirectory here_{dir_.path()};
};

TEST_F(SuffixTest, AddsTheExtensionOnlyToNamesWithoutOne) {
  struct Case {
    std::string_view name;
    std::string_view expected;
  };
  // Only a dot after the last separator counts as an extension, and '/', '\', ']', ':' and '~' all
  // act as separators. A trailing dot counts too, so "run." stays as it is.
  const Case cases[] = {
      {"run", "run.prm"},           {"run.", "run."},
      {"run.key", "run.key"},       {"data.v2/run", "data.v2/run.prm"},
      {"data.v2\\run", "data.v2\\run.prm"}, {"a.b]run", "a.b]run.prm"},
      {"a.b:run", "a.b:run.prm"},   {"a.b~run", "a.b~run.prm"},
      {"data/run.v2", "data/run.v2"},
  };
  for (const Case& c : cases) EXPECT_EQ(suffixed(c.name, "prm   "), c.expected) << c.name;
}

TEST_F(SuffixTest, KeepsANameThatExistsAsItStands) {
  writeFile(dir_ / "run", "");
  EXPECT_EQ(suffixed("run", "prm"), "run");
  EXPECT_EQ(suffixed("run2", "prm"), "run2.prm");
}

TEST_F(SuffixTest, CutsTheExtensionAtTheEndOfTheText) {
  // Four letters in six columns leave room for the dot and one letter; the full text below has no
  // room and stays unchanged.
  FixedText<6> text("abcd");
  vlt::engine::suffix(text.chars, "prm");
  EXPECT_EQ(text, FixedText<6>("abcd.p"));
  FixedText<4> full("abcd");
  vlt::engine::suffix(full.chars, "prm");
  EXPECT_EQ(full, FixedText<4>("abcd"));
}

TEST(Nextarg, HandsOutEachArgumentOnce) {
  RecordingHost host;
  std::unique_ptr<Engine> engine = vlt::engine::makeEngine(host);
  // Both outputs start with misleading values, so a call without arguments must clear the text and
  // the flag.
  FixedText<60> text("stale");
  bool exist = true;
  vlt::engine::nextarg(*engine, text.chars, exist);
  EXPECT_FALSE(exist);
  EXPECT_EQ(text, FixedText<60>());

  auto& args = engine->command_args;
  args.entries[0].assign("vltcore");
  args.entries[1].assign("first.xyz");
  args.entries[2].assign("second.key");
  args.entries[3].assign("third");
  args.count = 3;
  // The second argument is marked as already taken, so the calls must give the first, then the
  // third, then nothing. Entry 0 is never handed out, and its mark stays 0.
  args.taken[2] = 1;
  vlt::engine::nextarg(*engine, text.chars, exist);
  EXPECT_TRUE(exist);
  EXPECT_EQ(text, FixedText<60>("first.xyz"));
  vlt::engine::nextarg(*engine, text.chars, exist);
  EXPECT_TRUE(exist);
  EXPECT_EQ(text, FixedText<60>("third"));
  vlt::engine::nextarg(*engine, text.chars, exist);
  EXPECT_FALSE(exist);
  EXPECT_EQ(text, FixedText<60>());
  EXPECT_EQ(args.taken[0], 0);
}

}  // namespace
