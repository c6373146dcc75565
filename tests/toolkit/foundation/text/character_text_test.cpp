/*
 * Checks the toolkit's helpers for C strings: searching, trimming, case mapping, reading lines,
 * building names with numbers, and lists of strings packed end to end in one buffer. Most cases
 * pin results at the edges, such as empty text, over-long lines and positions just past the end.
 * Positions in text count from 1 with 0 for no match, while indices into packed lists count from 0
 * with -1 for no match. The packed-list calls leave the count to the caller, so the tests adjust
 * it after each insertion or removal.
 */
#include "toolkit/foundation/text/character_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/text/packed_strings.h"

namespace {

using Stream = vlt::toolkit::OwnedFile;

Stream stream_of(const std::string& bytes) {
  Stream stream(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
  std::rewind(stream.get());
  return stream;
}

TEST(CharacterText, SubstringPositionsAreOneBased) {
  struct Case {
    const char* pattern;
    const char* text;
    int position;
  };
  // An empty pattern matches only an empty text here, unlike strstr(), which finds it in any text.
  for (const Case& c : {Case{"", "", 1}, Case{"", "a", 0}, Case{"lo", "hello", 4}, Case{"abc", "ab", 0},
                        Case{"he", "hello", 1}, Case{"lp", "hello", 0}, Case{"hello", "hello", 1}})
    EXPECT_EQ(substring_position(c.pattern, c.text), c.position) << c.pattern << " in " << c.text;
}

TEST(CharacterText, TrimmedMatchComparesOrSearchesTheShorterText) {
  // Writable arrays instead of literals, because the call trims its arguments in place.
  char a[] = "  abc  ";
  char b[] = "abc";
  EXPECT_EQ(trimmed_substring_match(a, b), 1);
  EXPECT_STREQ(a, "  abc");  // trailing blanks became NULs
  char c[] = " bc";
  char d[] = "xabc ";
  // Without its blanks "bc" is the shorter text and starts at the third character of "xabc".
  EXPECT_EQ(trimmed_substring_match(c, d), 3);
  char e[] = "abd";
  char f[] = "abc";
  EXPECT_EQ(trimmed_substring_match(e, f), 0);
}

TEST(CharacterText, CaseMapsTouchOnlyAsciiLetters) {
  // The bytes 0x80 and 0xC9 lie outside ASCII and must pass through both maps unchanged.
  char text[] = "Ab-z\x80\xC9Z";
  to_lower_in_place(text);
  EXPECT_STREQ(text, "ab-z\x80\xC9z");
  to_upper_in_place(text);
  EXPECT_STREQ(text, "AB-Z\x80\xC9Z");
  EXPECT_EQ(is_letter('q'), 1);
  EXPECT_EQ(is_letter('['), 0);
  EXPECT_EQ(is_letter(0xC9), 0);
}

TEST(CharacterText, LinesEndAtLfCrOrCrLf) {
  const Stream stream = stream_of("ab\r\ncd\rx\n");
  char line[vlt::toolkit::kTextLineBytes];
  EXPECT_EQ(read_text_line(line, stream.get()), 1);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(read_text_line(line, stream.get()), 1);
  // CR LF counted as one line end, or an empty line would have come between "ab" and "cd". After
  // the lone CR the x must not be lost, since it belongs to the next line.
  EXPECT_STREQ(line, "cd");
  EXPECT_EQ(read_text_line(line, stream.get()), 1);
  EXPECT_STREQ(line, "x");
  EXPECT_EQ(read_text_line(line, stream.get()), 0);
  EXPECT_STREQ(line, "");
}

TEST(CharacterText, LongLinesKeepTheirFirst200Bytes) {
  const std::string longest(250, 'q');
  const Stream stream = stream_of(longest + "\nnext");
  char line[vlt::toolkit::kTextLineBytes];
  EXPECT_EQ(read_text_line(line, stream.get()), 1);
  EXPECT_EQ(std::string(line), longest.substr(0, 200));
  EXPECT_EQ(read_text_line(line, stream.get()), 1);  // the last line has no line end
  // The 50 bytes beyond the limit were dropped with their line and did not come back as a line of
  // their own.
  EXPECT_STREQ(line, "next");
  EXPECT_EQ(read_text_line(line, stream.get()), 0);
}

TEST(CharacterText, NamesWithNumbers) {
  char out[64];
  name_with_number("atom", 42, out);
  EXPECT_STREQ(out, "atom42");
  name_with_number(nullptr, -7, out);
  EXPECT_STREQ(out, "-7");
  name_with_number("big", 1000000000, out);  // ten digits append nothing
  EXPECT_STREQ(out, "big");
  name_with_number("most", -999999999, out);
  // The limit is on digits, not characters: nine digits and a minus sign still fit.
  EXPECT_STREQ(out, "most-999999999");

  char buffer[64] = "molecule.pdb";
  // Position 8 is just behind "molecule". The number goes in without its minus sign, so -12
  // becomes "_12".
  EXPECT_EQ(insert_name_number(8, "_", -12, buffer), 1);
  EXPECT_STREQ(buffer, "molecule_12.pdb");
  EXPECT_EQ(insert_name_number(0, nullptr, 3, buffer), 1);
  EXPECT_STREQ(buffer, "3molecule_12.pdb");
}

TEST(CharacterText, FillsAndZeroes) {
  float values[3] = {1, 2, 3};
  fill_float_array(values, -0.5f, 2);
  EXPECT_EQ(values[0], -0.5f);
  EXPECT_EQ(values[1], -0.5f);
  EXPECT_EQ(values[2], 3.0f);
  unsigned char bytes[4] = {9, 9, 9, 9};
  zero_bytes(bytes, 3);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 9);
}

// Three strings "ab", "c", "" and room to spare.
class PackedStrings : public ::testing::Test {
 protected:
  char buffer[64] = {'a', 'b', 0, 'c', 0, 0};
  // The count alone tells where the list ends: an empty string is a valid member, so a zero byte
  // does not mark the end.
  int n = 3;

  std::string all() const {
    std::string joined;
    // The bar after each string makes empty ones visible, as in "ab|c||" for the starting list.
    for (int i = 0; i < n; ++i) joined += std::string(packed_string_at(i, const_cast<char*>(buffer), n)) + "|";
    return joined;
  }
};

TEST_F(PackedStrings, FindAndMeasure) {
  // Each string counts with its NUL: 3 + 2 + 1 = 6.
  EXPECT_EQ(packed_list_bytes(buffer, n), 6);
  EXPECT_EQ(find_packed_string("c", buffer, n), 1);
  EXPECT_EQ(find_packed_string("", buffer, n), 2);
  // "a" is only the start of "ab", and a match must cover the whole string.
  EXPECT_EQ(find_packed_string("a", buffer, n), -1);
  EXPECT_EQ(packed_string_at(3, buffer, n), buffer + 6);  // one past the end still points
  EXPECT_EQ(packed_string_at(4, buffer, n), nullptr);
}

TEST_F(PackedStrings, InsertRemoveAndReplaceKeepTheOthersInOrder) {
  EXPECT_EQ(insert_packed_string(1, "xyz", buffer, n), 1);
  ++n;
  EXPECT_EQ(all(), "ab|xyz|c||");
  // Index n is allowed and appends; n + 1 would leave a gap and is refused.
  EXPECT_EQ(insert_packed_string(n + 1, "no", buffer, n), 0);
  EXPECT_EQ(insert_packed_string(n, "end", buffer, n), 1);
  ++n;
  EXPECT_EQ(all(), "ab|xyz|c||end|");
  EXPECT_EQ(remove_packed_string(0, buffer, n), 1);
  --n;
  EXPECT_EQ(all(), "xyz|c||end|");
  EXPECT_EQ(remove_packed_string(n, buffer, n), 0);
  // "longer" takes five bytes more than "c", so the strings behind it have to move up intact.
  EXPECT_EQ(replace_packed_string(1, "longer", buffer, n), 1);
  EXPECT_EQ(all(), "xyz|longer||end|");
  // An index past the end changes nothing, yet the call returns 1, so its result does not tell
  // whether a string was replaced.
  EXPECT_EQ(replace_packed_string(9, "none", buffer, n), 1);
  EXPECT_EQ(all(), "xyz|longer||end|");
  EXPECT_EQ(append_packed_string("tail", buffer, n), 1);
  ++n;
  EXPECT_EQ(all(), "xyz|longer||end|tail|");
}

TEST_F(PackedStrings, PrintsEachStringWithItsIndex) {
  testing::internal::CaptureStdout();
  print_packed_strings(buffer, n);
  print_packed_string(1, buffer);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "string 0: ab\nstring 1: c\nstring 2: \nstring 1: c\n");
}

}  // namespace
