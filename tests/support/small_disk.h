#pragma once
// A small file system of its own (a tmpfs of a given size) mounted on a
// fresh temporary directory for one test, so that a write can really fail
// for lack of space. Mounting needs root: where it fails, ok() is false and
// the test skips.

#include <sys/mount.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace vlt_test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    if (!dir_.ok()) return;
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

  // Writes a file named name until the disk is full; removing it gives the
  // room back.
  void fill(const std::string& name) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    const std::vector<char> block(4096, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace vlt_test
