#pragma once
// Open files that close themselves on every return path: a runtime v3File
// record, and a platform stream for the text files read or written by line.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "runtime/file_operations.h"

namespace vlt {

class ScopedFile {
 public:
  ScopedFile() = default;
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  ~ScopedFile() { close(); }

  int open(const char* path, std::uint32_t flags, std::uint32_t lock = kV3LockNone) {
    return v3FileOpen(&file_, path, flags, lock);
  }
  int close() { return file_.state == 1 ? v3FileClose(&file_) : 0; }
  v3File* get() { return &file_; }

 private:
  v3File file_{};
};

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using ScopedStream = std::unique_ptr<std::FILE, StreamCloser>;

inline ScopedStream OpenStream(const char* path, const char* mode) {
  return ScopedStream(std::fopen(path, mode));
}

}  // namespace vlt
