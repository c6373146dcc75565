/*
 * Opens and closes file records. Opening checks the flags, converts the path and then either
 * answers an existence test or obtains a descriptor, takes the lock, truncates if asked and notes
 * position and length. The state becomes 1 only as the last step, so a record whose opening failed
 * still counts as not open and may be used again. v3FileDelete enters through openRecord as well,
 * with extra system flags.
 */
#include "runtime/file_operations.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/file_record.h"

namespace {

constexpr std::uint32_t kKnownFlags = 0x7F;
constexpr mode_t kCreateMode = 0750;

// The write flag goes only with no lock or an exclusive one, and truncation needs the write flag;
// append alone is not enough for it.
bool flagsRefused(std::uint32_t flags, std::uint32_t lock) {
  if ((flags & ~kKnownFlags) != 0 || lock > kV3LockRecorded) return true;
  const bool writes = (flags & kV3FileWrite) != 0;
  if (writes && (lock == kV3LockShared || lock == kV3LockRecorded)) return true;
  return (flags & kV3FileTruncate) != 0 && !writes;
}

// -1 when none of read, write and append is asked for.
int accessMode(std::uint32_t flags) {
  const bool reads = (flags & kV3FileRead) != 0;
  const bool writes = (flags & (kV3FileWrite | kV3FileAppend)) != 0;
  if (reads && writes) return O_RDWR;
  if (reads) return O_RDONLY;
  if (writes) return O_WRONLY;
  return -1;
}

// Truncation is not passed on as O_TRUNC, since the system would then cut the file before the lock
// is held; openRecord cuts it later.
int systemOpenFlags(std::uint32_t flags, int access) {
  int system_flags = access | O_CLOEXEC;
  if ((flags & kV3FileAppend) != 0) system_flags |= O_APPEND;
  if ((flags & kV3FileCreate) != 0) system_flags |= O_CREAT;
  if ((flags & kV3FileSync) != 0) system_flags |= O_SYNC;
  return system_flags;
}

int openFailure(int error) {
  if (error == ENOENT) return kV3FileMissing;
  if (error == EROFS) return kV3FileReadOnlySystem;
  return kV3FileFailed;
}

int existenceTest(const char* native) {
  struct stat status {};
  if (::stat(native, &status) == 0) return 0;
  return errno == ENOENT ? kV3FileMissing : kV3FileFailed;
}

int takeLock(int fd, std::uint32_t lock) {
  if (lock == kV3LockShared) {
    return ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 0 : kV3FileSharedLockHeld;
  }
  if (lock == kV3LockExclusive) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : kV3FileExclusiveLockHeld;
  }
  // kV3LockRecorded ends here too: it stays noted in the record, but no system lock is taken.
  return 0;
}

void learnPositionAndLength(v3File& file) {
  std::uint64_t size = 0;
  file.length = v3file::systemSize(file, size) == 0 ? size : 0;
  const off_t position = ::lseek(v3file::descriptor(file), 0, SEEK_CUR);
  if (position >= 0) {
    file.position = static_cast<std::uint64_t>(position);
  } else {
    file.position = (file.flags & kV3FileAppend) != 0 ? file.length : 0;
  }
}

}  // namespace

namespace v3file {

int openRecord(v3File& file, const char* path, std::uint32_t flags, std::uint32_t lock,
               int extra_system_flags, int& system_error) {
  system_error = 0;
  if (file.state != 0) return kV3FileOpenState;
  if (flagsRefused(flags, lock)) return kV3FileBadFlags;
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return kV3FileBadPath;
  std::memcpy(file.path, path, std::strlen(path) + 1);
  file.flags = flags;
  file.lock = lock;
  // An existence test opens nothing, so the state stays 0 and no close is due.
  if ((flags & kV3FileExists) != 0) return existenceTest(native);

  const int access = accessMode(flags);
  if (access < 0) return kV3FileBadFlags;
  const int fd = ::open(native, systemOpenFlags(flags, access) | extra_system_flags, kCreateMode);
  if (fd < 0) {
    system_error = errno;
    return openFailure(system_error);
  }
  file.handle = fd;
  int result = takeLock(fd, lock);
  // The lock comes first, so a file on which another holder has a conflicting lock is not cut.
  if (result == 0 && (flags & kV3FileTruncate) != 0) result = cutTo(file, 0);
  if (result != 0) {
    ::close(fd);
    return result;
  }
  learnPositionAndLength(file);
  file.state = 1;
  return 0;
}

}  // namespace v3file

int v3FileOpen(v3File* file, const char* path, std::uint32_t flags, std::uint32_t lock) {
  if (file == nullptr) return kV3FileMissing;
  int system_error = 0;
  return v3file::openRecord(*file, path, flags, lock, 0, system_error);
}

int v3FileClose(v3File* file) {
  if (file == nullptr) return kV3FileMissing;
  if (file->state != 1) return kV3FileOpenState;
  const int fd = v3file::descriptor(*file);
  // flock locks belong to the open file description, so unlocking explicitly frees the lock even
  // if a duplicated descriptor is still open.
  if (::flock(fd, LOCK_UN) == 0) file->lock = 0;
  if (::close(fd) != 0) return kV3FileMissing;
  file->state = 0;
  return 0;
}
