#include "host/frame_copy.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core_log.h"
#include "host/file_lines.h"
#include "host/host_state.h"
#include "host/partial_file.h"
#include "host/scoped_files.h"
#include "host/whole_file.h"

namespace vlt {

namespace {

// The atom count that opens a count record, after blanks; false when the
// record does not start with one.
bool atomCount(std::string_view record, std::uint64_t& count) {
  const std::size_t first = record.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const char* begin = record.data() + first;
  const char* end = record.data() + record.size();
  const auto [stop, error] = std::from_chars(begin, end, count);
  return error == std::errc() && stop != begin;
}

// One whole frame, added to text when text is given. The count is only
// trusted as far as the file bears it out: a frame cut short fails.
bool readFrame(FileLines& lines, std::string* text) {
  std::string line;
  const auto take = [&] {
    if (!lines.next(line)) return false;
    if (text != nullptr) text->append(line);
    return true;
  };
  if (!take() || !take()) return false;
  std::uint64_t atoms = 0;
  if (!atomCount(line, atoms)) return false;
  for (std::uint64_t atom = 0; atom < atoms; ++atom) {
    if (!take()) return false;
  }
  return true;
}

bool replaceWith(const char* destination, const std::string& text) {
  PartialFile partial(std::string(destination) + kPartialFileExtension);
  return WriteWholeFile(text.data(), text.size(), partial.path().c_str()) == 0 && partial.moveTo(destination);
}

}  // namespace

int CopyCompletedFrame(const char* trajectory, const char* destination) {
  if (trajectory == nullptr || destination == nullptr) return -1;
  const std::uint32_t frame = Host().progress.frames_completed;
  if (frame == 0) {
    CoreLog("- Error: No frame completed yet to copy from %.256s\n", trajectory);
    return -1;
  }
  ScopedFile source;
  if (source.open(trajectory, kV3FileRead) != 0) {
    CoreLog("- Error: Could not open trajectory %.256s\n", trajectory);
    return -1;
  }
  FileLines lines(source.get());
  std::string text;
  for (std::uint32_t k = 1; k <= frame; ++k) {
    if (!readFrame(lines, k == frame ? &text : nullptr)) {
      CoreLog("- Error: Frame %u of %.256s is missing or cut short\n", k, trajectory);
      return -1;
    }
  }
  if (!replaceWith(destination, text)) {
    CoreLog("- Error: Could not write frame %u to %.256s\n", frame, destination);
    return -1;
  }
  return 0;
}

}  // namespace vlt
