/*
 * Writes text files for the host, pads strings to a fixed width and builds the display file.
 * WriteLocalFile turns its mode into open flags, takes the lock, and passes the text up to its
 * first NUL to writeAll; its log line is begun first and completed with the outcome. The display
 * path runs from the key text to a line limit, from that to a cut of the coordinate text, and then
 * to writeDisplay, which puts the count over the start. Host().names has to be filled before the
 * display is written, since the path comes from there.
 */
#include "host/local_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/scoped_files.h"
#include "runtime/file_operations.h"

namespace vlt {

namespace {

constexpr std::uint32_t kOverwriteFlags = kV3FileWrite | kV3FileCreate | kV3FileTruncate;
constexpr std::uint32_t kAppendFlags = kV3FileAppend | kV3FileCreate | kV3FileWrite;

constexpr std::string_view kDrawAtom = "DRAW-ATOM";
constexpr std::string_view kFastWater = "FAST-WATER";
// DRAW-ATOM has nine characters and FAST-WATER ten, so ten characters on is just past the
// separator of the first and right behind the second, where numberAt skips the blanks.
constexpr std::size_t kLimitDistance = 10;  // from the start of either word to its number
constexpr std::uint64_t kDefaultLineLimit = 100000;
constexpr std::size_t kDroppedTail = 3;
constexpr std::size_t kCountWidth = 6;

// Without a NUL, find gives npos and substr then keeps the whole text, so the view's own length
// remains the bound.
std::string_view upToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool fileExists(const char* path) {
  v3File probe{};
  return v3FileOpen(&probe, path, kV3FileExists, kV3LockNone) == 0;
}

// Leading blanks skipped; no digit gives 0. Saturates rather than wrapping.
std::uint64_t numberAt(std::string_view text, std::size_t position) {
  if (position >= text.size()) return 0;
  text.remove_prefix(position);
  const std::size_t digits = text.find_first_not_of(" \t");
  if (digits == std::string_view::npos) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = digits; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The old value is at most 2^32 - 1, so ten times it plus a digit fits in 64 bits; 99999999999
    // ends as 4294967295.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), UINT32_MAX);
  }
  return value;
}

// DRAW-ATOM wins when both words are present. A word with no number behind it gives a limit of 0,
// not the default, which applies only when neither word is found.
std::uint64_t displayLineLimit(std::string_view keys) {
  keys = upToNul(keys);
  if (const std::size_t at = keys.find(kDrawAtom); at != std::string_view::npos) {
    return numberAt(keys, at + kLimitDistance);
  }
  if (const std::size_t at = keys.find(kFastWater); at != std::string_view::npos) {
    return numberAt(keys, at + kLimitDistance);
  }
  return kDefaultLineLimit;
}

struct LineCut {
  std::size_t end = 0;     // just past the limit-th line feed, or the text length
  std::uint32_t lines = 0;  // line feeds counted
};

LineCut cutAfterLines(std::string_view text, std::uint64_t limit) {
  LineCut cut;
  while (cut.lines < limit && cut.end < text.size()) {
    if (text[cut.end++] == '\n') ++cut.lines;
  }
  return cut;
}

// The head of the text, then its count over the first six characters.
bool writeDisplay(std::FILE* display, std::string_view head, std::uint32_t count) {
  if (std::fwrite(head.data(), 1, head.size(), display) != head.size()) return false;
  if (std::fseek(display, 0, SEEK_SET) != 0) return false;
  char number[16];
  // A count of 500 becomes three blanks and "500". One above 999999 prints wider than the field
  // and is refused, as it would run over the text behind it.
  if (std::snprintf(number, sizeof number, "%6u", count) != static_cast<int>(kCountWidth)) return false;
  return std::fwrite(number, 1, kCountWidth, display) == kCountWidth && std::fflush(display) == 0;
}

// One transfer stays below 2^31 bytes.
bool writeAll(v3File* file, std::string_view content) {
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  while (!content.empty()) {
    const std::size_t piece = std::min(content.size(), kPiece);
    std::uint64_t written = 0;
    // A transfer that reports success but fewer bytes than asked counts as a failure; it is not
    // continued.
    if (v3FileWrite(file, &written, content.data(), piece) != 0 || written != piece) return false;
    content.remove_prefix(piece);
  }
  return true;
}

}  // namespace

int WriteLocalFile(const char* path, std::string_view text, int mode) {
  if (path == nullptr) return -1;
  CoreLog("- Writing \"%.256s\": ", path);
  std::uint32_t flags = 0;
  switch (mode) {
    case kWriteNew:
      if (fileExists(path)) {
        CoreLog("\tCannot write to file \"%.256s\"- file already exists.\n", path);
        return -2;
      }
      flags = kOverwriteFlags;
      break;
    case kWriteOverwrite:
      CoreLog("(overwrite)");
      flags = kOverwriteFlags;
      break;
    case kWriteAppend:
      CoreLog("(append)");
      flags = kAppendFlags;
      break;
    default:
      // An unknown mode ends here, before the file is opened, so nothing on disk changes.
      return -1;
  }
  ScopedFile file;
  if (file.open(path, flags, kV3LockExclusive) != 0) {
    CoreLog("Could not open \"%.256s\" for writing!\n", path);
    return -1;
  }
  // A short write would hand the engine a cut input file, so it fails here.
  if (!writeAll(file.get(), upToNul(text))) {
    CoreLog("Could not write \"%.256s\"!\n", path);
    return -1;
  }
  CoreLog("successful.\n");
  return 0;
}

// The destination needs room for width + 1 characters. With width 5, "abc" becomes "abc", two
// blanks and a NUL.
int PadString(const char* source, char* destination, int width) {
  if (source == nullptr || destination == nullptr || width < 0) return -1;
  const auto size = static_cast<std::size_t>(width);
  std::size_t length = 0;
  while (length <= size && source[length] != '\0') ++length;
  // The loop stops at width + 1 at the latest, so an overlong source is detected without reading
  // on to its end.
  if (length > size) return -1;
  // The length is already known and memmove allows overlap, so padding a text in place works even
  // though its old NUL is overwritten next.
  std::memmove(destination, source, length);
  std::memset(destination + length, ' ', size - length);
  destination[size] = '\0';
  return 0;
}

void WriteDisplayFromCoordinates(std::string_view coordinates, std::string_view keys) {
  ScopedStream display = OpenStream(Host().names.display.c_str(), "w");
  if (!display) {
    CoreLog("Warning: Could not open current.xyz for writing\n");
    return;
  }
  const LineCut cut = cutAfterLines(coordinates, displayLineLimit(keys));
  // The head ends three bytes before the cut; a cut shorter than that gives an empty head instead
  // of a wrapped length.
  const std::string_view head = coordinates.substr(0, cut.end >= kDroppedTail ? cut.end - kDroppedTail : 0);
  // The first line, which receives the count, is not counted itself: 501 lines give 500. A failure
  // is logged and goes no further, as the caller gets no result.
  if (!writeDisplay(display.get(), head, cut.lines - 1)) CoreLog("Warning: Write error on current.xyz.\n");
}

}  // namespace vlt
