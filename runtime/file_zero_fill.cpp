#include "runtime/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>

#include "runtime/file_record.h"
#include "runtime/memory_blocks.h"

namespace {

constexpr std::uint64_t kZeroPiece = 4096;

struct MemFree {
  void operator()(void* block) const { v3MemFree(block); }
};

// The zero bytes to write from: 4096 of them from the library's memory, or
// 8 of its own when that memory cannot be had.
class ZeroSource {
 public:
  ZeroSource() : block_(v3MemAlloc(kZeroPiece, kV3MemOrdinary)) {}
  const void* data() const { return block_ ? block_.get() : fallback_.data(); }
  std::uint64_t size() const { return block_ ? kZeroPiece : fallback_.size(); }

 private:
  std::unique_ptr<void, MemFree> block_;
  std::array<unsigned char, 8> fallback_{};
};

int cutFailure(int error) {
  if (error == EBADF) return kV3FileMissing;
  if (error == EINVAL || error == EFBIG) return kV3FileReadOnlySystem;
  return kV3FileFailed;
}

}  // namespace

namespace v3file {

int zeroFill(v3File& file, std::uint64_t offset) {
  // Checked on the open descriptor itself, so what is written is what was
  // checked; a FIFO or device is never written.
  struct stat status {};
  if (::fstat(descriptor(file), &status) != 0) return kV3FileNoSize;
  if (!S_ISREG(status.st_mode)) return 0;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (const int result = seekTo(file, offset); result != 0) return result;
  const ZeroSource zeros;
  std::uint64_t remaining = offset < size ? size - offset : 0;
  while (remaining > 0) {
    std::uint64_t written = 0;
    const int result = writeAt(file, written, zeros.data(), std::min(remaining, zeros.size()));
    if (result != 0 || written == 0) break;
    remaining -= std::min(remaining, written);
  }
  return 0;
}

int cutTo(v3File& file, std::uint64_t length) {
  zeroFill(file, length);
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return kV3FileReadOnlySystem;
  }
  if (::ftruncate(descriptor(file), static_cast<off_t>(length)) != 0) return cutFailure(errno);
  file.length = length;
  seekTo(file, length);
  return 0;
}

}  // namespace v3file

int v3FileTruncate(v3File* file, std::uint64_t length) {
  if (file == nullptr) return kV3FileMissing;
  if (file->state != 1) return kV3FileOpenState;
  return v3file::cutTo(*file, length);
}
