/*
 * Times the core program on one work unit built from an ethanol cluster in a scratch directory.
 * The key tool runs first because the pack tool needs its demo.key, and the packed unit must exist
 * before the core starts. A failed preparation step returns early with a failure text and prepared
 * still false; after that the core's exit code is passed on for the caller to judge.
 */
#include "bench/pb_step_unit.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/child_process.h"
#include "bench/ethanol_cluster.h"
#include "bench/scratch_directory.h"

namespace vlt_bench {
namespace {

bool ranCleanly(const ChildResult& result) { return result.exit_code == 0; }

// Binary mode writes newlines unchanged, and the stream closes on return, before a child process
// opens the file.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every digit, so that vltpack reads back the value meant.
std::string number(double value) {
  // 17 significant digits identify a double exactly, so 0.1 becomes 0.10000000000000001. The
  // longest result has 24 characters, which fits with its terminating zero.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::vector<std::string> packArguments(const std::filesystem::path& dir, const StepUnit& unit) {
  return {"--key", (dir / "demo.key").string(), "--xyz", (dir / "cluster.xyz").string(),
          "--keys", (dir / "cluster.key").string(), "--prm", (dir / "cluster.prm").string(),
          "--steps", std::to_string(unit.steps), "--dt", "1",
          "--frame-interval", number(unit.frame_interval_ps), "--temperature", "300",
          "--id", "1,2,3,4", "--out", (dir / "wudata_01.dat").string()};
}

// Between the two files' last writes; 0 when either is missing.
double secondsBetweenWrites(const std::filesystem::path& first, const std::filesystem::path& last) {
  // Passing an error code makes a missing file a return value instead of an exception.
  std::error_code missing;
  const auto from = std::filesystem::last_write_time(first, missing);
  if (missing) return 0.0;
  const auto to = std::filesystem::last_write_time(last, missing);
  if (missing) return 0.0;
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

StepRun timeClusterUnit(const StepTools& tools, const StepUnit& unit, int side) {
  ScratchDirectory run_directory("vlt-pb-step-bench");
  const std::filesystem::path& dir = run_directory.path();
  writeText(dir / "cluster.xyz", ethanolCluster(side));
  writeText(dir / "cluster.key", unit.keys);
  writeText(dir / "cluster.prm", ethanolParameters());
  const std::string key = (dir / "demo.key").string();
  ChildOptions quiet;
  quiet.capture_output = false;

  StepRun run;
  if (!ranCleanly(runChild(tools.key, {key, "--demo"}, quiet))) {
    run.failure = "vltkey --demo failed";
    return run;
  }
  if (!ranCleanly(runChild(tools.pack, packArguments(dir, unit), quiet))) {
    run.failure = "vltpack failed";
    return run;
  }
  run.prepared = true;

  ChildOptions core = quiet;
  core.working_directory = dir;
  core.environment = {{"VLTCORE_KEY_FILE", key}};
  const auto start = std::chrono::steady_clock::now();
  // The suffix is the 01 in wudata_01.dat and wulock_01.lck, so these names have to change
  // together.
  const ChildResult result = runChild(tools.core, {"-dir", ".", "-suffix", "01"}, core);
  run.core_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exit_code = result.exit_code;
  // The core rewrites current.xyz with each frame it finishes.
  run.to_last_frame_seconds = secondsBetweenWrites(dir / "wulock_01.lck", dir / "current.xyz");
  return run;
}

}  // namespace vlt_bench
