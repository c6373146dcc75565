/*
 * Checks the formatted-print engine and its front ends for 8-bit and 16-bit buffers, files and
 * standard output. The format language is covered by one table, formatCases, whose rows call print
 * or printLimited and compare the exact characters. The remaining tests cover what the front ends
 * add: size limits, the terminator, byte order in files and the treatment of null arguments.
 * Several rules differ from the C library's printf, among them cut instead of rounded fractions
 * and a %s that needs a precision, so expectations must not be taken from printf.
 */
#include "runtime/print_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

// 131072 characters, enough for the longest rows: a width saturates at 65535 columns, 65534 blanks
// and a digit, and the terminator follows.
constexpr std::size_t kBufferSize = std::size_t{1} << 17;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Exactly the characters produced, NULs from %b included.
template <typename... Args>
std::string print(const char* format, Args... args) {
  // The filler is not NUL, so the check on buffer[count] passes only if v3PrintString wrote the
  // terminator itself. The result is built from the count, since a search for the first NUL would
  // cut off the output of %b. Arguments are taken by value, so string literals arrive as the
  // pointers that a variadic call expects.
  std::vector<char> buffer(kBufferSize, '\x7f');
  const std::uint64_t count = v3PrintString(buffer.data(), buffer.size(), format, args...);
  EXPECT_EQ(buffer[count], '\0');
  return std::string(buffer.data(), count);
}

// Calls the engine directly to set a maximum that is independent of any buffer size. The engine is
// told the maximum but not the size of the buffer, so a row with kV3PrintNoLimit relies on its
// output fitting in kBufferSize. The result is cut at the returned count, so a stray character
// after the limit shows only if the count includes it.
std::string printLimited(std::uint64_t maximum, const char* format, ...) {
  std::vector<char> buffer(kBufferSize, '\0');
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = v3PrintEngine(nullptr, buffer.data(), 1, maximum, format, arguments);
  va_end(arguments);
  return std::string(buffer.data(), count);
}

std::string repeated(std::size_t count, char character) { return std::string(count, character); }

// A table row. The call is stored as a function and runs in the test loop, so checks made inside
// print are reported while its row is being tested and not while the table is built.
struct Case {
  const char* what;
  std::function<std::string()> run;
  std::string expected;
};

// Five bytes with NULs at positions 1 and 3, to tell %b, which copies bytes, from %s, which stops
// at a NUL. At namespace scope the lambdas can use it without a capture.
const char kBytes[] = "a\0b\0c";

// One row per rule or edge case of the format language; the expectations
// follow from the rules by hand.
std::vector<Case> formatCases() {
  // Width and sign: "%05i" of -42 needs three columns, so two zeros come first and the sign
  // follows them, "00-42". An unknown letter is dropped without taking an argument, but the width
  // read before it stays for the next conversion: "%5d%u" with 7 gives four blanks and the 7. A
  // width stops growing at 65535. A precision of -1 from a star means no limit for %s, nothing for
  // %b and the default of 6 digits for %f. %s without any precision prints nothing, yet still
  // consumes its argument, so later ones stay aligned.
  return {
      // The format language.
      {"plain text", [] { return print("plain"); }, "plain"},
      {"%% prints one percent", [] { return print("100%% sure"); }, "100% sure"},
      {"unknown letter is dropped and takes no argument", [] { return print("a%dz%u", 7u); }, "az7"},
      {"width carried past a dropped conversion", [] { return print("%5d%u", 7u); }, "    7"},
      {"%% keeps the width gathered before it", [] { return print("%5%%u", 7u); }, "%    7"},
      {"zero fill", [] { return print("%04u", 7u); }, "0007"},
      {"left justify", [] { return print("%-4u|", 7u); }, "7   |"},
      {"zero after minus is a width digit", [] { return print("%-05u|", 7u); }, "7    |"},
      {"left justify pads with blanks despite zero fill", [] { return print("%0-5u|", 7u); }, "7    |"},
      {"width from star", [] { return print("%*u", 3, 7u); }, "  7"},
      {"zero width from star", [] { return print("%*u|", 0, 7u); }, "7|"},
      {"negative width from star gives no width", [] { return print("%*u|", -3, 7u); }, "7|"},
      {"star after minus", [] { return print("%-*u|", 3, 7u); }, "7  |"},
      {"width below the digit count", [] { return print("%2u", 123u); }, "123"},
      {"width digits saturate", [] { return print("%99999999999u", 7u); }, repeated(65534, ' ') + "7"},
      {"width from star saturates", [] { return print("%*u", 1000000, 7u); }, repeated(65534, ' ') + "7"},
      {"precision digits saturate", [] { return print("%.99999999999s", "abc"); }, "abc"},
      {"NUL right after percent", [] { return print("ab%"); }, "ab"},
      {"NUL in width digits", [] { return print("ab%5"); }, "ab"},
      {"NUL in precision digits", [] { return print("ab%.3"); }, "ab"},
      {"arguments of every size in order",
       [] { return print("%u %v %w %c %u", 1u, std::uint64_t{2}, v3U128{0, 3}, '4', 5u); }, "1 2 3 4 5"},
      // Integers and pointers.
      {"u of 0", [] { return print("%u", 0u); }, "0"},
      {"u of the largest u32", [] { return print("%u", 4294967295u); }, "4294967295"},
      {"v of the largest u64", [] { return print("%v", kU64Max); }, "18446744073709551615"},
      {"X of 255", [] { return print("%X", 255u); }, "FF"},
      {"X upper case, no prefix", [] { return print("%X", 0xDEADBEEFu); }, "DEADBEEF"},
      {"X of 0", [] { return print("%X", 0u); }, "0"},
      {"Y of 2^32", [] { return print("%Y", std::uint64_t{1} << 32); }, "100000000"},
      {"i negative", [] { return print("%i", -42); }, "-42"},
      {"zero padding before the sign", [] { return print("%05i", -42); }, "00-42"},
      {"blank padding before the sign", [] { return print("%5i", -42); }, "  -42"},
      {"left justified negative", [] { return print("%-5i|", -42); }, "-42  |"},
      {"sign takes one column of the width", [] { return print("%4i", -42); }, " -42"},
      {"width exactly the digits", [] { return print("%3i", -42); }, "-42"},
      {"width 1 with a sign", [] { return print("%1i", -42); }, "-42"},
      {"most negative s32", [] { return print("%i", std::numeric_limits<std::int32_t>::min()); },
       "-2147483648"},
      {"most negative s64", [] { return print("%j", std::numeric_limits<std::int64_t>::min()); },
       "-9223372036854775808"},
      {"j positive", [] { return print("%j", std::int64_t{42}); }, "42"},
      {"w of 2^64", [] { return print("%w", v3U128{1, 0}); }, "18446744073709551616"},
      {"Z of 2^64", [] { return print("%Z", v3U128{1, 0}); }, "1" + repeated(16, '0')},
      {"w of 2^128-1", [] { return print("%w", v3U128{kU64Max, kU64Max}); },
       "340282366920938463463374607431768211455"},
      {"Z of 2^128-1", [] { return print("%Z", v3U128{kU64Max, kU64Max}); }, repeated(32, 'F')},
      {"w of 0", [] { return print("%w", v3U128{0, 0}); }, "0"},
      {"most negative s128", [] { return print("%k", v3S128{std::uint64_t{1} << 63, 0}); },
       "-170141183460469231731687303715884105728"},
      {"k of -1", [] { return print("%k", v3S128{kU64Max, kU64Max}); }, "-1"},
      {"k of 2^64", [] { return print("%k", v3S128{1, 0}); }, "18446744073709551616"},
      {"k zero padded", [] { return print("%06k", v3S128{kU64Max, kU64Max}); }, "0000-1"},
      {"p keeps leading zeros", [] { return print("%p", reinterpret_cast<void*>(0x1234)); }, "00001234"},
      {"p of null", [] { return print("%p", static_cast<void*>(nullptr)); }, "00000000"},
      {"p wider than 32 bits", [] { return print("%p", reinterpret_cast<void*>(0x123456789A)); },
       "123456789A"},
      {"p padded", [] { return print("%10p|", reinterpret_cast<void*>(0x1234)); }, "  00001234|"},
      // Characters, texts and bytes.
      {"c", [] { return print("%c", 'A'); }, "A"},
      {"c keeps the low 8 bits", [] { return print("%c", 0x141); }, "A"},
      {"c ignores the width", [] { return print("%5c|", 'A'); }, "A|"},
      {"s without precision prints nothing but takes its argument", [] { return print("%s%u", "abc", 7u); },
       "7"},
      {"s with precision", [] { return print("%.3s", "abcdef"); }, "abc"},
      {"s stops at NUL", [] { return print("%.10s|", "abc"); }, "abc|"},
      {"s precision from star", [] { return print("%.*s|", 2, "abcdef"); }, "ab|"},
      {"s negative precision from star is no limit", [] { return print("%.*s", -1, "abcdef"); }, "abcdef"},
      {"s with a bare point is no precision", [] { return print("%.s%u", "abc", 7u); }, "7"},
      {"s of null", [] { return print("%.3s%u", static_cast<const char*>(nullptr), 7u); }, "7"},
      {"s ignores the width", [] { return print("%8.3s|", "abcdef"); }, "abc|"},
      {"s with precision 0", [] { return print("%.0s|", "abc"); }, "|"},
      {"b passes NULs", [] { return print("%.5b", kBytes); }, std::string("a\0b\0c", 5)},
      {"b without precision takes its argument", [] { return print("%b%u", kBytes, 7u); }, "7"},
      {"b negative precision from star prints nothing", [] { return print("%.*b|", -1, kBytes); }, "|"},
      {"b of null", [] { return print("%.3b|", static_cast<const void*>(nullptr)); }, "|"},
      // Fixed form.
      {"f 2.43", [] { return print("%.2f", 2.43); }, "2.43"},
      {"f cuts, never rounds", [] { return print("%.1f", 2.29); }, "2.2"},
      {"f precision 0 drops the point", [] { return print("%.0f", 3.75); }, "3"},
      {"f negative", [] { return print("%f", -1.5); }, "-1.500000"},
      {"f width", [] { return print("%5.1f", 1.25); }, "  1.2"},
      {"f below 1", [] { return print("%f", 0.5); }, "0.500000"},
      {"f of 0", [] { return print("%f", 0.0); }, "0.000000"},
      {"f of -0", [] { return print("%f", -0.0); }, "0.000000"},
      {"f zero padding before the sign", [] { return print("%08.2f", -2.5); }, "000-2.50"},
      {"f left justified negative", [] { return print("%-8.2f|", -2.5); }, "-2.50   |"},
      {"f with a bare point uses 6 digits", [] { return print("%.f", 1.5); }, "1.500000"},
      {"f precision from star", [] { return print("%.*f", 3, 1.5); }, "1.500"},
      {"f negative precision from star uses 6", [] { return print("%.*f", -1, 1.5); }, "1.500000"},
      {"f digits of the binary value in extended precision", [] { return print("%f", 0.3); }, "0.299999"},
      {"f above 2^64", [] { return print("%f", 1e20); }, "100000000000000000000.000000"},
      {"f of 2^100 exactly", [] { return print("%.0f", 0x1p100); }, "1267650600228229401496703205376"},
      {"f of the largest value below 2^128", [] { return print("%.0f", 0x1.fffffffffffffp127); },
       "340282366920938425684442744474606501888"},
      {"f of 2^128 turns to the exponent form", [] { return print("%.0f", 0x1p128); }, "3.E38"},
      {"f of 1e300 turns to the exponent form", [] { return print("%.2f", 1e300); }, "1.00E300"},
      {"f precision shortened to fit 47 characters", [] { return print("%.20f", 0x1p100); },
       "1267650600228229401496703205376." + repeated(15, '0')},
      {"f large precision shortened", [] { return print("%.60f", 0.5); }, "0.5" + repeated(44, '0')},
      {"f of NaN", [] { return print("%f", kNaN); }, "NaN"},
      {"f of NaN with width", [] { return print("%5f", kNaN); }, "  NaN"},
      {"f of negative NaN", [] { return print("%f", -kNaN); }, "NaN"},
      {"f of +infinity", [] { return print("%f", kInf); }, "+Inf"},
      {"f of -infinity", [] { return print("%f", -kInf); }, "-Inf"},
      {"f of -infinity padded, no separate sign", [] { return print("%6f|", -kInf); }, "  -Inf|"},
      // Exponent form.
      {"F below 1", [] { return print("%F", 0.5); }, "5.000000E-1"},
      {"F precision 0 keeps the point", [] { return print("%.0F", 5.0); }, "5."},
      {"F positive exponent", [] { return print("%.2F", 250.0); }, "2.50E2"},
      {"F 0.25", [] { return print("%F", 0.25); }, "2.500000E-1"},
      {"F without exponent", [] { return print("%F", 3.0); }, "3.000000"},
      {"F 5000", [] { return print("%.2F", 5000.0); }, "5.00E3"},
      {"F of 10", [] { return print("%F", 10.0); }, "1.000000E1"},
      {"F of 0", [] { return print("%F", 0.0); }, "0.000000"},
      {"F of 0 with precision 0", [] { return print("%.0F", 0.0); }, "0."},
      {"F of -0", [] { return print("%F", -0.0); }, "0.000000"},
      {"F negative", [] { return print("%.2F", -250.0); }, "-2.50E2"},
      {"F width", [] { return print("%12.2F|", 250.0); }, "      2.50E2|"},
      {"F cuts, never rounds", [] { return print("%.1F", 12345.0); }, "1.2E4"},
      {"F digits of the binary value", [] { return print("%F", 0.3); }, "2.999999E-1"},
      {"F small", [] { return print("%.3F", 1e-5); }, "1.000E-5"},
      {"F smallest subnormal", [] { return print("%.2F", std::numeric_limits<double>::denorm_min()); },
       "4.94E-324"},
      {"F precision shortened with exponent", [] { return print("%.60F", 0.5); },
       "5." + repeated(42, '0') + "E-1"},
      {"F precision shortened without exponent", [] { return print("%.60F", 3.0); },
       "3." + repeated(45, '0')},
      {"F negative precision from star uses 6", [] { return print("%.*F", -5, 3.0); }, "3.000000"},
      {"F of NaN", [] { return print("%F", kNaN); }, "NaN"},
      {"F of -infinity", [] { return print("%F", -kInf); }, "-Inf"},
      // The maximum stops the engine at once, also inside padding.
      {"maximum in leading padding", [] { return printLimited(3, "%6u", 7u); }, "   "},
      {"maximum in zero padding before the sign", [] { return printLimited(2, "%05i", -42); }, "00"},
      {"maximum right after the sign", [] { return printLimited(3, "%05i", -42); }, "00-"},
      {"maximum in trailing padding", [] { return printLimited(4, "%-6u|", 7u); }, "7   "},
      {"maximum in the digits", [] { return printLimited(3, "%u", 123456u); }, "123"},
      {"maximum in a text", [] { return printLimited(3, "ab%.5s", "cdef"); }, "abc"},
      {"maximum between conversions", [] { return printLimited(1, "%c%c", 'x', 'y'); }, "x"},
      {"maximum of 0", [] { return printLimited(0, "abc"); }, ""},
      {"no limit", [] { return printLimited(kV3PrintNoLimit, "%u", 12u); }, "12"},
  };
}

// Floating-point rows follow two rules. Digits are cut, so 2.29 with one digit is "2.2", and 0.3,
// stored slightly below its value, prints as "0.299999". A number may fill 47 characters at most,
// and the precision shrinks to fit: 2^100 has 31 digits, so with the point 15 of the 20 requested
// decimals remain, and 0.5 in exponent form keeps 42 zeros to leave room for "E-1". From 2^128
// upwards %f changes to the exponent form. Infinity carries its sign as part of the text, so
// padding goes before "-Inf" as a whole.
TEST(PrintEngineFormat, EveryCaseOfTheTable) {
  for (const Case& c : formatCases()) {
    // The label identifies the failing row, as the line number is the same for the whole table.
    EXPECT_EQ(c.run(), c.expected) << c.what;
  }
}

TEST(PrintEngineFrontEnds, NullFormatOrZeroMaximumProducesNothing) {
  char buffer[8] = "xxxxxxx";
  // The list is never started with va_start, so the engine must notice the null format before it
  // reads an argument. The untouched 'x' shows that it writes nothing at all here, not even a
  // terminator.
  va_list none{};
  EXPECT_EQ(v3PrintEngine(nullptr, buffer, 1, 8, nullptr, none), 0u);
  EXPECT_EQ(buffer[0], 'x');
}

// The size includes the terminator: size 4 leaves room for "123" out of six digits, and the
// returned count of 3 is what was stored, not what the full text would need. The buffer is
// refilled before each step, so a NUL from an earlier call cannot make a later check pass.
TEST(PrintEngineFrontEnds, PrintStringSizeRules) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(v3PrintString(buffer, 4, "%u", 123456u), 3u);
  EXPECT_STREQ(buffer, "123");

  std::memset(buffer, 'x', sizeof buffer);
  // Size 1 has room for the terminator alone, and the second character must stay untouched.
  EXPECT_EQ(v3PrintString(buffer, 1, "%u", 123456u), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');

  std::memset(buffer, 'x', sizeof buffer);
  // Size 0 leaves no room even for a terminator, so the buffer must not be written.
  EXPECT_EQ(v3PrintString(buffer, 0, "%u", 123456u), 0u);
  EXPECT_EQ(buffer[0], 'x');

  EXPECT_EQ(v3PrintString(nullptr, 8, "%u", 1u), 0u);

  std::memset(buffer, 'x', sizeof buffer);
  // A null format is treated as empty text: the buffer still gets its terminator, unlike in the
  // direct engine call above.
  EXPECT_EQ(v3PrintString(buffer, 8, nullptr), 0u);
  EXPECT_EQ(buffer[0], '\0');
}

// In the 16-bit front end %s reads 16-bit text, its precision counts units, and %c keeps the whole
// unit, so U+263A survives. The count of 17 is also in units: 6 for "n=0042", 5 for the text with
// its blanks, then the symbol, a bar, "FF" with one blank of padding, and the last bar.
TEST(PrintEngineFrontEnds, SixteenBitBuffer) {
  char16_t buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  const std::uint64_t count =
      v3PrintStringW(buffer, 32, u"n=%04u %.*s %c|%-3X|", 42u, 3, u"h\u00e9llo", 0x263A, 255u);
  EXPECT_EQ(count, 17u);
  EXPECT_EQ(std::u16string(buffer), u"n=0042 h\u00e9l \u263A|FF |");

  std::fill(std::begin(buffer), std::end(buffer), u'x');
  // The size counts 16-bit units, not bytes: 3 holds two digits and the terminator. The unit after
  // them must keep its filler.
  EXPECT_EQ(v3PrintStringW(buffer, 3, u"%u", 12345u), 2u);
  EXPECT_EQ(std::u16string(buffer), u"12");
  EXPECT_EQ(buffer[3], u'x');

  // Units above 0xFF are never mistaken for their low byte ('%' is 0x25, 'u' 0x75).
  EXPECT_EQ(v3PrintStringW(buffer, 32, u"\u0125%\u0175u", 7u), 2u);
  EXPECT_EQ(std::u16string(buffer), u"\u0125u");
}

// With %b the output position moves on by one 16-bit unit for each byte, so the three bytes land
// at byte offsets 0, 2 and 4 and the count is 3. The buffer is viewed as bytes because comparing
// whole units would depend on the byte order of the machine.
TEST(PrintEngineFrontEnds, BytesInSixteenBitBufferFillFirstByteOfEachSlot) {
  char16_t buffer[8] = {};
  EXPECT_EQ(v3PrintStringW(buffer, 8, u"%.3b", "a\0z"), 3u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  EXPECT_EQ(bytes[0], 'a');
  EXPECT_EQ(bytes[2], '\0');
  EXPECT_EQ(bytes[4], 'z');
  EXPECT_EQ(buffer[3], u'\0');
}

using vlt_test::readFile;
using vlt_test::TempDir;

constexpr std::uint32_t kWriteCreateTruncate = kV3FileWrite | kV3FileCreate | kV3FileTruncate;

// Characters go to a 16-bit file with the high byte first on any machine, in contrast to buffers,
// which hold native units. The returned counts are characters and not bytes: the first call
// reports 3 for the six bytes it writes.
TEST(PrintEngineFrontEnds, SixteenBitFileIsHighByteFirst) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/wide.txt";
  v3File file{};
  ASSERT_EQ(v3FileOpen(&file, path.c_str(), kWriteCreateTruncate, kV3LockNone), 0);
  EXPECT_EQ(v3PrintFileW(&file, u"A\u263A%u", 5u), 3u);
  // %b bytes stay one byte each, also in a 16-bit file.
  EXPECT_EQ(v3PrintFileW(&file, u"%.2b", "hi"), 2u);
  // Closed before the file is read back, so that what the test compares is the finished content.
  ASSERT_EQ(v3FileClose(&file), 0);
  // The length is given because the expected bytes contain NULs, starting with the first. The last
  // escape ends before "hi", as h is no hexadecimal digit. Eight bytes in all also means neither a
  // byte order mark nor a terminator was written.
  EXPECT_EQ(readFile(path), std::string("\x00\x41\x26\x3A\x00\x35hi", 8));
}

TEST(PrintEngineFrontEnds, EightBitFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/narrow.txt";
  v3File file{};
  ASSERT_EQ(v3FileOpen(&file, path.c_str(), kWriteCreateTruncate, kV3LockNone), 0);
  // Nine characters with the line feed, "x=12 abc\n". Files get no terminator, so the content has
  // to match the count exactly.
  EXPECT_EQ(v3PrintFile(&file, "x=%u %.*s\n", 12u, 3, "abcdef"), 9u);
  ASSERT_EQ(v3FileClose(&file), 0);
  EXPECT_EQ(readFile(path), "x=12 abc\n");
}

// With no record to write to, both file front ends report 0 characters instead of failing in some
// other way.
TEST(PrintEngineFrontEnds, NullFileRecordGivesZero) {
  EXPECT_EQ(v3PrintFile(nullptr, "abc"), 0u);
  EXPECT_EQ(v3PrintFileW(nullptr, u"abc"), 0u);
}

// The capture redirects the output descriptor itself, so it catches the text whichever way the
// front ends write it. It has to be in place before the first call and is ended by reading it back
// at the close of the test. The null format adds nothing to the output.
TEST(PrintEngineFrontEnds, StandardOutput) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(v3Print("%u|%.1s", 5u, "xy"), 3u);
  // Standard output takes one byte per character, also from 16-bit text: 0x141 becomes 0x41, the
  // letter A. In a 16-bit buffer the same unit would be kept whole.
  EXPECT_EQ(v3PrintW(u"%c%u", 0x141, 7u), 2u);  // low 8 bits of each character
  EXPECT_EQ(v3Print(nullptr), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "5|xA7");
}

}  // namespace
