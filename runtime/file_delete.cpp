#include "runtime/file_operations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/file_record.h"

namespace {

// A symbolic link is refused with ELOOP instead of being followed, so only
// the link is removed and its target never written; a FIFO or device opens
// without waiting for a partner, and a FIFO or socket without one is
// refused with ENXIO.
constexpr int kDeleteOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

bool removableWithoutOpening(int system_error) {
  return system_error == ELOOP || system_error == ENXIO;
}

int removeName(const char* native) {
  if (::unlink(native) == 0 || errno == ENOENT) return 0;
  return kV3FileFailed;
}

}  // namespace

int v3FileDelete(const char* path) {
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return kV3FileBadPath;
  v3File record{};
  int system_error = 0;
  const int opened = v3file::openRecord(record, path, kV3FileWrite | kV3FileSync,
                                        kV3LockExclusive, kDeleteOpenFlags, system_error);
  if (opened == kV3FileMissing) return 0;
  if (opened == kV3FileFailed && removableWithoutOpening(system_error)) return removeName(native);
  if (opened != 0) return opened;
  const int filled = v3file::zeroFill(record, 0);
  v3FileClose(&record);
  if (filled != 0) return filled;
  return removeName(native);
}
