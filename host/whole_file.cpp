/*
 * Moves a whole file to or from memory in one call and reports success only when the full length
 * went through. Reading and writing share one helper, which tells them apart by whether it gets a
 * buffer.
 */
#include "host/whole_file.h"

#include "runtime/file_operations.h"

namespace vlt {

namespace {

int transferWholeFile(void* buffer, const void* data, std::uint64_t length, const char* path,
                      std::uint32_t flags) {
  v3File file{};
  if (v3FileOpen(&file, path, flags, kV3LockNone) != 0) return -1;
  std::uint64_t count = 0;
  const int result = buffer != nullptr ? v3FileRead(buffer, &count, &file, length)
                                       : v3FileWrite(&file, &count, data, length);
  v3FileClose(&file);
  return result == 0 && count == length && length != 0 ? 0 : -1;
}

}  // namespace

int ReadWholeFile(void* buffer, std::uint64_t length, const char* path) {
  // A null buffer would make the helper take the write branch, so it is refused here.
  if (buffer == nullptr) return -1;
  return transferWholeFile(buffer, nullptr, length, path, kV3FileRead);
}

int WriteWholeFile(const void* data, std::uint64_t length, const char* path) {
  if (data == nullptr) return -1;
  return transferWholeFile(nullptr, data, length, path, kV3FileWrite | kV3FileCreate | kV3FileTruncate);
}

std::size_t WriteBlock(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
  // std::fwrite returns 0 for an empty block, which would look like a failed write.
  if (size == 0 || count == 0) return 1;
  return std::fwrite(data, size, count, stream);
}

std::uint64_t FileSizeOrZero(const char* path) {
  v3FileInfoRecord info{};
  // An empty file and one that cannot be examined both give 0.
  return v3FileInfo(&info, path) == 0 ? info.length : 0;
}

}  // namespace vlt
