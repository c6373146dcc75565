#include "toolkit/molecules/file_io/text_file_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/standard_output.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

int write_text_file(const char* path, std::string_view text) {
  RegisteredFile file(path, "w");
  if (!file) {
    print_standard_output("Cannot open file %s\n", path != nullptr ? path : "");
    return 0;
  }
  const bool written =
      std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && std::fflush(file.get()) == 0;
  const bool opened_here = file.opened_here();
  file.close();
  if (written) return 1;
  error_printf("writing %s failed\n", path);
  // Only a regular file made here goes: never a device or a file the
  // caller had open.
  std::error_code ignored;
  if (opened_here && std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  return 0;
}

}  // namespace vlt::toolkit
