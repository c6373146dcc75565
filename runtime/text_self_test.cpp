/*
 * Runs a fixed list of samples through the bounded string functions and the integer and float
 * readers, and reduces the outcome to one code. Small helpers each make one kind of call and
 * compare result, stored value and, for the wider floats, the end position. Nothing is printed or
 * kept between runs, so the returned code is the sole report.
 */
#include "runtime/text_self_test.h"

#include <cmath>
#include <cstdint>

#include "runtime/bounded_strings.h"
#include "runtime/number_parsing.h"

namespace {

constexpr char kSample[] = "26 character test string.";

struct Check {
  int code;
  bool passed;
};

bool stringsWork() {
  char copy[sizeof kSample] = {};
  // The sample has 25 characters and a terminator, so a limit of 25 is one short and must give -1.
  // The compare after it needs the buffer still whole. The limit 13 stops just before the 't' and
  // 'T' that differ; 14 includes them.
  return v3StrLength(kSample) == 25 && v3StrCopy(copy, kSample, sizeof copy) == 0 &&
         v3StrCopy(copy, kSample, sizeof copy - 1) == -1 &&
         v3StrCompare(copy, kSample, sizeof kSample) == 0 &&
         v3StrCompare(kSample, "26 character TEST", 13) == 0 &&
         v3StrCompare(kSample, "26 character TEST", 14) != 0 &&
         v3StrChar(kSample, 't', sizeof kSample) == kSample + 9 &&
         v3StrChar(kSample, '.', 24) == nullptr;
}

bool readsInt(const char* text, int is_signed, int base, std::int64_t expected) {
  std::int32_t value = 0;
  if (v3StrToInt(&value, 4, is_signed, nullptr, text, base, 1) != 0) return false;
  // An unsigned result comes back through a signed variable: 4294967295 is held there as -1, and
  // the cast to 32 unsigned bits restores it before the compare.
  return is_signed == 1 ? value == expected
                        : static_cast<std::uint32_t>(value) == static_cast<std::uint64_t>(expected);
}

bool refusesInt(const char* text, int is_signed) {
  std::int32_t value = 0;
  return v3StrToInt(&value, 4, is_signed, nullptr, text, 0, 1) == -1;
}

bool readsWideHex() {
  // After the skipped first unit and the prefix, both remaining units must count as digit 15: 15 *
  // 16 + 15 = 255.
  const char16_t text[] = {5760, u'0', u'x', 918, 1493, 0};
  std::uint32_t value = 0;
  return v3StrToInt(&value, 4, 0, nullptr, text, 0, 2) == 0 && value == 255;
}

// The value within a relative tolerance, and the end at text + end_offset.
bool readsFloat(const char* text, double expected, long end_offset) {
  // Starts at -1 so that an output left unwritten can't pass where 0 is expected; there the
  // tolerance is 0 too and the match must be exact.
  double value = -1.0;
  const void* end = nullptr;
  if (v3StrToFloat(&value, &end, text, 8, 1) != 0) return false;
  const double tolerance = 1e-12 * std::fabs(expected);
  return std::fabs(value - expected) <= tolerance && end == text + end_offset;
}

bool readsFloatNarrow(const char* text, float expected) {
  float value = -1.0f;
  if (v3StrToFloat(&value, nullptr, text, 4, 1) != 0) return false;
  return std::fabs(value - expected) <= 1e-6f * std::fabs(expected);
}

bool refusesFloat(const char* text) {
  double value = -1.0;
  return v3StrToFloat(&value, nullptr, text, 8, 1) == -1;
}

bool overflowsToInfinity() {
  double value = 0.0;
  return v3StrToFloat(&value, nullptr, "1E400", 8, 1) == -1 && std::isinf(value) && value > 0;
}

}  // namespace

int v3PrintTest() {
  // Filling the array runs each check, even after one has failed; the loop then picks the first
  // failure in this order.
  const Check checks[] = {
      {-1, stringsWork()},
      {-2, readsInt(" 0xfF", 0, 0, 255)},
      {-3, readsWideHex()},
      {-4, readsInt("4294967295", 0, 10, 4294967295)},
      {-5, refusesInt("4294967296", 0)},
      {-6, refusesInt("-1", 0)},
      {-7, readsInt("-5", 1, 10, -5)},
      {-8, readsInt("017", 0, 0, 15)},
      {-9, readsInt("zz", 0, 36, 1295)},
      {-10, readsFloat("1.25", 1.25, 4)},
      {-11, readsFloat(" \t  1.5Cookie.", 1.5, 7)},
      {-12, readsFloat("1E1", 10.0, 3)},
      {-13, readsFloat("2.5E-1", 0.25, 6)},
      {-14, readsFloat("1.25E25.", 1.25e25, 7)},
      {-15, readsFloat("7.923941E5.", 792394.1, 10)},
      {-16, readsFloatNarrow("1234582.24321E2", 123458224.321f)},
      {-17, readsFloat("3.E-3.3", 0.003, 5)},
      {-18, refusesFloat(".E-")},
      {-19, readsFloat(".0-", 0.0, 2)},
      {-20, readsFloat(".E5Cookie", 0.0, 3)},
      {-21, readsFloat("Plain Cookie.", 0.0, 0)},
      {-22, readsFloat("", 0.0, 0)},
      {-23, overflowsToInfinity()},
  };
  for (const Check& check : checks) {
    if (!check.passed) return check.code;
  }
  return 0;
}
