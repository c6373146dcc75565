#pragma once
// The files of the toolkit's file-reader fuzz targets: the scratch files a
// target reads its input from (the readers take paths) and writes beside,
// and the seeds its seed program makes (a selector byte, then a file).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>

namespace vlt_test::fuzzing {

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

// The whole of a file, as bytes.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A seed: the byte that picks the reader, then the file it reads.
inline bool write_seed(const std::filesystem::path& path, char selector, const std::string& file) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << selector << file;
  return static_cast<bool>(out);
}

}  // namespace vlt_test::fuzzing
