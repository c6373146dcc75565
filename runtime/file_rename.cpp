#include <cstdio>

#include "runtime/file_operations.h"

// rename() replaces an existing target in one step: a reader sees the old
// file or the new one, never a mixture, and a process killed around the call
// leaves one of the two in place.
int v3FileRename(const char* from, const char* to) {
  char native_from[kV3PathSize];
  char native_to[kV3PathSize];
  if (v3PathConvert(from, native_from) != 0 || v3PathConvert(to, native_to) != 0) return kV3FileBadPath;
  return std::rename(native_from, native_to) == 0 ? 0 : kV3FileFailed;
}
