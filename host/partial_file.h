#pragma once
// A file written under a temporary name and moved into place only once
// whole, so that no reader ever finds it cut short; until it is moved, the
// temporary file is removed whenever the writer gives up.

#include <string>
#include <utility>

#include "runtime/file_operations.h"

namespace vlt {

inline constexpr char kPartialFileExtension[] = ".tmp";

// Whatever writes the file must have closed it before moveTo.
class PartialFile {
 public:
  explicit PartialFile(std::string path) : path_(std::move(path)) {}
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile() {
    if (!moved_) v3FileDelete(path_.c_str());
  }
  const std::string& path() const { return path_; }
  bool moveTo(const char* path) {
    moved_ = v3FileRename(path_.c_str(), path) == 0;
    return moved_;
  }

 private:
  std::string path_;
  bool moved_ = false;
};

}  // namespace vlt
