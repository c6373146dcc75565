#pragma once
// A stream of the open-file registry held for one operation. A path its
// caller already had open yields that stream, which is left open at the
// end; a stream opened here is closed here.

#include <cstdio>

#include "toolkit/foundation/objects/file_registry.h"

namespace vlt::toolkit {

class RegisteredFile {
 public:
  RegisteredFile(const char* path, const char* mode)
      : was_open_(path != nullptr && is_path_open(path) == 1), stream_(registry_open(path, mode)) {}
  ~RegisteredFile() { close(); }
  RegisteredFile(const RegisteredFile&) = delete;
  RegisteredFile& operator=(const RegisteredFile&) = delete;

  std::FILE* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }
  bool opened_here() const { return !was_open_; }
  void close() {
    if (stream_ != nullptr && !was_open_) registry_close(stream_);
    stream_ = nullptr;
  }

 private:
  bool was_open_;
  std::FILE* stream_;
};

}  // namespace vlt::toolkit
