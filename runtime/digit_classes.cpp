#include "runtime/digit_classes.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::int8_t, 256> makeByteClasses() {
  std::array<std::int8_t, 256> classes{};
  classes.fill(kV3CharNone);
  for (int c = '0'; c <= '9'; ++c) classes[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = static_cast<std::int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 8; c <= 13; ++c) classes[c] = kV3CharSpace;
  classes[' '] = kV3CharSpace;
  classes[160] = kV3CharSpace;  // no-break space
  classes['+'] = kV3CharSign;
  classes['-'] = kV3CharSign;
  classes['.'] = kV3CharPoint;
  return classes;
}

constexpr std::array<std::int8_t, 256> kByteClasses = makeByteClasses();

// Digits and letters of other scripts: the value rises by one per code point
// from `first_value`.
struct ScriptRange {
  std::uint16_t first;
  std::uint16_t last;
  std::int8_t first_value;
};

constexpr ScriptRange kScriptRanges[] = {
    {913, 933, 10},    // Greek capital letters
    {940, 965, 10},    // Greek small letters
    {1329, 1366, 10},  // Armenian capital letters
    {1377, 1414, 10},  // Armenian small letters
    {1488, 1514, 10},  // Hebrew letters
    {1575, 1610, 10},  // Arabic letters
    {1632, 1641, 0},   // Arabic-Indic digits
    {1776, 1785, 0},   // extended Arabic-Indic digits
    {1808, 1836, 10},  // Syriac letters
    {1920, 1957, 10},  // Thaana letters
    {2309, 2361, 10},  // Devanagari letters
    {2406, 2415, 0},   // Devanagari digits
    {2437, 2489, 10},  // Bengali letters
    {2534, 2543, 0},   // Bengali digits
    {2565, 2617, 10},  // Gurmukhi letters
    {2662, 2671, 0},   // Gurmukhi digits
    {2693, 2745, 10},  // Gujarati letters
    {2790, 2799, 0},   // Gujarati digits
    {2821, 2873, 10},  // Oriya letters
    {2918, 2927, 0},   // Oriya digits
    {2949, 3001, 10},  // Tamil letters
    {3047, 3055, 1},   // Tamil digits (one to nine)
    {3077, 3129, 10},  // Telugu letters
    {3174, 3183, 0},   // Telugu digits
    {3205, 3257, 10},  // Kannada letters
    {3302, 3311, 0},   // Kannada digits
    {3333, 3385, 10},  // Malayalam letters
    {3430, 3439, 0},   // Malayalam digits
    {3461, 3526, 10},  // Sinhala letters
    {3585, 3630, 10},  // Thai letters
    {3664, 3673, 0},   // Thai digits
    {3713, 3758, 10},  // Lao letters
    {3792, 3801, 0},   // Lao digits
    {3872, 3881, 0},   // Tibetan digits
    {3904, 3945, 10},  // Tibetan letters
    {4096, 4138, 10},  // Myanmar letters
    {4160, 4169, 0},   // Myanmar digits
    {4256, 4293, 10},  // Georgian capital letters
    {4304, 4341, 10},  // Georgian letters
    {4969, 4977, 1},   // Ethiopic digits (one to nine)
    {5024, 5108, 10},  // Cherokee letters
    {5761, 5786, 10},  // Ogham letters
    {5792, 5866, 10},  // Runic letters
    {6016, 6050, 10},  // Khmer letters
    {6112, 6121, 0},   // Khmer digits
    {6160, 6169, 0},   // Mongolian digits
    {6176, 6210, 10},  // Mongolian letters
};

constexpr std::uint16_t kWideSpaces[] = {
    4961,   // Ethiopic word space
    5760,   // Ogham space mark
    8194, 8195, 8196, 8197, 8198, 8199, 8200, 8201, 8202, 8203,  // en space .. zero width space
    8239,   // narrow no-break space
    12288,  // ideographic space
    12351,  // ideographic half fill space
    65279,  // zero width no-break space (byte order mark)
};

std::int8_t classifyWide(std::uint32_t character) {
  for (const ScriptRange& range : kScriptRanges) {
    if (character >= range.first && character <= range.last) {
      return static_cast<std::int8_t>(range.first_value + (character - range.first));
    }
  }
  for (const std::uint16_t space : kWideSpaces) {
    if (character == space) return kV3CharSpace;
  }
  return kV3CharNone;
}

}  // namespace

std::int8_t v3CharDigit(std::uint32_t character, int width) {
  if (width == 1) return kByteClasses[character & 0xFFu];
  if (character < kByteClasses.size()) return kByteClasses[character];
  return classifyWide(character);
}
