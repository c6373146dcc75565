#pragma once
// Where the print engine's characters go: a memory buffer, else a v3File,
// else standard output. The sink counts what it is given and refuses once the
// caller's maximum is reached.

#include <cstdint>

#include "runtime/file_operations.h"

namespace v3print {

class Sink {
 public:
  Sink(v3File* file, void* buffer, bool wide, std::uint64_t maximum)
      : file_(file), buffer_(static_cast<unsigned char*>(buffer)), wide_(wide), maximum_(maximum) {}

  // One character of the engine's width; false once the maximum is reached.
  bool put(std::uint32_t character) { return deliverCounted(character, wide_); }
  // One byte as a one-byte character, whatever the engine's width.
  bool putByte(std::uint8_t byte) { return deliverCounted(byte, false); }

  bool full() const { return count_ >= maximum_; }
  std::uint64_t count() const { return count_; }

 private:
  bool deliverCounted(std::uint32_t character, bool wideCharacter);
  void deliver(std::uint32_t character, bool wideCharacter);
  void toBuffer(std::uint32_t character, bool wideCharacter);
  void toFile(std::uint32_t character, bool wideCharacter);

  v3File* file_;
  unsigned char* buffer_;
  bool wide_;
  std::uint64_t maximum_;
  std::uint64_t count_ = 0;
};

}  // namespace v3print
