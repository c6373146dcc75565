#pragma once
// Driving the real core, linked with the engine double or with the real
// engine, as a process: a fresh working directory per test, a random key
// file, work units packed by vltpack, results opened by vltunpack, and what
// the double's frames look like.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/host/engine_double.h"
#include "tests/host/spawned_process.h"
#include "tests/support/in_order.h"
#include "tests/support/test_files.h"

namespace vlt_test {

inline constexpr std::size_t kKeyFileBytes = 16416;

// One molecular system and run, as the tests pack it into a work unit.
struct UnitSpec {
  int atoms = 3;
  std::string title = "water";
  std::string keys = "ARCHIVE\n";
  std::uint32_t steps = 500;
  float time_step = 2.0f;       // fs
  float frame_interval = 0.5f;  // units of 0.1 ps: 50 fs, 25 steps, 20 frames
  float temperature = 300.0f;
  std::array<std::uint32_t, 4> identifier{0x12345678u, 0x2Au, 0u, 0xFFFFFFFFu};
  bool compress = false;
  bool compress_results = false;
  std::string coordinates;  // empty: the double's generated system
  std::string parameters;   // empty: the double's parameter text
};

inline std::string coordinateText(const UnitSpec& spec) {
  char line[128];
  std::snprintf(line, sizeof line, "%6d  %s\n", spec.atoms, spec.title.c_str());
  std::string text = line;
  for (int atom = 1; atom <= spec.atoms; ++atom) {
    const int neighbour = atom == 1 ? (spec.atoms > 1 ? 2 : 0) : 1;
    std::snprintf(line, sizeof line, "%6d  O  %12.6f%12.6f%12.6f%6d%6d\n", atom, 0.9 * atom, 0.1 * atom,
                  -0.2 * atom, 1, neighbour);
    text += line;
  }
  return text;
}

// A parameter text of our own: the double does not read it.
inline std::string parameterText() {
  std::string text = "forcefield              DOUBLE-TEST\n\n";
  for (int type = 1; type <= 12; ++type) {
    char line[96];
    std::snprintf(line, sizeof line, "atom    %4d %4d    O     \"Test Oxygen\"          8    15.999    2\n", type,
                  type);
    text += line;
  }
  for (int type = 1; type <= 12; ++type) {
    char line[64];
    std::snprintf(line, sizeof line, "vdw     %4d               1.7000     0.1200\n", type);
    text += line;
  }
  return text;
}

// The first 60 characters of the frame header: "%X-%X-%X-%X:", blank-padded.
inline std::string frameHeader60(const std::array<std::uint32_t, 4>& identifier) {
  char text[64];
  std::snprintf(text, sizeof text, "%X-%X-%X-%X:", identifier[0], identifier[1], identifier[2], identifier[3]);
  std::string header = text;
  header.resize(60, ' ');
  return header;
}

// Frame k as the double writes it: frame line, count record, atom records.
inline std::string expectedFrame(const UnitSpec& spec, int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d\n%6d  ", frame, spec.atoms);
  std::string text = frameHeader60(spec.identifier) + number + spec.title + "\n";
  for (int atom = 1; atom <= spec.atoms; ++atom) text += DoubleAtomRecord(atom, frame);
  return text;
}

// Every tenth frame of a run of the given number of frames.
inline std::string expectedArchiveSection(const UnitSpec& spec, int frames) {
  std::string text;
  for (int frame = 10; frame <= frames; frame += 10) text += expectedFrame(spec, frame);
  return text;
}

inline std::uint32_t loadBE32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

inline std::uint32_t loadLE32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

inline void writeRandomBytes(const std::string& path, std::size_t count) {
  std::random_device source;
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(source() & 0xFF);
  writeFile(path, bytes);
}

inline void flipByte(const std::string& path, std::size_t offset) {
  std::string bytes = readFile(path);
  bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0x5A);
  writeFile(path, bytes);
}

// The sections of a results file as vltunpack gives them back.
struct UnpackedResults {
  int code = kChildNotStarted;
  std::string archive;
  std::string log;
  std::string summary;
};

// A working directory for the core, with its own key file and suffix.
class CoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(work_.ok() && scratch_.ok());
    writeRandomBytes(key_, kKeyFileBytes);
  }

  std::string inDirectory(const std::string& name) const { return directory_ + "/" + name; }
  std::string base() const { return inDirectory("wudata_" + suffix_); }
  std::string unitPath() const { return base() + ".dat"; }
  std::string resultsPath() const { return inDirectory("wuresults_" + suffix_ + ".dat"); }
  std::string progressPath() const { return inDirectory("wuinfo_" + suffix_ + ".dat"); }
  std::string coreLogPath() const { return inDirectory("logfile_" + suffix_ + ".txt"); }
  std::string coreLog() const { return readFile(coreLogPath()); }
  std::vector<std::string> normalArguments() const { return {"-dir", directory_, "-suffix", suffix_}; }

  // Frames completed in the progress file, or -1 while it is not whole.
  long framesCompleted() const {
    const std::string record = readFile(progressPath());
    return record.size() == 512 ? static_cast<long>(loadLE32(record, 0x58)) : -1;
  }
  // The frame number of the restart file's frame line, what a resumed start counts from.
  int checkpointFrame() const {
    const std::string restart = readFile(base() + ".dyn");
    return restart.size() >= 64 ? std::stoi(restart.substr(60, 4)) : 0;
  }

  // Starts a program in the working directory, its output in files of the scratch directory.
  std::unique_ptr<Process> start(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& settings = {}) {
    ++runs_;
    return std::make_unique<Process>(program, arguments, work_.path(), settings, outputPath(), errorsPath());
  }

  Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& settings = {}) {
    const auto process = start(program, arguments, settings);
    Outcome outcome;
    outcome.code = process->wait();
    outcome.output = readFile(outputPath());
    outcome.errors = readFile(errorsPath());
    return outcome;
  }

  std::vector<std::string> keySetting() const { return {"VLTCORE_KEY_FILE=" + key_}; }
  std::unique_ptr<Process> startCore() { return start(core_, normalArguments(), keySetting()); }
  Outcome runCore(const std::vector<std::string>& arguments) { return runProgram(core_, arguments, keySetting()); }
  Outcome runCore() { return runCore(normalArguments()); }

  // Packs the unit into the work-unit file; false when vltpack fails.
  bool pack(const UnitSpec& spec) {
    const std::string coordinates = scratch_ / "unit.xyz";
    const std::string keys = scratch_ / "unit.key";
    const std::string parameters = scratch_ / "unit.prm";
    writeFile(coordinates, spec.coordinates.empty() ? coordinateText(spec) : spec.coordinates);
    writeFile(keys, spec.keys);
    writeFile(parameters, spec.parameters.empty() ? parameterText() : spec.parameters);
    char numbers[3][64];
    std::snprintf(numbers[0], sizeof numbers[0], "%.9g", static_cast<double>(spec.time_step));
    std::snprintf(numbers[1], sizeof numbers[1], "%.9g", static_cast<double>(spec.temperature));
    std::snprintf(numbers[2], sizeof numbers[2], "%X,%X,%X,%X", spec.identifier[0], spec.identifier[1],
                  spec.identifier[2], spec.identifier[3]);
    // The frame interval as a person gives it, in ps: the shortest decimal
    // of the stored value, a tenth of it by the exponent (0.6 gives "0.6e-1",
    // read as 0.06), so that vltpack counts the frames that the value means.
    char shortest[64];
    char* const end =
        std::to_chars(shortest, shortest + sizeof shortest, spec.frame_interval, std::chars_format::fixed).ptr;
    const std::string interval = std::string(shortest, end) + "e-1";
    std::vector<std::string> arguments = {"--key", key_, "--xyz", coordinates, "--keys", keys, "--prm", parameters,
                                          "--steps", std::to_string(spec.steps), "--dt", numbers[0],
                                          "--frame-interval", interval, "--temperature", numbers[1],
                                          "--id", numbers[2], "--out", unitPath()};
    if (spec.compress) arguments.push_back("--compress");
    if (spec.compress_results) arguments.push_back("--compress-results");
    const Outcome outcome = runProgram(VLTPACK_PATH, arguments);
    EXPECT_EQ(outcome.code, 0) << outcome.errors;
    return outcome.code == 0;
  }

  // Proves the results file with the key and gives its sections back.
  UnpackedResults unpack(const std::string& results) {
    const std::string directory = scratch_ / ("unpacked-" + std::to_string(runs_ + 1));
    const Outcome outcome =
        runProgram(VLTUNPACK_PATH, {"--key", key_, "--in", results, "--out-dir", directory});
    UnpackedResults unpacked;
    unpacked.code = outcome.code;
    if (outcome.code == 0) {
      unpacked.archive = readFile(directory + "/archive.arc");
      unpacked.log = readFile(directory + "/log.txt");
      unpacked.summary = readFile(directory + "/summary.bed");
    }
    return unpacked;
  }

  std::string outputPath() const { return scratch_ / ("out-" + std::to_string(runs_) + ".txt"); }
  std::string errorsPath() const { return scratch_ / ("err-" + std::to_string(runs_) + ".txt"); }

  TempDir work_;
  TempDir scratch_;
  std::string directory_ = work_.path();  // the -dir value; the core runs in work_
  std::string suffix_ = "t1";
  std::string key_ = scratch_ / "vltcore.key";
  std::string core_ = VLTCORE_CORE_PATH;  // the core program these tests drive
  int runs_ = 0;
};

}  // namespace vlt_test
