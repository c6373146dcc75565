/*
 * Packs and unpacks bit fields by splitting them at the word boundary: one shift serves the first
 * word and its complement to 32 the next. The pointer calls check offset and width first, then
 * pass on a span ending at the last word touched. The span functions do no checking themselves.
 */
#include "toolkit/foundation/bits/bit_fields.h"

namespace vlt::toolkit {

namespace {

bool fieldAccepted(int offset, int width) { return offset >= 0 && width >= 0 && width <= kBitsPerWord; }

// Words touched by a field: the one holding its first bit, and the next when it runs over.
std::size_t wordsSpanned(int offset, int width) {
  const int shift = offset % kBitsPerWord;
  const int last = width == 0 ? shift : shift + width - 1;
  return static_cast<std::size_t>(offset / kBitsPerWord + (last >= kBitsPerWord ? 2 : 1));
}

}  // namespace

std::uint32_t fieldMask(int width) {
  return width == 0 ? ~std::uint32_t{0} : lowBitsMask(width);
}

void writeField(std::uint32_t value, std::span<std::uint32_t> words, int offset, int width) {
  const auto first = static_cast<std::size_t>(offset / kBitsPerWord);
  const int shift = offset % kBitsPerWord;
  // Bits of value above the field would otherwise be ORed into its neighbours.
  const std::uint32_t bits = value & fieldMask(width);
  words[first] |= bits << shift;
  // At offset 28 and width 8, 0xAB puts 0xB in bits 28-31 and 0xA in the next word. With width at
  // most 32 this branch implies shift > 0, so the right shift stays below 32.
  if (shift + width > kBitsPerWord) words[first + 1] = bits >> (kBitsPerWord - shift);
}

std::uint32_t readField(std::span<const std::uint32_t> words, int offset, int width) {
  const auto first = static_cast<std::size_t>(offset / kBitsPerWord);
  const int shift = offset % kBitsPerWord;
  std::uint32_t bits = words[first] >> shift;
  if (shift + width > kBitsPerWord) bits |= words[first + 1] << (kBitsPerWord - shift);
  return bits & fieldMask(width);
}

}  // namespace vlt::toolkit

int write_bit_field(std::uint32_t value, std::uint32_t* words, int offset, int width) {
  using namespace vlt::toolkit;
  if (!fieldAccepted(offset, width)) return 0;
  writeField(value, {words, wordsSpanned(offset, width)}, offset, width);
  return 1;
}

int read_bit_field(std::uint32_t* value, const std::uint32_t* words, int offset, int width) {
  using namespace vlt::toolkit;
  if (!fieldAccepted(offset, width)) return 0;
  *value = readField({words, wordsSpanned(offset, width)}, offset, width);
  return 1;
}
