/*
 * Copies a path without its '|' characters, so the result is never longer than the input.
 */
#include "runtime/path_convert.h"

#include <cstring>

int v3PathConvert(const char* path, char (&native)[kV3PathSize]) {
  if (path == nullptr) return -1;
  const std::size_t length = ::strnlen(path, kV3PathSize);
  // No NUL within the limit: refused, not cut.
  if (length == kV3PathSize) return -1;
  std::size_t out = 0;
  for (std::size_t in = 0; in < length; ++in) {
    if (path[in] != '|') native[out++] = path[in];
  }
  native[out] = '\0';
  return 0;
}
