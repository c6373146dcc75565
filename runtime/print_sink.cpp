#include "runtime/print_sink.h"

#include <cstdio>
#include <cstring>

#include "runtime/big_endian.h"

namespace v3print {

bool Sink::deliverCounted(std::uint32_t character, bool wideCharacter) {
  if (full()) return false;
  deliver(character, wideCharacter);
  ++count_;
  return !full();
}

// Delivery failures are not reported: the count includes characters that
// could not be delivered.
void Sink::deliver(std::uint32_t character, bool wideCharacter) {
  if (buffer_ != nullptr) {
    toBuffer(character, wideCharacter);
  } else if (file_ != nullptr) {
    toFile(character, wideCharacter);
  } else {
    std::fputc(static_cast<unsigned char>(character), stdout);
  }
}

// The position always advances by the engine's width, so a one-byte
// character in a 16-bit buffer fills only the first byte of its slot.
void Sink::toBuffer(std::uint32_t character, bool wideCharacter) {
  if (wideCharacter) {
    const auto unit = static_cast<std::uint16_t>(character);
    std::memcpy(buffer_, &unit, sizeof unit);
  } else {
    *buffer_ = static_cast<unsigned char>(character);
  }
  buffer_ += wide_ ? 2 : 1;
}

void Sink::toFile(std::uint32_t character, bool wideCharacter) {
  unsigned char bytes[2] = {static_cast<unsigned char>(character), 0};
  std::uint64_t length = 1;
  if (wideCharacter) {
    const auto unit = static_cast<std::uint16_t>(character);
    v3SaveBE16(bytes, &unit);
    length = 2;
  }
  std::uint64_t written = 0;
  v3FileWrite(file_, &written, bytes, length);
}

}  // namespace v3print
