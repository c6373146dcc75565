#pragma once
// The file layer: a caller-owned record per open file, 64-bit lengths and
// offsets (one transfer or seek below 2^31 bytes), whole-file advisory locks
// taken without waiting, and deletion and truncation that overwrite the
// affected bytes with zeros before giving them back to the system.

#include <cstdint>

#include "runtime/int128.h"
#include "runtime/path_convert.h"

struct v3File {
  char path[kV3PathSize];   // as the caller gave it, before conversion
  std::uint64_t position;   // fallback when the system cannot tell
  std::uint64_t length;     // fallback when the system cannot tell
  std::int64_t handle;      // the system's descriptor, widened with its sign
  std::uint32_t state;      // 0 not open, 1 open
  std::uint32_t flags;
  std::uint32_t lock;
};

struct v3FileInfoRecord {
  std::uint64_t length;
  std::uint32_t type;    // kV3FileType*
  std::uint32_t rights;  // sum of kV3Right*
  v3S128 modified;
  v3S128 changed;
  v3S128 accessed;
};

// Open flags.
inline constexpr std::uint32_t kV3FileExists = 0x01;
inline constexpr std::uint32_t kV3FileRead = 0x02;
inline constexpr std::uint32_t kV3FileWrite = 0x04;
inline constexpr std::uint32_t kV3FileAppend = 0x08;
inline constexpr std::uint32_t kV3FileCreate = 0x10;
inline constexpr std::uint32_t kV3FileTruncate = 0x20;
inline constexpr std::uint32_t kV3FileSync = 0x40;

// Lock modes.
inline constexpr std::uint32_t kV3LockNone = 0;
inline constexpr std::uint32_t kV3LockShared = 1;
inline constexpr std::uint32_t kV3LockExclusive = 2;
inline constexpr std::uint32_t kV3LockRecorded = 3;

// File types and rights of v3FileInfoRecord.
inline constexpr std::uint32_t kV3FileTypeRegular = 1;
inline constexpr std::uint32_t kV3FileTypeDirectory = 2;
inline constexpr std::uint32_t kV3FileTypeDevice = 3;
inline constexpr std::uint32_t kV3FileTypeOther = 4;
inline constexpr std::uint32_t kV3RightRead = 1;
inline constexpr std::uint32_t kV3RightWrite = 6;
inline constexpr std::uint32_t kV3RightExecute = 8;

// Result codes.
inline constexpr int kV3FileFailed = -1;
inline constexpr int kV3FileMissing = -2;  // also: null record, failed transfer or close
inline constexpr int kV3FileReadOnlySystem = -4;
inline constexpr int kV3FileSharedLockHeld = -5;
inline constexpr int kV3FileExclusiveLockHeld = -6;
inline constexpr int kV3FileAtEnd = -7;
inline constexpr int kV3FileOpenState = -10;  // already open (open) / not open (others)
inline constexpr int kV3FileTooLarge = -11;
inline constexpr int kV3FileBadPath = -12;
inline constexpr int kV3FileBadFlags = -13;
inline constexpr int kV3FileNoPosition = -15;
inline constexpr int kV3FileNoSize = -16;
inline constexpr int kV3FileNullArgument = -18;

int v3FileOpen(v3File* file, const char* path, std::uint32_t flags, std::uint32_t lock);
int v3FileRead(void* buffer, std::uint64_t* count, v3File* file, std::uint64_t length);
int v3FileWrite(v3File* file, std::uint64_t* count, const void* data, std::uint64_t length);
int v3FileSeek(v3File* file, std::uint64_t offset);
int v3FileTell(std::uint64_t* position, v3File* file);
int v3FileEof(v3File* file);
int v3FileLength(std::uint64_t* length, v3File* file);
int v3FileTruncate(v3File* file, std::uint64_t length);
int v3FileDelete(const char* path);
// Puts from in the place of to (replacing it) in one atomic step; 0 or a code.
int v3FileRename(const char* from, const char* to);
int v3FileInfo(v3FileInfoRecord* info, const char* path);
int v3FileClose(v3File* file);
std::uint64_t v3InputLine(char* buffer, std::uint64_t size, std::uint32_t mode);
int v3FileTest();
