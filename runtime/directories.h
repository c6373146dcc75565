#pragma once
// Directory records: reading names in batches, existence tests, creation of
// a whole chain of missing levels, deletion of an empty directory, and the
// process's working directory.

#include <cstdint>

#include "runtime/path_convert.h"

struct v3Dir {
  char path[kV3PathSize];     // as the caller gave it, before conversion
  std::uint64_t entries_read; // names delivered since the record was opened
  std::uint32_t state;        // 0 not open, 1 open
  void* handle;               // the platform's directory stream while open
};

using v3DirName = char[kV3PathSize];  // one name slot of a batch

inline constexpr std::uint32_t kV3DirExists = 1;
inline constexpr std::uint32_t kV3DirRead = 2;
inline constexpr std::uint32_t kV3DirCreate = 4;

inline constexpr int kV3DirFailed = -1;
inline constexpr int kV3DirMissing = -2;
inline constexpr int kV3DirAtEnd = -4;
inline constexpr int kV3DirCreateFailed = -5;
inline constexpr int kV3DirNotEmpty = -6;
inline constexpr int kV3DirBadFlags = -7;
inline constexpr int kV3DirOpenState = -8;
inline constexpr int kV3DirBadPath = -9;
inline constexpr int kV3DirNullArgument = -10;

int v3DirOpen(v3Dir* dir, const char* path, std::uint32_t flags);
int v3DirRead(v3DirName* names, std::uint64_t* count, std::uint64_t maximum, v3Dir* dir);
int v3DirDelete(const char* path);
int v3DirClose(v3Dir* dir);
int v3WorkDirGet(char* buffer);  // buffer of kV3PathSize characters
int v3WorkDirSet(const char* path);
