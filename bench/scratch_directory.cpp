/*
 * Makes a uniquely named directory on construction and deletes its tree on destruction, swallowing
 * removal errors because a destructor must not throw.
 */
#include "bench/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vlt_bench {

ScratchDirectory::ScratchDirectory(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern must be writable and holds the real name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (keep_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vlt_bench
