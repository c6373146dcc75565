#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes, unless kept for a look afterwards.

#include <filesystem>
#include <string_view>

namespace vlt_bench {

class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace vlt_bench
