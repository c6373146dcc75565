#pragma once
// The process-wide state of the host, owned for the life of the process.
// The main thread, the work thread and the signal thread share it: the work
// thread fills the header, file names and result sections before it sets
// the work status to 0, and the main thread reads them only after that.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/work_unit_header.h"
#include "runtime/file_operations.h"
#include "runtime/mutex.h"

namespace vlt {

inline constexpr std::size_t kMaxDirectoryLength = 80;
inline constexpr std::size_t kMaxSuffixLength = 16;
inline constexpr std::size_t kArchiveSectionLimit = 3145728;
inline constexpr std::size_t kArchiveLineRoom = 999;  // one line may pass the limit
inline constexpr std::size_t kSummarySectionLimit = 102400;
inline constexpr std::size_t kLogSectionLimit = 20480;
inline constexpr std::size_t kResultsPayloadLimit = 5242880;

inline constexpr int kWorkRunning = 1;
inline constexpr int kWorkDone = 0;
inline constexpr int kWorkFailed = -1;

inline constexpr int kUnitRunning = 0;
inline constexpr int kUnitFinishing = 1;
inline constexpr int kUnitInterrupted = 2;

inline constexpr char kCoreTitle[] = "Veltrane Client Core";
inline constexpr char kCoreVersionText[] = "243";
inline constexpr char kBuildDate[] = "April 12, 2002";

struct HostNames {
  std::string directory;  // "" or ending in '/'
  std::string suffix;
  std::string base;       // directory + "wudata_" + suffix
  std::string archive;    // base + ".arc"
  std::string display;    // directory + "current.xyz"
  std::string progress;   // directory + "wuinfo_" + suffix + ".dat"
  std::string results;    // directory + "wuresults_" + suffix + ".dat"
  std::string slot_lock;  // directory + "wulock_" + suffix + ".lck"

  std::string withExtension(std::string_view extension) const { return base + std::string(extension); }
};

// The 512-byte progress record, numbers in host order.
struct ProgressRecord {
  std::uint32_t marker = 101;
  char protein[80] = {};
  std::uint32_t total_frames = 0;
  std::uint32_t frames_completed = 0;
  std::uint32_t steps_per_frame = 0;
  std::uint8_t zero[416] = {};
};
static_assert(sizeof(ProgressRecord) == 512);

struct WorkUnitTexts {
  std::string_view coordinates;  // bounded by the header's lengths, NUL included when present
  std::string_view keys;
  std::string_view parameters;
};

struct ResultSections {
  std::vector<std::uint8_t> archive;
  std::vector<std::uint8_t> log;
  std::vector<std::uint8_t> summary;
};

// The steps of a frame commit, and of the end of a finished unit, after
// which a process death leaves a different set of files behind.
enum class CommitStage {
  checksum_recorded,
  frame_piece_copied,
  frame_archived,
  restart_committed,
  results_written,
  archive_deleted,
  frame_files_deleted,
  work_files_deleted,
};

struct HostState {
  HostNames names;
  bool echo = false;
  bool log_open = false;
  v3File core_log{};
  v3Mutex log_lock{};
  std::uint8_t priority_level = 1;
  int nice_value = 0;

  WorkUnitHeader header;
  std::vector<std::uint8_t> payload;
  WorkUnitTexts texts;
  ProgressRecord progress;
  ResultSections results;

  v3File slot_lock{};  // held for the life of the process

  std::atomic<int> work_status{kWorkRunning};
  std::atomic<int> checksumming{0};
  std::atomic<bool> shutting_down{false};
  // The thread that ends the process: once it has begun, the others' log
  // lines would land after the shutdown line, so they are dropped.
  std::atomic<std::thread::id> shutdown_thread{};
  // How the unit ends, claimed once by whichever comes first: the writing
  // of its results (from then on an interrupt waits for the end) or an
  // interrupt (then no results are begun).
  std::atomic<int> unit_end{kUnitRunning};

  // Tests stop the process here to see what each stage of a frame commit
  // leaves behind; nothing else sets it.
  std::function<void(CommitStage)> commit_probe;
};

HostState& Host();

// Tells the tests' probe, when one is set, that a stage was reached.
void ReachStage(CommitStage stage);

// Puts the state back as at process start (for tests that run host steps in-process).
void ResetHostState();

}  // namespace vlt
