#pragma once
// PDB text read line by line as the PDB readers see it.

#include <cstdio>
#include <string>

namespace vlt::toolkit {

inline constexpr int kPdbLineWidth = 80;

// A line ends at its newline (a CR just before it goes too); only its first
// 80 characters are kept. A last line without a newline is not handed out:
// a file cut short ends that way, and a cut atom line would be misread.
class PdbLineReader {
 public:
  explicit PdbLineReader(std::FILE* stream) : stream_(stream) {}

  // The next line, without its newline; false at the end of the stream.
  bool next(std::string& line);
  // 1-based number of the line last handed out.
  int line_number() const { return line_number_; }
  // Whether the stream ended in a line without a newline that held more
  // than white space.
  bool dropped_last_line() const { return dropped_last_line_; }

 private:
  std::FILE* stream_;
  int line_number_ = 0;
  bool dropped_last_line_ = false;
};

}  // namespace vlt::toolkit
