/*
 * Wraps the platform's directory calls in records the caller owns and in small negative result
 * codes. An opened record holds the stream and a state of 1; reading takes names from it batch by
 * batch, and closing returns the state to 0 so that the record can be opened again. Existence
 * tests and chain creation go through the same open call but leave the state at 0, so they need no
 * close.
 */
#include "runtime/directories.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/directory_create.h"

namespace {

constexpr std::size_t kWorkDirLimit = kV3PathSize - 1;  // 254 characters and a NUL

// Equality instead of a bit test refuses combinations: kV3DirRead with kV3DirCreate is 2 + 4 = 6,
// which equals none of the three.
bool exactlyOneFlag(std::uint32_t flags) {
  return flags == kV3DirExists || flags == kV3DirRead || flags == kV3DirCreate;
}

DIR* stream(const v3Dir& dir) { return static_cast<DIR*>(dir.handle); }

void copyName(v3DirName& slot, const char* name) {
  const std::size_t length = ::strnlen(name, kV3PathSize - 1);
  std::memcpy(slot, name, length);
  slot[length] = '\0';
}

int openForReading(v3Dir& dir, const char* path, const char* native, std::uint32_t flags) {
  std::memcpy(dir.path, path, std::strlen(path) + 1);
  DIR* opened = ::opendir(native);
  if (opened == nullptr) return errno == ENOENT ? kV3DirMissing : kV3DirFailed;
  if (flags == kV3DirExists) {
    ::closedir(opened);
    return 0;
  }
  dir.handle = opened;
  dir.entries_read = 0;
  dir.state = 1;
  return 0;
}

}  // namespace

int v3DirOpen(v3Dir* dir, const char* path, std::uint32_t flags) {
  if (dir == nullptr) return kV3DirMissing;
  if (dir->state != 0) return kV3DirOpenState;
  if (!exactlyOneFlag(flags)) return kV3DirBadFlags;
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return kV3DirBadPath;
  // The chain receives the unconverted path, because it converts each shortened text itself; the
  // record stays untouched.
  if (flags == kV3DirCreate) return v3DirCreateChain(path);
  return openForReading(*dir, path, native, flags);
}

int v3DirRead(v3DirName* names, std::uint64_t* count, std::uint64_t maximum, v3Dir* dir) {
  if (count != nullptr) *count = 0;
  if (count == nullptr || dir == nullptr) return kV3DirMissing;
  if (dir->state != 1) return kV3DirOpenState;
  if (names == nullptr && maximum > 0) return kV3DirMissing;
  // Names stored before the stream ends stay counted: with 20 entries and a maximum of 16, the
  // first call returns 0 with 16 names, the second kV3DirAtEnd with 4.
  while (*count < maximum) {
    const dirent* entry = ::readdir(stream(*dir));
    if (entry == nullptr) return kV3DirAtEnd;
    copyName(names[*count], entry->d_name);
    ++*count;
    ++dir->entries_read;
  }
  return 0;
}

int v3DirDelete(const char* path) {
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return kV3DirBadPath;
  if (::rmdir(native) == 0) return 0;
  switch (errno) {
    case ENOENT:
      return kV3DirMissing;
    // POSIX lets rmdir report a directory that has entries under either errno.
    case ENOTEMPTY:
    case EEXIST:
      return kV3DirNotEmpty;
    default:
      return kV3DirFailed;
  }
}

int v3DirClose(v3Dir* dir) {
  if (dir == nullptr) return kV3DirMissing;
  if (dir->state != 1) return kV3DirOpenState;
  if (::closedir(stream(*dir)) != 0) return kV3DirMissing;
  dir->handle = nullptr;
  dir->state = 0;
  return 0;
}

// A working directory that cannot be reported (too long, or removed) leaves
// an empty text.
int v3WorkDirGet(char* buffer) {
  if (buffer == nullptr) return kV3DirNullArgument;
  if (::getcwd(buffer, kWorkDirLimit) == nullptr) buffer[0] = '\0';
  return 0;
}

int v3WorkDirSet(const char* path) {
  if (path == nullptr) return kV3DirNullArgument;
  char native[kV3PathSize];
  if (v3PathConvert(path, native) != 0) return kV3DirBadPath;
  if (::chdir(native) == 0) return 0;
  return errno == ENOENT ? kV3DirMissing : kV3DirFailed;
}
