#pragma once
// A host double for the engine tests: it records what the engine hands
// back, and its faulty-unit report throws FatalStop (its file-error report
// FileErrorStop), so a test can catch the stop and look at the engine log
// afterwards. Like the real host, it puts a pending restart file in place
// once the frame that goes with it is archived.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/setup/host_callbacks.h"

namespace vlt_test {

struct FatalStop {};
struct FileErrorStop {};

class RecordingHost : public vlt::HostCallbacks {
 public:
  void EngineMessage(const char* text, int length) override {
    messages.emplace_back(text, static_cast<std::size_t>(length));
  }

  void FrameFinished(const int& frame, const char* text, int length) override {
    frames.push_back(frame);
    frame_texts.emplace_back(text, static_cast<std::size_t>(length));
  }

  int AddToArc(const int& line_count, char* name, int length) override {
    arc_line_counts.push_back(line_count);
    arc_names_padded.emplace_back(name, static_cast<std::size_t>(length));
    arc_names.push_back(endAtFirstBlank(name, length));
    commitRestart(arc_names.back());
    return 1;
  }

  // Like the real host, ends the name at its first blank in place; appends
  // `digest` to the file when a test has set one.
  int AppendChecksum(char* name, int length) override {
    checksum_names_padded.emplace_back(name, static_cast<std::size_t>(length));
    const std::string path = endAtFirstBlank(name, length);
    checksum_names.push_back(path);
    if (!digest.empty()) {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << digest;
    }
    return 1;
  }

  void StatisticsHook(double&, double&, double&, double&) override { ++statistics_calls; }

  [[noreturn]] void ReportFaultyWorkUnit() override {
    ++faulty_reports;
    throw FatalStop{};
  }

  [[noreturn]] void ReportFileError() override {
    ++file_errors;
    throw FileErrorStop{};
  }

  std::vector<std::string> messages;
  std::vector<int> frames;
  std::vector<std::string> frame_texts;
  std::vector<int> arc_line_counts;
  std::vector<std::string> arc_names;
  std::vector<std::string> arc_names_padded;  // as handed over, before the host cut them
  std::vector<std::string> checksum_names;
  std::vector<std::string> checksum_names_padded;
  std::string digest;  // appended by AppendChecksum when not empty
  int statistics_calls = 0;
  int faulty_reports = 0;
  int file_errors = 0;
  int restart_commits = 0;

 private:
  // Frame files are named base + "-" + numeral + ".arf".
  void commitRestart(const std::string& frame_name) {
    const std::string base = frame_name.substr(0, frame_name.rfind('-'));
    const std::string pending = base + std::string(vlt::kPendingRestartExtension);
    std::error_code missing;
    std::filesystem::rename(pending, base + ".dyn", missing);
    if (!missing) ++restart_commits;
  }

  static std::string endAtFirstBlank(char* name, int length) {
    char* end = std::find(name, name + length, ' ');
    if (end != name + length) *end = '\0';
    return std::string(name, end);
  }
};

// A stand-in for the host's 32-byte digest: 20 bytes that include a line
// feed, a NUL, digits and bytes above 127, then 12 zero bytes.
inline std::string sampleDigest() {
  const unsigned char bytes[20] = {0x9a, 0x0a, 0x31, 0x20, 0x00, 0x32, 0xff, 0x0a, 0x44, 0x2b,
                                   0x30, 0x31, 0x7f, 0x0d, 0x0a, 0x2e, 0x35, 0xc3, 0xa9, 0x01};
  std::string digest(reinterpret_cast<const char*>(bytes), sizeof bytes);
  digest.append(12, '\0');
  return digest;
}

}  // namespace vlt_test
