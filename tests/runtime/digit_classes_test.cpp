#include "runtime/digit_classes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ClassCase {
  std::uint32_t character;
  int width;
  int expected;
};

TEST(DigitClasses, ByteTableClasses) {
  const ClassCase cases[] = {
      {'0', 1, 0},   {'9', 1, 9},   {'A', 1, 10},  {'Z', 1, 35},  {'a', 1, 10},
      {'z', 1, 35},  {'x', 1, 33},  {'E', 1, 14},  {'+', 1, -1},  {'-', 1, -1},
      {'.', 1, -4},  {8, 1, -3},    {9, 1, -3},    {13, 1, -3},   {' ', 1, -3},
      {160, 1, -3},  {7, 1, -2},    {14, 1, -2},   {0, 1, -2},    {',', 1, -2},
      {'/', 1, -2},  {':', 1, -2},  {'@', 1, -2},  {'[', 1, -2},  {'`', 1, -2},
      {'{', 1, -2},  {255, 1, -2},  {159, 1, -2},  {161, 1, -2},
      // 16-bit text below 256 uses the same table.
      {'7', 2, 7},   {'q', 2, 26},  {160, 2, -3},  {'.', 2, -4},  {'-', 2, -1},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(v3CharDigit(c.character, c.width), c.expected)
        << "character " << c.character << " width " << c.width;
  }
}

TEST(DigitClasses, WidthOneTakesTheLowByte) {
  const ClassCase cases[] = {
      {0x100 + '7', 1, 7},   // the low byte is '7'
      {0x141, 1, 10},        // 'A' at width 1; Latin L with stroke at width 2
      {0x141, 2, -2},
      {5760, 1, -2},         // Ogham space mark: low byte 0x80
      {5760, 2, -3},
      {0x1630, 1, 0},        // low byte '0'
      {1633, 4, 1},          // any width but 1 reads 16-bit text
      {1633, 0, 1},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(v3CharDigit(c.character, c.width), c.expected)
        << "character " << c.character << " width " << c.width;
  }
}

// Code points of the digit zero of scripts whose ten digits are contiguous.
TEST(DigitClasses, DecimalDigitsOfOtherScripts) {
  const std::uint32_t zeros[] = {
      0x0660,  // Arabic-Indic
      0x06F0,  // extended Arabic-Indic
      0x0966,  // Devanagari
      0x09E6,  // Bengali
      0x0A66,  // Gurmukhi
      0x0AE6,  // Gujarati
      0x0B66,  // Oriya
      0x0C66,  // Telugu
      0x0CE6,  // Kannada
      0x0D66,  // Malayalam
      0x0E50,  // Thai
      0x0ED0,  // Lao
      0x0F20,  // Tibetan
      0x1040,  // Myanmar
      0x17E0,  // Khmer
      0x1810,  // Mongolian
  };
  for (const std::uint32_t zero : zeros) {
    for (std::uint32_t k = 0; k < 10; ++k) {
      EXPECT_EQ(v3CharDigit(zero + k, 2), static_cast<int>(k)) << "code point " << zero + k;
    }
    EXPECT_LT(v3CharDigit(zero + 10, 2), 0) << "past the nine at " << zero + 10;
  }
}

// Tamil and Ethiopic digits are classed from one to nine.
TEST(DigitClasses, DigitsStartingAtOne) {
  for (const std::uint32_t one : {0x0BE7u, 0x1369u}) {
    for (std::uint32_t k = 0; k < 9; ++k) {
      EXPECT_EQ(v3CharDigit(one + k, 2), static_cast<int>(k + 1)) << "code point " << one + k;
    }
  }
  EXPECT_EQ(v3CharDigit(0x0BE6, 2), -2);  // Tamil digit zero has no class
  EXPECT_EQ(v3CharDigit(0x1368, 2), -2);  // Ethiopic paragraph separator
}

TEST(DigitClasses, LettersOfOtherScripts) {
  const ClassCase cases[] = {
      {0x0391, 2, 10},  // Greek capital alpha
      {0x0395, 2, 14},  // Greek capital epsilon: the same value as 'E'
      {0x0396, 2, 15},  // Greek capital zeta
      {0x03A5, 2, 30},  // Greek capital upsilon, last of its range
      {0x03A6, 2, -2},  // Greek capital phi, past it
      {0x0390, 2, -2},
      {0x03AC, 2, 10},  // Greek small alpha with tonos
      {0x03C5, 2, 35},  // Greek small upsilon
      {0x03C6, 2, -2},
      {0x0531, 2, 10},  // Armenian capital ayb
      {0x0561, 2, 10},  // Armenian small ayb
      {0x05D0, 2, 10},  // Hebrew alef
      {0x05D5, 2, 15},  // Hebrew vav
      {0x05EA, 2, 36},  // Hebrew tav
      {0x0627, 2, 10},  // Arabic alef
      {0x0710, 2, 10},  // Syriac alaph
      {0x0780, 2, 10},  // Thaana haa
      {0x0905, 2, 10},  // Devanagari a
      {0x0E01, 2, 10},  // Thai ko kai
      {0x10A0, 2, 10},  // Georgian capital an
      {0x10D0, 2, 10},  // Georgian an
      {0x13A0, 2, 10},  // Cherokee a
      {0x13F4, 2, 94},  // Cherokee yv: the highest digit value
      {0x13F5, 2, -2},
      {0x1681, 2, 10},  // Ogham beith
      {0x16A0, 2, 10},  // Runic fehu
      {0x1780, 2, 10},  // Khmer ka
      {0x1820, 2, 10},  // Mongolian a
      {0x0400, 2, -2},  // Cyrillic is not classed
      {0x4E00, 2, -2},
      {0xFFFF, 2, -2},
      {0x10000 + 0x0391, 2, -2},  // beyond 16 bits nothing is classed
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(v3CharDigit(c.character, c.width), c.expected) << "code point " << c.character;
  }
}

TEST(DigitClasses, WideSpaces) {
  const std::uint32_t spaces[] = {0x1361, 0x1680, 0x2002, 0x2003, 0x2007, 0x200A, 0x200B,
                                  0x202F, 0x3000, 0x303F, 0xFEFF};
  for (const std::uint32_t space : spaces) {
    EXPECT_EQ(v3CharDigit(space, 2), -3) << "code point " << space;
  }
  for (const std::uint32_t other : {0x2001u, 0x200Cu, 0x2028u, 0x205Fu, 0xFEFEu}) {
    EXPECT_EQ(v3CharDigit(other, 2), -2) << "code point " << other;
  }
}

TEST(DigitClasses, EveryValueIsADigitOrAClass) {
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
    const int value = v3CharDigit(c, 2);
    EXPECT_TRUE(value >= -4 && value <= 94) << "code point " << c << " gives " << value;
  }
}

}  // namespace
