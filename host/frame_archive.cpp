#include "host/frame_archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "engine/setup/host_callbacks.h"
#include "host/core_log.h"
#include "host/file_errors.h"
#include "host/frame_checksum_record.h"
#include "host/frame_checksums.h"
#include "host/host_state.h"
#include "host/scoped_files.h"
#include "runtime/file_operations.h"

namespace vlt {

namespace {

constexpr std::uint32_t kAppendFlags = kV3FileWrite | kV3FileAppend | kV3FileCreate;
constexpr std::size_t kCopyPiece = 4096;
// The frame line of 64 characters, its line feed and the count record's first character.
constexpr long kDisplaySkip = 66;
constexpr std::size_t kDisplayLineSize = 4096;

// Keeps a signal from ending the process while a digest or a frame is half
// written; every way out of scope clears it.
class ChecksummingScope {
 public:
  ChecksummingScope() { Host().checksumming.store(1); }
  ~ChecksummingScope() { end(); }
  ChecksummingScope(const ChecksummingScope&) = delete;
  ChecksummingScope& operator=(const ChecksummingScope&) = delete;
  void end() { Host().checksumming.store(0); }
};

// The engine's blank-padded name, ended at its first blank in place; the
// search never passes the given length.
std::string endAtFirstBlank(char* name, int length) {
  if (name == nullptr || length <= 0) return {};
  const std::span<char> text(name, static_cast<std::size_t>(length));
  const auto end = std::find_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
  if (end != text.end() && *end == ' ') *end = '\0';
  return std::string(text.begin(), end);
}

bool writeAll(v3File* file, const void* data, std::uint64_t length) {
  std::uint64_t written = 0;
  return v3FileWrite(file, &written, data, length) == 0 && written == length;
}

bool saveFrameChecksum(std::uint64_t length, const HashDigest& digest) {
  const std::string path = Host().names.withExtension(".chk");
  const FrameChecksumRecord record = EncodeFrameChecksum(static_cast<std::uint32_t>(length), digest);
  ScopedFile checksums;
  return checksums.open(path.c_str(), kAppendFlags) == 0 && writeAll(checksums.get(), record.data(), record.size()) &&
         checksums.close() == 0;
}

// Until an empty read; a frame of an exact multiple of the piece size ends there too.
bool copyToArchive(std::FILE* frame, v3File* archive) {
  std::array<char, kCopyPiece> piece;
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), frame);
    if (got == 0) return std::ferror(frame) == 0;
    if (!writeAll(archive, piece.data(), got)) return false;
    ReachStage(CommitStage::frame_piece_copied);
  }
}

// The restart file written for this frame takes the checkpoint's place now
// that the frame is archived. A frame without one (a test engine's) commits
// nothing more.
bool commitRestart() {
  const std::string checkpoint = Host().names.withExtension(".dyn");
  const std::string pending = Host().names.withExtension(kPendingRestartExtension);
  v3File probe{};
  if (v3FileOpen(&probe, pending.c_str(), kV3FileExists, kV3LockNone) != 0) return true;
  return v3FileRename(pending.c_str(), checkpoint.c_str()) == 0;
}

[[noreturn]] void refuseFrame(const char* frame_name, const char* reason) {
  v3FileDelete(frame_name);
  StopOnFileError(reason);
}

// The frame's count and atom records, at most line_count lines, with the
// number of atom records written over the first six characters.
void refreshDisplay(std::FILE* frame, int line_count) {
  ScopedStream display = OpenStream(Host().names.display.c_str(), "w");
  if (!display) {
    CoreLog("Warning: Could not open current.xyz for writing\n");
    return;
  }
  std::array<char, kDisplayLineSize> line;
  unsigned written = 0;
  if (std::fseek(frame, kDisplaySkip, SEEK_SET) == 0) {
    while (static_cast<long>(written) < line_count && std::fgets(line.data(), static_cast<int>(line.size()), frame) != nullptr) {
      if (std::fputs(line.data(), display.get()) == EOF) {
        CoreLog("Warning: Write error on current.xyz.\n");
        break;
      }
      ++written;
    }
  }
  std::fseek(display.get(), 0, SEEK_SET);
  std::fprintf(display.get(), "%6u", written > 0 ? written - 1 : 0);
}

}  // namespace

// The frame, its checksum record and the restart file that goes with it
// commit as a whole: signals wait until all three are in place, and a
// process killed part-way leaves a checkpoint one frame behind the archive
// at most, which the next start brings back into step.
int AddToArc(int line_count, char* name, int length) {
  const std::string frame_path = endAtFirstBlank(name, length);
  const char* frame_name = frame_path.c_str();
  ChecksummingScope checksumming;
  HashDigest digest{};
  std::uint64_t frame_length = 0;
  if (ChecksumFile(&digest, frame_name, 0, &frame_length) != 0) {
    CoreLog("Warning: Could not calculate checksums on file %.256s\n", frame_name);
    refuseFrame(frame_name, "Could not archive a frame");
  }
  ScopedFile archive;
  if (archive.open(Host().names.archive.c_str(), kAppendFlags) != 0) {
    CoreLog("AddToArc: Couldn't open ARC file for appending\n");
    refuseFrame(frame_name, "Could not archive a frame");
  }
  if (!saveFrameChecksum(frame_length, digest)) {
    CoreLog("Warning: Could not save checksum for arf file\n");
    refuseFrame(frame_name, "Could not archive a frame");
  }
  ReachStage(CommitStage::checksum_recorded);
  ScopedStream frame = OpenStream(frame_name, "rb");
  if (!frame) {
    CoreLog("Warning: Could not open file %.256s\n", frame_name);
    refuseFrame(frame_name, "Could not archive a frame");
  }
  if (!copyToArchive(frame.get(), archive.get()) || archive.close() != 0) {
    CoreLog("Couldn't write xyz data to arcfile\n");
    refuseFrame(frame_name, "Could not archive a frame");
  }
  ReachStage(CommitStage::frame_archived);
  if (!commitRestart()) refuseFrame(frame_name, "Could not put the new restart file in place");
  ReachStage(CommitStage::restart_committed);
  checksumming.end();

  refreshDisplay(frame.get(), line_count);
  frame.reset();
  v3FileDelete(frame_name);
  return 1;
}

int AppendChecksum(char* name, int length) {
  const std::string path = endAtFirstBlank(name, length);
  ChecksummingScope checksumming;
  HashDigest digest{};
  std::uint64_t file_length = 0;
  if (ChecksumFile(&digest, path.c_str(), 0, &file_length) != 0) {
    CoreLog("Warning: Could not calculate checksums on file %.256s\n", path.c_str());
    StopOnFileError("Could not seal a file with its digest");
  }
  ScopedFile file;
  if (file.open(path.c_str(), kV3FileWrite | kV3FileAppend) != 0) {
    CoreLog("Warning: Could not open file %.256s to save checksum\n", path.c_str());
    StopOnFileError("Could not seal a file with its digest");
  }
  if (!writeAll(file.get(), digest.bytes, sizeof digest.bytes) || file.close() != 0) {
    CoreLog("Warning: Could not write checksum to file %.256s\n", path.c_str());
    StopOnFileError("Could not seal a file with its digest");
  }
  return 1;
}

}  // namespace vlt
