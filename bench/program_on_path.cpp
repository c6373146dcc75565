/*
 * Resolves a bare program name against the PATH entries from left to right and returns the first
 * hit as an absolute path, or nothing when PATH is unset or no entry matches.
 */
#include "bench/program_on_path.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vlt_bench {

std::optional<std::string> findProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code error;
    // X_OK also succeeds on a directory that may be entered, so the file type is checked too; the
    // error code keeps a failed lookup from throwing.
    if (access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate, error))
      return std::filesystem::absolute(candidate).string();
  }
  return std::nullopt;
}

}  // namespace vlt_bench
