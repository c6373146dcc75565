/*
 * Checks length, copy, compare and search on byte strings and, in the functions ending in W, on
 * 16-bit strings. A maximum bounds how far a call may go, and many cases sit right at that bound.
 * Null pointers are passed as ordinary input with fixed results: length 0, a failed copy, a null
 * search result.
 */
#include "runtime/bounded_strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The text has 25 characters, whatever it says, so a copy needs 26 places with the terminator.
const char* const kText = "26 character test string.";
const char16_t* const kTextW = u"26 character test string.";

TEST(BoundedStrings, Length) {
  EXPECT_EQ(v3StrLength(kText), 25u);
  EXPECT_EQ(v3StrLength(nullptr), 0u);
  EXPECT_EQ(v3StrLengthW(kTextW), 25u);
  EXPECT_EQ(v3StrLengthW(nullptr), 0u);
}

TEST(BoundedStrings, CopyFitsOrLeavesDestination) {
  char exact[26];
  EXPECT_EQ(v3StrCopy(exact, kText, 26), 0);
  EXPECT_STREQ(exact, kText);

  // One place too few: the copy is refused as a whole, and no shortened text is written.
  char small[25];
  std::memset(small, 'q', sizeof small);
  EXPECT_EQ(v3StrCopy(small, kText, 25), -1);
  for (char c : small) EXPECT_EQ(c, 'q');

  EXPECT_EQ(v3StrCopy(nullptr, kText, 26), -1);
  EXPECT_EQ(v3StrCopy(exact, nullptr, 26), -1);
  EXPECT_EQ(v3StrCopy(exact, kText, 0), -1);

  char16_t wide[26];
  EXPECT_EQ(v3StrCopyW(wide, kTextW, 26), 0);
  EXPECT_EQ(v3StrCompareW(wide, kTextW, 100), 0);
  EXPECT_EQ(v3StrCopyW(wide, kTextW, 25), -1);

  char16_t widened[4];
  EXPECT_EQ(v3StrCopyToW(widened, "a\xE9z", 4), 0);
  EXPECT_EQ(widened[0], u'a');
  EXPECT_EQ(widened[1], char16_t{0x00E9});  // widened without sign
  EXPECT_EQ(widened[3], 0);
  // Four characters and the terminator need five places.
  EXPECT_EQ(v3StrCopyToW(widened, "abcd", 4), -1);
}

TEST(BoundedStrings, CompareTable) {
  struct Case {
    const char* a;
    const char* b;
    std::uint64_t maximum;
    int sign;
  };
  const Case cases[] = {
      {"abcd", "abcd", 10, 0},  {"abcc", "abcb", 10, 1}, {"abcb", "abcc", 10, -1},
      {"abcc", "abcb", 3, 0},   {"ab", "abc", 10, -1},   {"abc", "ab", 10, 1},
      {"\xE9", "a", 1, 1},  // unsigned characters
  };
  for (const Case& c : cases) {
    const int result = v3StrCompare(c.a, c.b, c.maximum);
    // Only the sign is compared, reduced to -1, 0 or 1, as the size of the result is not fixed.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(v3StrCompare(kText, kText, 0), 0);
  // Two arrays are sure to have different addresses, while equal literals may share one.
  const char x1[] = "x", x2[] = "x";
  EXPECT_EQ(v3StrCompare(x1, x2, 0), -1);  // different pointers over 0 characters
  EXPECT_EQ(v3StrCompare(nullptr, "x", 5), -1);
  EXPECT_EQ(v3StrCompare(nullptr, nullptr, 5), 0);
  EXPECT_GT(v3StrCompareW(u"abcc", u"abcb", 10), 0);
  EXPECT_EQ(v3StrCompareW(u"abcc", u"abcb", 3), 0);
  // As a signed 16-bit value 0xFFFF would be -1 and sort below 'a'.
  EXPECT_GT(v3StrCompareW(u"\xFFFF", u"a", 1), 0);
}

TEST(BoundedStrings, CharacterSearch) {
  EXPECT_EQ(v3StrChar(kText, 'a', 100), kText + 5);
  // The 'a' is at index 5, and a maximum of 5 covers indexes 0 to 4.
  EXPECT_EQ(v3StrChar(kText, 'a', 5), nullptr);
  EXPECT_EQ(v3StrChar(kText, '\0', 100), nullptr);
  EXPECT_EQ(v3StrChar(kText, 'z', 100), nullptr);
  EXPECT_EQ(v3StrChar(nullptr, 'a', 100), nullptr);
  EXPECT_EQ(v3StrChar(kText, '2', 0), nullptr);
  EXPECT_EQ(v3StrCharW(kTextW, u'a', 100), kTextW + 5);
  EXPECT_EQ(v3StrCharW(kTextW, u'\0', 100), nullptr);
}

TEST(BoundedStrings, SubstringSearch) {
  const char* text = "xxabc";
  EXPECT_EQ(v3StrStr(text, "abc", 6), text + 2);
  EXPECT_EQ(v3StrStr(text, "abc", 3), nullptr);  // part longer than maximum - 1
  EXPECT_EQ(v3StrStr(text, "abd", 6), nullptr);
  EXPECT_EQ(v3StrStr(text, "", 6), nullptr);
  EXPECT_EQ(v3StrStr("", "a", 6), nullptr);
  EXPECT_EQ(v3StrStr(nullptr, "a", 6), nullptr);
  const char* repeat = "aab";
  EXPECT_EQ(v3StrStr(repeat, "ab", 10), repeat + 1);  // a partial match moves on
  // At the last allowed start a match counts only when the text ends there.
  const char* tail = "xxab";
  // The match fills indexes 2 and 3, past a maximum of 3, and counts because the terminator
  // follows. In "xxabz" a 'z' follows, so a maximum of 4 is needed.
  EXPECT_EQ(v3StrStr(tail, "ab", 3), tail + 2);
  const char* longer = "xxabz";
  EXPECT_EQ(v3StrStr(longer, "ab", 3), nullptr);
  EXPECT_EQ(v3StrStr(longer, "ab", 4), longer + 2);
  const char16_t* wide = u"xxabc";
  EXPECT_EQ(v3StrStrW(wide, u"abc", 6), wide + 2);
  EXPECT_EQ(v3StrStrW(wide, u"abc", 3), nullptr);
}

}  // namespace
