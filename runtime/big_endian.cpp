/*
 * Converts 16-, 32-, 64- and 128-bit unsigned numbers between host order and bytes with the most
 * significant first. The 32- and 64-bit calls go through loadWord and saveWord, which copy on a
 * big-endian host and shift byte by byte elsewhere; the 128-bit calls use them once per half, and
 * the 16-bit calls do their own arithmetic. No state is kept between calls.
 */
#include "runtime/big_endian.h"

#include <cstring>

namespace {

// The byte-order probe: "ABCD" read as a word is 0x41424344 only on a
// big-endian host, where the words can be copied unchanged.
bool hostIsBigEndian() {
  static constexpr char kProbe[4] = {'A', 'B', 'C', 'D'};
  std::uint32_t word = 0;
  std::memcpy(&word, kProbe, sizeof word);
  return word == 0x41424344u;
}

// Each step moves the earlier bytes up by 8 bits and adds the next below them: 12 34 56 78 gives
// 0x12, 0x1234, 0x123456, then 0x12345678.
template <typename Word>
Word loadWord(const void* bytes) {
  Word value = 0;
  if (hostIsBigEndian()) {
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < sizeof(Word); ++i) value = static_cast<Word>((value << 8) | in[i]);
  return value;
}

template <typename Word>
void saveWord(void* bytes, Word value) {
  if (hostIsBigEndian()) {
    std::memcpy(bytes, &value, sizeof value);
    return;
  }
  auto* out = static_cast<unsigned char*>(bytes);
  // Fills from the last byte back, as the low byte is the one at hand. The test runs before the
  // decrement, so the unsigned index ends after 0 without being used wrapped.
  for (std::size_t i = sizeof(Word); i-- > 0;) {
    out[i] = static_cast<unsigned char>(value & 0xFF);
    value = static_cast<Word>(value >> 8);
  }
}

}  // namespace

void v3LoadBE16(std::uint16_t* value, const void* bytes) {
  if (value == nullptr || bytes == nullptr) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  *value = static_cast<std::uint16_t>(in[0] * 256 + in[1]);
}

void v3SaveBE16(void* bytes, const std::uint16_t* value) {
  if (value == nullptr || bytes == nullptr) return;
  auto* out = static_cast<unsigned char*>(bytes);
  out[0] = static_cast<unsigned char>(*value >> 8);
  out[1] = static_cast<unsigned char>(*value & 0xFF);
}

void v3LoadBE32(std::uint32_t* value, const void* bytes) {
  if (value == nullptr || bytes == nullptr) return;
  *value = loadWord<std::uint32_t>(bytes);
}

void v3SaveBE32(void* bytes, const std::uint32_t* value) {
  if (value == nullptr || bytes == nullptr) return;
  saveWord(bytes, *value);
}

void v3LoadBE64(std::uint64_t* value, const void* bytes) {
  if (value == nullptr || bytes == nullptr) return;
  *value = loadWord<std::uint64_t>(bytes);
}

void v3SaveBE64(void* bytes, const std::uint64_t* value) {
  if (value == nullptr || bytes == nullptr) return;
  saveWord(bytes, *value);
}

void v3LoadBE128(v3U128* value, const void* bytes) {
  if (value == nullptr || bytes == nullptr) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  // The high half takes bytes 0 to 7 and the low half bytes 8 to 15, so all 16 bytes read as one
  // number.
  value->high = loadWord<std::uint64_t>(in);
  value->low = loadWord<std::uint64_t>(in + 8);
}

void v3SaveBE128(void* bytes, const v3U128* value) {
  if (value == nullptr || bytes == nullptr) return;
  auto* out = static_cast<unsigned char*>(bytes);
  saveWord(out, value->high);
  saveWord(out + 8, value->low);
}
