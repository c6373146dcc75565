/*
 * Cuts an open file into lines, refilling one buffer whenever the unread range from start_ to end_
 * is used up.
 */
#include "host/file_lines.h"

#include <algorithm>
#include <cstdint>

namespace vlt {

bool FileLines::next(std::string& line) {
  line.clear();
  for (;;) {
    // An unfinished last line is still delivered at the end of the file, but a part gathered
    // before a failed read is refused.
    if (start_ == end_ && !fill()) return !failed_ && !line.empty();
    const auto begin = piece_.begin() + static_cast<std::ptrdiff_t>(start_);
    const auto end = piece_.begin() + static_cast<std::ptrdiff_t>(end_);
    const auto feed = std::find(begin, end, '\n');
    const auto stop = feed == end ? end : feed + 1;
    line.append(begin, stop);
    start_ = static_cast<std::size_t>(stop - piece_.begin());
    if (feed != end) return true;
  }
}

bool FileLines::fill() {
  if (ended_ || failed_) return false;
  std::uint64_t got = 0;
  if (v3FileRead(piece_.data(), &got, file_, piece_.size()) != 0) {
    failed_ = true;
    return false;
  }
  ended_ = got == 0;
  start_ = 0;
  end_ = static_cast<std::size_t>(got);
  return !ended_;
}

}  // namespace vlt
