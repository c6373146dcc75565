#pragma once
// The scratch files of a molecule-file fuzz target: the input is written to
// a file, since the readers take paths, and a writer's output goes beside
// it. One directory per process, removed when the process ends.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace molecule_fuzzing {

struct Scratch {
  std::filesystem::path directory;
  std::string input;
  std::string output;

  Scratch(const std::string& target, const std::string& input_name, const std::string& output_name) {
    std::error_code ignored;
    directory = std::filesystem::temp_directory_path(ignored) / (target + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(directory, ignored);
    input = (directory / input_name).string();
    output = (directory / output_name).string();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
};

// Writes the fuzzer's bytes as the scratch input; false when it cannot.
inline bool store(const Scratch& scratch, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(scratch.input.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace molecule_fuzzing
