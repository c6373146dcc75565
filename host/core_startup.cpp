#include "host/core_startup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/setup/host_callbacks.h"
#include "host/command_line.h"
#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/found_results.h"
#include "host/frame_checksums.h"
#include "host/host_state.h"
#include "host/progress_file.h"
#include "host/results_file.h"
#include "host/shutdown_codes.h"
#include "host/signal_handling.h"
#include "host/uncaught_exceptions.h"
#include "host/work_file_deletion.h"
#include "host/work_thread.h"
#include "host/work_unit_reader.h"
#include "runtime/clock_and_signals.h"
#include "runtime/file_operations.h"
#include "runtime/processes.h"
#include "runtime/threads.h"

namespace vlt {

namespace {

constexpr std::uint32_t kStatusPollInterval = 2000;  // ms

[[noreturn]] void runDeleteMode(const std::string& base) {
  CoreLog("Delete mode\n");
  CoreLog("Deleting frame files\n");
  DeleteFrameFiles(base.c_str());
  CoreLog("Deleting work files\n");
  DeleteWorkFiles(base.c_str());
  CoreShutdown(SPECIAL_EXIT);
}

// The engine names every file after the base name in a text of fixed width;
// a longer name would be cut and the files would go elsewhere.
void refuseLongBaseName(const std::string& base) {
  if (base.size() <= static_cast<std::size_t>(kProjectNameLength)) return;
  CoreLog("Error: Work file base name \"%.256s\" is longer than %u characters\n", base.c_str(),
          static_cast<unsigned>(kProjectNameLength));
  CoreShutdown(FILE_IO_ERROR);
}

// One core per slot (directory and suffix): a second one would write the
// same files. The lock is taken before any file is touched and held until
// the process ends; a core that cannot have it leaves everything alone, the
// core log included. Where no lock file can be made (no such directory, no
// right to write there) the run goes on and fails at its own step.
void takeSlotLock() {
  HostState& host = Host();
  const int taken = v3FileOpen(&host.slot_lock, host.names.slot_lock.c_str(), kV3FileWrite | kV3FileCreate,
                               kV3LockExclusive);
  if (taken != kV3FileExclusiveLockHeld) return;
  std::printf("Error: Another core is running in directory \"%.80s\" with suffix \"%.16s\"; leaving its files alone\n",
              host.names.directory.c_str(), host.names.suffix.c_str());
  std::fflush(stdout);
  v3ProcessEnd(SLOT_IN_USE);
}

void loadWorkUnit(const std::string& base) {
  const std::string path = base + ".dat";
  v3File probe{};
  if (v3FileOpen(&probe, path.c_str(), kV3FileExists, kV3LockNone) != 0) CoreShutdown(MISSING_WORK_FILES);
  refuseLongBaseName(base);
  if (ReadWorkUnit(path.c_str()) != 0) {
    CoreLog("Error: Could not open work file\n");
    CoreShutdown(FILE_IO_ERROR);
  }
  int code = 0;
  if (CheckWorkUnitHeader(&code) != 0) {
    CoreLog("Error: Work unit read from disk is invalid\n");
    CoreShutdown(code);
  }
}

void chooseStart(const std::string& base) {
  if (CheckCheckpoint() != 0) {
    DeleteFrameFiles(base.c_str());
    CoreLog("Starting from initial work packet\n\n");
  } else {
    // Frame files a killed start left are rewritten from the checkpoint.
    DeleteNumberedLeftovers(base.c_str());
    CoreLog("Restarting from checkpointed files.\n\n");
  }
}

void setUpProgress(const std::string& base) {
  int code = 0;
  if (CheckFrameCount(&code) != 0) CoreShutdown(code);
  SetupProgress(base.c_str());
  const ProgressRecord& progress = Host().progress;
  const std::uint32_t remaining = progress.total_frames - std::min(progress.frames_completed, progress.total_frames);
  CoreLog("Protein: %.256s\n", progress.protein);
  CoreLog("- Frames Completed: %u, Remaining: %u\n", progress.frames_completed, remaining);
  CoreLog("- Dynamic steps required: %u\n\n", remaining * progress.steps_per_frame);
}

// The work status once it has left "running".
int runWorkThread() {
  std::atomic<int>& status = Host().work_status;
  status.store(kWorkRunning);
  std::uint64_t thread = 0;
  if (v3ThreadBegin(&thread, WorkThread, &status) != 0) {
    CoreLog("FATAL: Couldn't start core work thread");
    status.store(kWorkFailed);
  }
  while (status.load() == kWorkRunning) v3Sleep(kStatusPollInterval);
  return status.load();
}

int finishingCode(int status) {
  if (status != kWorkDone) return FILE_IO_ERROR;
  ClaimFinishing();
  const HostNames& names = Host().names;
  if (WriteWorkResults(names.results.c_str()) != 0) {
    CoreLog("- Error: Could not write out results to file\n");
    return FILE_IO_ERROR;
  }
  ReachStage(CommitStage::results_written);
  const int deleted = DeleteFrameFiles(names.base.c_str());
  ReachStage(CommitStage::frame_files_deleted);
  return deleted == 0 ? FINISHED_UNIT : FILE_IO_ERROR;
}

}  // namespace

void BuildFileNames() {
  HostNames& names = Host().names;
  std::string& directory = names.directory;
  if (!directory.empty()) {
    if (directory.back() == '\\') {
      directory.back() = '/';
    } else if (directory.back() != '/') {
      directory += '/';
    }
  }
  names.base = directory + "wudata_" + names.suffix;
  names.archive = names.withExtension(".arc");
  names.display = directory + "current.xyz";
  names.progress = directory + "wuinfo_" + names.suffix + ".dat";
  names.results = directory + "wuresults_" + names.suffix + ".dat";
  names.slot_lock = directory + "wulock_" + names.suffix + ".lck";
}

void RunCore(int count, char** arguments) {
  EndOnUncaughtExceptions();
  HostState& host = Host();
  host.checksumming.store(0);
  host.priority_level = 1;

  // Before any other thread exists, so that every thread inherits the blocked signals.
  StartSignalHandling();
  RegisterProcessId(v3ProcessID());

  const int normal_mode = ParseArguments(count, arguments);
  v3ProcessPriority(host.priority_level);
  BuildFileNames();
  takeSlotLock();

  OpenCoreLog();
  CoreLog("%.99s Version %.2f (%.99s)\n\n", kCoreTitle, CoreVersionNumber(), kBuildDate);
  const std::string& base = host.names.base;
  CoreLog("Proj: %.256s\n", base.c_str());

  if (normal_mode == 0) runDeleteMode(base);
  loadWorkUnit(base);
  FinishFoundResults();
  chooseStart(base);
  setUpProgress(base);

  const int code = finishingCode(runWorkThread());
  CoreLog("- Shutting down core\n");
  CoreShutdown(code);
}

}  // namespace vlt
