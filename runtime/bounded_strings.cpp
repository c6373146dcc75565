/*
 * Measures, copies, compares and searches NUL-terminated text in 8-bit and 16-bit characters. Each
 * public function only picks the character type for a template here, so both widths follow the
 * same rules. Sizes and maximums count characters, and the copy and the text search first measure
 * a whole string with lengthOf, which needs a terminator to stop.
 */
#include "runtime/bounded_strings.h"

#include <type_traits>

#include "runtime/memory_blocks.h"

namespace {

// Characters pass through this type before widening, so byte 0xE9 becomes 233 even where char is
// signed, not a negative number.
template <typename Char>
using Unit = std::make_unsigned_t<Char>;

template <typename Char>
std::uint64_t lengthOf(const Char* text) {
  if (text == nullptr) return 0;
  std::uint64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The text must fit with its terminator or nothing is written: size 4 takes "abc" but refuses
// "abcd" with -1. Size 0 is refused first, since size - 1 would wrap.
template <typename To, typename From>
int copyText(To* destination, const From* source, std::uint64_t size) {
  if (destination == nullptr || source == nullptr || size == 0) return -1;
  const std::uint64_t n = lengthOf(source);
  if (n > size - 1) return -1;
  for (std::uint64_t i = 0; i <= n; ++i) {
    destination[i] = static_cast<To>(static_cast<Unit<From>>(source[i]));
  }
  return 0;
}

// With a null pointer or a maximum of 0, only identical pointers count as equal. Otherwise the
// result is the first difference: "abc" against "abd" gives 99 - 100 = -1.
template <typename Char>
int compareText(const Char* a, const Char* b, std::uint64_t maximum) {
  if (a == nullptr || b == nullptr || maximum == 0) return a == b ? 0 : -1;
  int difference = 0;
  for (std::uint64_t i = 0; i < maximum; ++i) {
    const int ca = static_cast<Unit<Char>>(a[i]);
    const int cb = static_cast<Unit<Char>>(b[i]);
    difference = ca - cb;
    if (difference != 0 || ca == 0) break;
  }
  return difference;
}

// The terminator ends the loop before it is compared, so searching for character 0 gives null.
template <typename Char>
const Char* findChar(const Char* text, Char character, std::uint64_t maximum) {
  if (text == nullptr) return nullptr;
  for (std::uint64_t i = 0; i < maximum && text[i] != 0; ++i) {
    if (text[i] == character) return text + i;
  }
  return nullptr;
}

// No character of the part within part_length is 0, so a terminator in the text is a mismatch and
// ends the comparison there.
template <typename Char>
bool matchesAt(const Char* at, const Char* part, std::uint64_t part_length) {
  for (std::uint64_t i = 0; i < part_length; ++i) {
    if (at[i] != part[i]) return false;
  }
  return true;
}

template <typename Char>
const Char* findText(const Char* text, const Char* part, std::uint64_t maximum) {
  if (text == nullptr || part == nullptr || text[0] == 0 || part[0] == 0) return nullptr;
  const std::uint64_t part_length = lengthOf(part);
  if (maximum == 0 || part_length > maximum - 1) return nullptr;
  // The last start position is the text's position maximum - 1; it must be
  // addressable, or nothing can be searched.
  if (v3MemOffset(static_cast<const void*>(text), (maximum - 1) * sizeof(Char)) == nullptr) {
    return nullptr;
  }
  const std::uint64_t last_start = maximum - 1;
  for (std::uint64_t i = 0; i <= last_start; ++i) {
    if (text[i] != part[0]) {
      // Checking for the end only on a mismatch is enough, because part[0] is known not to be 0.
      if (text[i] == 0) return nullptr;
      continue;
    }
    if (!matchesAt(text + i, part, part_length)) continue;
    // At the last start position a match counts only if the text ends right after it.
    if (i < last_start || text[i + part_length] == 0) return text + i;
  }
  return nullptr;
}

}  // namespace

std::uint64_t v3StrLength(const char* text) { return lengthOf(text); }
std::uint64_t v3StrLengthW(const char16_t* text) { return lengthOf(text); }

int v3StrCopy(char* destination, const char* source, std::uint64_t size) {
  return copyText(destination, source, size);
}
int v3StrCopyW(char16_t* destination, const char16_t* source, std::uint64_t size) {
  return copyText(destination, source, size);
}
// Each byte becomes one 16-bit unit of the same value; multi-byte encodings are not decoded.
int v3StrCopyToW(char16_t* destination, const char* source, std::uint64_t size) {
  return copyText(destination, source, size);
}

int v3StrCompare(const char* a, const char* b, std::uint64_t maximum) {
  return compareText(a, b, maximum);
}
int v3StrCompareW(const char16_t* a, const char16_t* b, std::uint64_t maximum) {
  return compareText(a, b, maximum);
}

const char* v3StrChar(const char* text, char character, std::uint64_t maximum) {
  return findChar(text, character, maximum);
}
const char16_t* v3StrCharW(const char16_t* text, char16_t character, std::uint64_t maximum) {
  return findChar(text, character, maximum);
}

const char* v3StrStr(const char* text, const char* part, std::uint64_t maximum) {
  return findText(text, part, maximum);
}
const char16_t* v3StrStrW(const char16_t* text, const char16_t* part, std::uint64_t maximum) {
  return findText(text, part, maximum);
}
