/*
 * Reading gathers a stream into one growing vector, 64 KiB at a time; writing sends the whole span
 * out and flushes it. The result of a write is settled while the stream is still held, and a
 * failed file is removed only after the stream has been let go.
 */
#include "toolkit/molecules/file_io/binary_file_io.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

std::optional<std::vector<unsigned char>> read_to_end(std::FILE* stream) {
  if (stream == nullptr) return std::nullopt;
  std::vector<unsigned char> bytes;
  std::array<unsigned char, 65536> chunk{};
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), stream)) > 0)
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
  // fread returns 0 at the end and on an error alike, so ferror tells them apart; an empty stream
  // gives an empty vector.
  if (std::ferror(stream) != 0) return std::nullopt;
  return bytes;
}

WriteOutcome write_binary_file(const char* path, std::span<const unsigned char> bytes) {
  RegisteredFile file(path, "wb");
  if (!file) return WriteOutcome::not_opened;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() && std::fflush(file.get()) == 0;
  const bool opened_here = file.opened_here();
  file.close();
  if (written) return WriteOutcome::written;
  error_printf("writing %s failed\n", path);
  // Only a regular file made here goes: never a device or a file the
  // caller had open.
  std::error_code ignored;
  if (opened_here && std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  return WriteOutcome::failed;
}

}  // namespace vlt::toolkit
