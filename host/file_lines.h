#pragma once
// The lines of an open file, read through the file layer in large pieces;
// each line keeps its line feed, and the last line of a file may lack one.

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/file_operations.h"

namespace vlt {

class FileLines {
 public:
  explicit FileLines(v3File* file) : file_(file) {}

  // The next line; false at the end of the file or after a failed read,
  // which failed() then tells apart.
  bool next(std::string& line);
  bool failed() const { return failed_; }

 private:
  bool fill();

  static constexpr std::size_t kPieceSize = 65536;

  v3File* file_;
  std::vector<char> piece_ = std::vector<char>(kPieceSize);
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace vlt
