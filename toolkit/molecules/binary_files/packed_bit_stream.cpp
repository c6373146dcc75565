/*
 * Packs values of 0 to 32 bits one after another into 32-bit words and takes them out again.
 * Writer and reader each keep a running bit position, which is split into a word index and a shift
 * for the shared field functions. Widths are not recorded here, so a reader must ask for the same
 * widths in the same order as they were put.
 */
#include "toolkit/molecules/binary_files/packed_bit_stream.h"

namespace vlt::toolkit {

namespace {

// The field functions take offsets within the word span they are given.
struct WordPlace {
  std::size_t word;
  int shift;
};

WordPlace place_of(std::int64_t position) {
  return {static_cast<std::size_t>(position / kBitsPerWord), static_cast<int>(position % kBitsPerWord)};
}

}  // namespace

void BitWriter::put(std::uint32_t value, int width) {
  if (width <= 0) return;  // the field functions read width 0 as 32
  const WordPlace at = place_of(bits_);
  // Two words are kept available because a field can cross a boundary: 10 bits at position 30 put
  // 2 bits in one word and 8 in the next.
  if (words_.size() < at.word + 2) words_.resize(at.word + 2, 0);
  writeField(value, std::span<std::uint32_t>(words_).subspan(at.word), at.shift, width);
  bits_ += width;
}

std::vector<unsigned char> BitWriter::stream_bytes() const {
  const auto count = static_cast<std::size_t>(bits_ / 8 + 1);
  std::vector<unsigned char> bytes(count, 0);
  // The bound on the words matters for an empty stream, which gives one byte but has no words.
  for (std::size_t i = 0; i < count && i / 4 < words_.size(); ++i)
    bytes[i] = static_cast<unsigned char>(words_[i / 4] >> (8 * (i % 4)));
  return bytes;
}

bool BitReader::get(std::uint32_t& value, int width) {
  if (width < 0 || width > kBitsPerWord || remaining() < width) return false;
  if (width == 0) {
    value = 0;
    return true;
  }
  const WordPlace at = place_of(position_);
  value = readField(words_.subspan(at.word), at.shift, width);
  position_ += width;
  return true;
}

bool BitReader::skip(std::int64_t bits) {
  if (bits < 0 || remaining() < bits) return false;
  position_ += bits;
  return true;
}

}  // namespace vlt::toolkit
