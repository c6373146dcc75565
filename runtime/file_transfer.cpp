/*
 * Moves bytes through an open record's descriptor and answers questions about position and size.
 * The public calls check for null records and the open state, then hand seeking and writing to the
 * v3file helpers, which check neither. The system's own offset and size come first; position and
 * length in the record are copies refreshed along the way, and v3FileTell falls back on the copy
 * when the system gives no answer.
 */
#include "runtime/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/file_record.h"

namespace {

bool isOpen(const v3File* file) { return file->state == 1; }

// Lack of permission gives kV3FileFailed; other errors, such as EIO or ENOSPC, give
// kV3FileMissing.
int transferFailure(int error) {
  return (error == EACCES || error == EPERM) ? kV3FileFailed : kV3FileMissing;
}

// Asks the system first; without an answer the position moves by what was asked.
void refreshPosition(v3File& file, std::uint64_t requested) {
  const off_t position = ::lseek(v3file::descriptor(file), 0, SEEK_CUR);
  if (position >= 0) {
    file.position = static_cast<std::uint64_t>(position);
  } else {
    file.position += requested;
  }
}

int systemPosition(const v3File& file, std::uint64_t& position) {
  const off_t at = ::lseek(v3file::descriptor(file), 0, SEEK_CUR);
  if (at < 0) return kV3FileNoPosition;
  position = static_cast<std::uint64_t>(at);
  return 0;
}

}  // namespace

namespace v3file {

int systemSize(const v3File& file, std::uint64_t& size) {
  struct stat status {};
  if (::fstat(descriptor(file), &status) != 0) return kV3FileNoSize;
  size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

int seekTo(v3File& file, std::uint64_t offset) {
  // With O_APPEND the system writes at the end wherever the offset stands, so a seek could not
  // direct the next write.
  if ((file.flags & kV3FileAppend) != 0) return kV3FileFailed;
  if (offset >= kTransferLimit) return kV3FileTooLarge;
  if (::lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET) < 0) return kV3FileTooLarge;
  file.position = offset;
  return 0;
}

// One system write without a loop: a partial write returns 0, so a caller must compare count with
// length. On failure count is left as it was.
int writeAt(v3File& file, std::uint64_t& count, const void* data, std::uint64_t length) {
  const ssize_t written = ::write(descriptor(file), data, static_cast<std::size_t>(length));
  if (written < 0) return transferFailure(errno);
  count = static_cast<std::uint64_t>(written);
  // The result is not looked at: a pipe or terminal cannot be flushed, and
  // the synchronous open mode already reports device errors on the write.
  if ((file.flags & kV3FileSync) != 0) ::fsync(descriptor(file));
  refreshPosition(file, length);
  // The length only grows here: a write ending at 126 raises 100 to 126, while rewriting bytes 20
  // to 30 leaves it alone.
  if (file.position > file.length) file.length = file.position;
  return 0;
}

}  // namespace v3file

// A read at the end of the file succeeds with a count of 0; v3FileEof tells whether the end is
// reached.
int v3FileRead(void* buffer, std::uint64_t* count, v3File* file, std::uint64_t length) {
  if (count == nullptr) return kV3FileNullArgument;
  *count = 0;
  if (file == nullptr) return kV3FileNullArgument;
  if (!isOpen(file)) return kV3FileOpenState;
  if (length >= v3file::kTransferLimit) return kV3FileTooLarge;
  const ssize_t got = ::read(v3file::descriptor(*file), buffer, static_cast<std::size_t>(length));
  if (got < 0) return transferFailure(errno);
  *count = static_cast<std::uint64_t>(got);
  refreshPosition(*file, length);
  return 0;
}

// The count is zeroed before the other checks and the transfer, because writeAt sets it only on
// success.
int v3FileWrite(v3File* file, std::uint64_t* count, const void* data, std::uint64_t length) {
  if (count == nullptr) return kV3FileNullArgument;
  *count = 0;
  if (file == nullptr) return kV3FileNullArgument;
  if (!isOpen(file)) return kV3FileOpenState;
  if (length >= v3file::kTransferLimit) return kV3FileTooLarge;
  return v3file::writeAt(*file, *count, data, length);
}

int v3FileSeek(v3File* file, std::uint64_t offset) {
  if (file == nullptr) return kV3FileMissing;
  if (!isOpen(file)) return kV3FileOpenState;
  return v3file::seekTo(*file, offset);
}

int v3FileTell(std::uint64_t* position, v3File* file) {
  if (position != nullptr) *position = 0;
  if (position == nullptr || file == nullptr) return kV3FileMissing;
  if (!isOpen(file)) return kV3FileOpenState;
  // Without a system answer the caller still gets the remembered position, and the result code
  // marks it as a fallback.
  if (systemPosition(*file, *position) != 0) {
    *position = file->position;
    return kV3FileNoPosition;
  }
  return 0;
}

int v3FileEof(v3File* file) {
  if (file == nullptr) return kV3FileMissing;
  if (!isOpen(file)) return kV3FileOpenState;
  std::uint64_t position = 0;
  if (systemPosition(*file, position) != 0) return kV3FileNoPosition;
  std::uint64_t size = 0;
  if (v3file::systemSize(*file, size) != 0) return kV3FileNoSize;
  // An empty file is at its end as soon as it is opened, since 0 equals 0.
  return position == size ? kV3FileAtEnd : 0;
}

// The out-argument is written only on success: a caller's fallback value survives.
int v3FileLength(std::uint64_t* length, v3File* file) {
  if (length == nullptr || file == nullptr) return kV3FileMissing;
  if (!isOpen(file)) return kV3FileOpenState;
  return v3file::systemSize(*file, *length);
}
