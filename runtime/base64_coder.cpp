/*
 * Encodes and decodes Base64 piece by piece, appending the result to a v3Buffer. Each stream holds
 * a record, created by the Init call, that carries an incomplete group or line from one call to
 * the next, so input may be split at any point. The End call must come last: for the encoder it
 * writes the remaining bytes and their padding, for the decoder it only reports whether a group
 * was left unfinished. The encoder puts no line breaks in its output, and the decoder skips
 * characters outside the alphabet.
 */
#include <array>
#include <string_view>

#include "runtime/coder_records.h"
#include "runtime/stream_coders.h"

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 3 (19 groups of 4 characters), so a full line never needs padding and "=" can
// appear only at the end.
constexpr std::size_t kLineBytes = 57;  // encode to 76 characters
// Both markers are negative, so they cannot be confused with the values 0 to 63.
constexpr int kSkipped = -1;
constexpr int kPad = -2;

struct Encoder {
  // Stays below kLineBytes between calls.
  std::size_t count;
  unsigned char pending[kLineBytes];
};

struct Decoder {
  std::size_t count;
  // How many of the values in the current group came from "=".
  std::size_t pads;
  unsigned char values[4];
};

// Encodes whole groups of 3 bytes and a final group of 1 or 2 bytes with its
// "=" padding; at most 57 bytes, so at most 76 characters.
int appendEncoded(v3Buffer* buffer, const unsigned char* bytes, std::size_t length) {
  std::array<char, 76> text{};
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t left = length - i;
    // Bytes past the end count as zero and are never read. For "Ma" (4D 61) the group is 0x4D6100,
    // giving the values 19, 22 and 4 and then a pad: "TWE=".
    const unsigned group = unsigned{bytes[i]} << 16 | (left > 1 ? unsigned{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? unsigned{bytes[i + 2]} : 0);
    text[used++] = kAlphabet[group >> 18 & 63];
    text[used++] = kAlphabet[group >> 12 & 63];
    text[used++] = left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    text[used++] = left > 2 ? kAlphabet[group & 63] : '=';
  }
  return v3BufferPut(buffer, text.data(), used) == 0 ? 0 : -3;
}

int valueOf(unsigned char character) {
  if (character == '=') return kPad;
  // Refused before the cast, since such a byte may turn negative as a char.
  if (character > 127) return kSkipped;
  const std::size_t at = kAlphabet.find(static_cast<char>(character));
  return at == std::string_view::npos ? kSkipped : static_cast<int>(at);
}

int appendDecoded(v3Buffer* buffer, const Decoder& coder) {
  const unsigned group = unsigned{coder.values[0]} << 18 | unsigned{coder.values[1]} << 12 |
                         unsigned{coder.values[2]} << 6 | unsigned{coder.values[3]};
  const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16),
                                  static_cast<unsigned char>(group >> 8),
                                  static_cast<unsigned char>(group)};
  // "TWE=" has one pad and keeps 2 bytes. Four pads would make 3 - pads wrap to a huge unsigned
  // length, hence the test for 3 or more.
  const std::size_t kept = coder.pads >= 3 ? 0 : 3 - coder.pads;
  return v3BufferPut(buffer, bytes, kept) == 0 ? 0 : -3;
}

}  // namespace

int v3Base64EncodeInit(v3Stream* stream, int, void*) {
  if (stream == nullptr) return -1;
  return vlt::coders::createRecord<Encoder>(*stream) != nullptr ? 0 : -3;
}

// Output appears only per full line: 100 bytes give 76 characters at once and leave 43 pending,
// which the End call turns into 60 more, ending in "==".
int v3Base64Encode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length) {
  auto* coder = vlt::coders::recordOf<Encoder>(stream);
  if (coder == nullptr || buffer == nullptr || (data == nullptr && length != 0)) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::uint64_t i = 0; i < length; ++i) {
    coder->pending[coder->count++] = bytes[i];
    if (coder->count < kLineBytes) continue;
    // Reset before the write, so the index stays in range even when the write fails; that line is
    // then lost.
    coder->count = 0;
    if (appendEncoded(buffer, coder->pending, kLineBytes) != 0) return -3;
  }
  return 0;
}

int v3Base64EncodeEnd(v3Buffer* buffer, v3Stream* stream) {
  auto* coder = vlt::coders::recordOf<Encoder>(stream);
  if (coder == nullptr || buffer == nullptr) return -1;
  const std::size_t pending = coder->count;
  // A repeated End call therefore has no bytes left to encode.
  coder->count = 0;
  return appendEncoded(buffer, coder->pending, pending);
}

int v3Base64DecodeInit(v3Stream* stream, int, void*) {
  if (stream == nullptr) return -1;
  return vlt::coders::createRecord<Decoder>(*stream) != nullptr ? 0 : -2;
}

// Each "=" stands for a zero value and takes one byte off its group.
int v3Base64Decode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length) {
  auto* coder = vlt::coders::recordOf<Decoder>(stream);
  if (coder == nullptr || buffer == nullptr || (data == nullptr && length != 0)) return -1;
  const auto* characters = static_cast<const unsigned char*>(data);
  for (std::uint64_t i = 0; i < length; ++i) {
    const int value = valueOf(characters[i]);
    // Skipped characters do not advance the count, so a group may run across line breaks or
    // spaces.
    if (value == kSkipped) continue;
    if (value == kPad) ++coder->pads;
    coder->values[coder->count++] = static_cast<unsigned char>(value == kPad ? 0 : value);
    if (coder->count < 4) continue;
    const int error = appendDecoded(buffer, *coder);
    // The group is cleared before the error is returned, so the record stays usable. Bytes decoded
    // earlier in the call remain in the buffer.
    coder->count = 0;
    coder->pads = 0;
    if (error != 0) return error;
  }
  return 0;
}

int v3Base64DecodeEnd(v3Buffer* buffer, v3Stream* stream) {
  auto* coder = vlt::coders::recordOf<Decoder>(stream);
  if (coder == nullptr || buffer == nullptr) return -1;
  // One to three leftover characters give -4 and are not decoded: "TWE" without its "=" yields no
  // bytes.
  return coder->count == 0 ? 0 : -4;
}
