/*
 * A name is handed out as a pointer into the shared character block, once its index, offset and
 * terminator have been checked against the total held in offsets[count].
 */
#include "toolkit/molecules/file_io/file_name_list.h"

#include <cstring>

namespace vlt::toolkit {

std::optional<const char*> name_in_list(const char* characters, const std::int32_t* offsets, int count, int f) {
  if (characters == nullptr || offsets == nullptr || f < 0 || f >= count) return std::nullopt;
  const std::int32_t total = offsets[count];
  const std::int32_t at = offsets[f];
  if (at < 0 || at >= total) return std::nullopt;
  if (std::memchr(characters + at, '\0', static_cast<std::size_t>(total - at)) == nullptr) return std::nullopt;
  return characters + at;
}

}  // namespace vlt::toolkit
