// A scripted stand-in for the molecular-dynamics engine, linked into the
// core for the end-to-end tests. Towards the host it behaves as the engine
// does: the same argument conventions, the same files at the same moments
// (engine log, restart file sealed by a digest, frame files or numbered
// coordinate files, run summary) and the same call-backs in the same order.
// Positions are a fixed function of atom and frame, so a resumed run writes
// the same frames as an uninterrupted one.
//
// Test modes, from the key file: DOUBLE-FATAL (fatal stop before the first
// frame), DOUBLE-SIGNAL k (SIGTERM to itself after frame k), DOUBLE-SLOW ms
// (a pause after every frame), DOUBLE-NO-MEMORY k (memory runs out after
// frame k). From marker files beside the work files, so
// that the signed unit stays the same between two starts:
// "double-kill-after" holding k (SIGKILL after frame k, marker removed
// first), "double-kill-at" and "double-term-at" holding a commit stage and
// a frame ("frame-archived 5": SIGKILL, or SIGTERM and go on, at that stage
// of frame 5's commit, or of the unit's end after frame 5; the marker is
// removed first) and "double-snapshots"
// (a copy of the progress file after every frame,
// "progress-after-NNNN.bin").

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/dynamics/dynamic.h"
#include "engine/setup/frame_cadence.h"
#include "host/host_state.h"
#include "tests/host/engine_double.h"

namespace vlt_test {

namespace {

std::array<double, 3> position(int atom, int frame) {
  return {1.25 * atom + 0.001 * frame, -0.5 * atom + 0.002 * frame, 0.75 * atom - 0.003 * frame};
}

}  // namespace

std::string DoubleAtomRecord(int atom, int frame) {
  const auto [x, y, z] = position(atom, frame);
  char record[64];
  std::snprintf(record, sizeof record, "%6d  C  %12.6f%12.6f%12.6f%6d\n", atom, x, y, z, 1);
  return record;
}

}  // namespace vlt_test

namespace vlt {

namespace {

constexpr std::string_view kBanner = "MORVIN (scripted engine double)";
constexpr std::string_view kFrameFinished = "Finished a frame";
constexpr std::string_view kNormalEnd = "MORVIN is Exiting following Normal Termination";
constexpr auto kSignalPatience = std::chrono::seconds(30);

struct Script {
  bool archive = false;
  bool fatal_before_frames = false;
  int signal_after_frame = 0;  // 0: never
  int pause_ms = 0;
  int out_of_memory_after_frame = 0;  // 0: never
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using EngineLog = std::unique_ptr<std::FILE, FileCloser>;

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The frame number as the engine writes it: at least four digits.
std::string numeral(int frame) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", frame);
  return digits;
}

Script readScript(const std::string& key_path) {
  Script script;
  std::istringstream lines(readText(key_path));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword == "ARCHIVE") script.archive = true;
    if (keyword == "DOUBLE-FATAL") script.fatal_before_frames = true;
    if (keyword == "DOUBLE-SIGNAL") words >> script.signal_after_frame;
    if (keyword == "DOUBLE-SLOW") words >> script.pause_ms;
    if (keyword == "DOUBLE-NO-MEMORY") words >> script.out_of_memory_after_frame;
  }
  return script;
}

// A stop at one stage of one frame's commit: the stages the host reports,
// and the engine's own "restart-sealed" before it hands the frame over.
struct StageStop {
  std::string stage;
  int frame = 0;
  int signal = 0;  // 0: none
};

StageStop readStageStop(const std::string& directory) {
  for (const auto& [marker, signal] : {std::pair{"double-kill-at", SIGKILL}, std::pair{"double-term-at", SIGTERM}}) {
    const std::string path = directory + marker;
    if (!fileExists(path)) continue;
    StageStop stop;
    std::istringstream(readText(path)) >> stop.stage >> stop.frame;
    stop.signal = signal;
    std::filesystem::remove(path);  // so that the next start runs on
    return stop;
  }
  return {};
}

std::string stageName(vlt::CommitStage stage) {
  switch (stage) {
    case vlt::CommitStage::checksum_recorded: return "checksum-recorded";
    case vlt::CommitStage::frame_piece_copied: return "frame-piece-copied";
    case vlt::CommitStage::frame_archived: return "frame-archived";
    case vlt::CommitStage::restart_committed: return "restart-committed";
    case vlt::CommitStage::results_written: return "results-written";
    case vlt::CommitStage::archive_deleted: return "archive-deleted";
    case vlt::CommitStage::frame_files_deleted: return "frame-files-deleted";
    case vlt::CommitStage::work_files_deleted: return "work-files-deleted";
  }
  return {};
}

// The stop the double watches for. It outlives the double: the stages of a
// unit's end come after the engine has returned, on the host's main thread.
struct StageWatch {
  StageStop stop;
  int frame = 0;  // the frame being saved, or the last one after the run
  bool await_end = false;
};

StageWatch& stageWatch() {
  static StageWatch watch;
  return watch;
}

// A SIGTERM is followed by a pause, so that the host's signal thread sees
// the stage, and after the frame by a wait for the host's end.
void reachStage(const std::string& stage) {
  StageWatch& watch = stageWatch();
  if (watch.stop.signal == 0 || stage != watch.stop.stage || watch.frame != watch.stop.frame) return;
  const int signal = std::exchange(watch.stop.signal, 0);
  kill(getpid(), signal);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  watch.await_end = true;
}

class EngineDouble {
 public:
  EngineDouble(HostCallbacks& host, const char* frame_header, const char* project_name)
      : host_(host), header_(frame_header, kFrameHeaderLength - 4) {
    std::string_view name(project_name, kProjectNameLength);
    base_ = std::string(name.substr(0, name.find_last_not_of(' ') + 1));
    const std::size_t unit = base_.rfind("wudata_");
    if (unit != std::string::npos) {
      directory_ = base_.substr(0, unit);
      progress_ = directory_ + "wuinfo_" + base_.substr(unit + 7) + ".dat";
    }
  }

  void run(int& step_count, double& time_step, double& frame_interval, double temperature) {
    log_.reset(std::fopen((base_ + ".log").c_str(), "w"));
    logLine("");
    logLine(" MORVIN -- scripted engine double for the host's tests");
    host_.EngineMessage(kBanner.data(), static_cast<int>(kBanner.size()));

    // The engine's own cadence, so the double writes the frames the engine would.
    time_step = TimeStepInPicoseconds(time_step);
    frame_interval = FrameIntervalOrDefault(frame_interval);
    const int steps_per_frame = SaveInterval(time_step, frame_interval);

    readCoordinates();
    script_ = readScript(base_ + ".key");
    stageWatch().stop = readStageStop(directory_);
    vlt::Host().commit_probe = [](vlt::CommitStage stage) { reachStage(stageName(stage)); };
    const int offset = framesDone();
    std::fprintf(log_.get(), " Atoms %d, Temperature %.2f K, Save Interval %d, Frame Offset %d\n",
                 atoms_, temperature, steps_per_frame, offset);
    if (script_.fatal_before_frames) fatalStop();
    if (steps_per_frame <= 0) {
      logLine(" DYNAMIC  --  Frame Interval is Shorter than Half a Time Step");
      fatalStop();
    }
    logLine("");
    logLine(" Molecular Dynamics Trajectory via Velocity Verlet Algorithm");

    const int frames = static_cast<int>(FramesOfSteps(step_count, steps_per_frame));
    for (int done = 1; done <= frames; ++done) {
      // The summary is written at the last step, before that step's frame.
      if (done * steps_per_frame == step_count) writeSummary(offset + done);
      saveFrame(offset + done, done);
    }
    if (step_count > 0 && frames * steps_per_frame != step_count) writeSummary(offset + frames);

    log_.reset();
    host_.EngineMessage(kNormalEnd.data(), static_cast<int>(kNormalEnd.size()));
  }

 private:
  void logLine(std::string_view line) {
    std::fprintf(log_.get(), "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(log_.get());
  }

  [[noreturn]] void fatalStop() {
    logLine("");
    logLine(" MORVIN is Unable to Continue; Terminating the Current Calculation");
    logLine("");
    log_.reset();
    host_.ReportFaultyWorkUnit();
    std::abort();  // not reached: the host ends the process
  }

  // First record: the count in six columns, two blanks, the title.
  void readCoordinates() {
    std::istringstream lines(readText(base_ + ".xyz"));
    std::string first;
    std::getline(lines, first);
    std::istringstream words(first);
    words >> atoms_;
    std::string rest;
    std::getline(words >> std::ws, rest);
    title_ = rest.substr(0, rest.find_last_not_of(" \r") + 1).substr(0, 60);
  }

  // Characters 61-64 of the restart file's frame line.
  int framesDone() const {
    const std::string restart = readText(base_ + ".dyn");
    if (restart.size() < kFrameHeaderLength) return 0;
    return std::atoi(restart.substr(kFrameHeaderLength - 4, 4).c_str());
  }

  std::string frameLine(int frame) const { return header_ + numeral(frame).substr(0, 4); }

  std::string countRecord() const {
    char count[8];
    std::snprintf(count, sizeof count, "%6d", atoms_);
    return title_.empty() ? std::string(count) : std::string(count) + "  " + title_;
  }

  void awaitEnd() const {
    // The host's signal thread ends the process; wait for it, but not forever.
    const auto deadline = std::chrono::steady_clock::now() + kSignalPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Writes the text whole or, as the engine does, removes the file and stops
  // with the host's file error.
  void writeText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    const bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = file != nullptr && std::fclose(file) == 0;
    if (written && closed) return;
    std::filesystem::remove(path);
    logLine(" DOUBLE  --  Error Writing the File " + path);
    log_.reset();
    host_.ReportFileError();
  }

  void writeFrame(const std::string& path, int frame) {
    std::string text = frameLine(frame) + "\n" + countRecord() + "\n";
    for (int atom = 1; atom <= atoms_; ++atom) text += vlt_test::DoubleAtomRecord(atom, frame);
    writeText(path, text);
  }

  // Written and sealed beside the checkpoint; with ARCHIVE the host puts it
  // in place once the frame is archived.
  void writeRestart(int frame) {
    const std::string pending = base_ + std::string(kPendingRestartExtension);
    std::string text = frameLine(frame) + "\n Number of Atoms and Title :\n" + countRecord() +
                       "\n Current Atomic Positions :\n";
    for (int atom = 1; atom <= atoms_; ++atom) {
      const auto [x, y, z] = vlt_test::position(atom, frame);
      char line[96];
      std::snprintf(line, sizeof line, "%26.16E%26.16E%26.16E\n", x, y, z);
      text += line;
    }
    writeText(pending, text);
    seal(pending);
    if (!script_.archive) std::filesystem::rename(pending, base_ + ".dyn");
  }

  void writeSummary(int frame) {
    writeText(base_ + ".bed", frameLine(frame) + "\nATOMS " + std::to_string(atoms_) + "\nFRAMES " +
                                  std::to_string(frame) + "\n");
    seal(base_ + ".bed");
  }

  // The host takes file names as blank-padded texts of a fixed width.
  static std::array<char, kEngineFileNameLength> nameText(const std::string& path) {
    std::array<char, kEngineFileNameLength> text;
    text.fill(' ');
    path.copy(text.data(), text.size());
    return text;
  }

  void seal(const std::string& path) {
    auto name = nameText(path);
    host_.AppendChecksum(name.data(), static_cast<int>(name.size()));
  }

  void saveFrame(int frame, int done) {
    stageWatch().frame = frame;
    writeRestart(frame);
    reachStage("restart-sealed");
    if (script_.archive) {
      const std::string path = base_ + "-" + numeral(frame) + ".arf";
      writeFrame(path, frame);
      auto name = nameText(path);
      host_.AddToArc(atoms_ + 1, name.data(), static_cast<int>(name.size()));
    } else {
      writeFrame(base_ + "." + numeral(frame), frame);
    }
    std::fprintf(log_.get(), " Frame %s Saved\n", numeral(frame).c_str());
    host_.FrameFinished(done, kFrameFinished.data(), static_cast<int>(kFrameFinished.size()));
    reachStage("frame-finished");
    if (fileExists(directory_ + "double-snapshots")) {
      std::error_code missing;  // a missing copy is the test's finding
      std::filesystem::copy_file(progress_, directory_ + "progress-after-" + numeral(frame) + ".bin",
                                 std::filesystem::copy_options::overwrite_existing, missing);
    }
    if (fileExists(base_ + ".end")) {
      logLine("");
      logLine(" Molecular Dynamics run Terminating due to User Request");
      fatalStop();
    }
    afterFrame(frame);
  }

  void afterFrame(int frame) {
    const std::string kill_marker = directory_ + "double-kill-after";
    if (fileExists(kill_marker) && std::atoi(readText(kill_marker).c_str()) == frame) {
      std::filesystem::remove(kill_marker);  // so that the next start runs on
      kill(getpid(), SIGKILL);
    }
    if (script_.signal_after_frame == frame) {
      kill(getpid(), SIGTERM);
      awaitEnd();
    }
    if (stageWatch().await_end) awaitEnd();
    if (script_.out_of_memory_after_frame == frame) throw std::bad_alloc();
    if (script_.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script_.pause_ms));
  }

  HostCallbacks& host_;
  std::string header_;  // the first 60 characters of the frame header
  std::string base_;
  std::string directory_;
  std::string progress_;
  EngineLog log_;
  Script script_;
  int atoms_ = 0;
  std::string title_;
};

}  // namespace

void dynamic(HostCallbacks& host, int& step_count, double& time_step, double& frame_interval,
             double& temperature, const char* frame_header, const char* project_name) {
  EngineDouble(host, frame_header, project_name).run(step_count, time_step, frame_interval, temperature);
}

}  // namespace vlt
