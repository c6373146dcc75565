/*
 * Fills a caller's record with the length, type, owner rights and times of a path, from one stat
 * call. Since stat follows symbolic links, the record describes a link's target. The record is
 * cleared before the checks that can fail, so a failed call leaves zeros in it and not old values.
 */
#include "runtime/file_operations.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

namespace {

// The regular-file class is the 0x8000 bit of the system's type field,
// which a socket carries as well.
std::uint32_t fileType(mode_t mode) {
  if ((mode & 0x8000) != 0) return kV3FileTypeRegular;
  if (S_ISDIR(mode)) return kV3FileTypeDirectory;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return kV3FileTypeDevice;
  return kV3FileTypeOther;
}

// Group and other bits are ignored. The write right counts 6, so mode 0640 gives 1 + 6 = 7 and
// mode 0750 gives 15.
std::uint32_t ownerRights(mode_t mode) {
  std::uint32_t rights = 0;
  if ((mode & S_IRUSR) != 0) rights += kV3RightRead;
  if ((mode & S_IWUSR) != 0) rights += kV3RightWrite;
  if ((mode & S_IXUSR) != 0) rights += kV3RightExecute;
  return rights;
}

v3S128 libraryTime(time_t unix_seconds) {
  const std::int64_t seconds = static_cast<std::int64_t>(unix_seconds) - kV3UnixToLibraryEpoch;
  return v3S128{static_cast<std::uint64_t>(seconds), 0};
}

}  // namespace

int v3FileInfo(v3FileInfoRecord* info, const char* path) {
  if (info != nullptr) *info = {};
  if (info == nullptr || path == nullptr) return kV3FileFailed;
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return kV3FileBadPath;
  struct stat status {};
  if (::stat(native, &status) != 0) return errno == ENOENT ? kV3FileMissing : kV3FileFailed;
  info->length = static_cast<std::uint64_t>(status.st_size);
  info->type = fileType(status.st_mode);
  info->rights = ownerRights(status.st_mode);
  info->modified = libraryTime(status.st_mtime);
  info->changed = libraryTime(status.st_ctime);
  info->accessed = libraryTime(status.st_atime);
  return 0;
}
